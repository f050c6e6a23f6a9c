/*
 * Adapts memory to the two-callback BlockDevice: a writable byte vector, and a read-only span
 * whose short last block is padded with zeros. Both answer a null-buffer read with
 * kStoreBlockSize, which callers use to check a device before using it.
 */
#include "preview/store/block_device.h"

#include <algorithm>
#include <cstring>

namespace ziva::preview {

MemoryDevice::MemoryDevice(std::size_t size) : bytes_(size, 0) {}

BlockDevice MemoryDevice::device() {
  BlockDevice d;
  // The lambdas capture this, so the MemoryDevice must outlive every device it returns.
  d.read = [this](uint8_t *buffer, uint64_t offset) -> int {
    if (!buffer) return kStoreBlockSize;
    if (offset > bytes_.size() || bytes_.size() - offset < kStoreBlockSize) return -1;
    std::memcpy(buffer, bytes_.data() + offset, kStoreBlockSize);
    return kStoreBlockSize;
  };
  d.write = [this](const uint8_t *buffer, uint64_t offset) -> int {
    if (!buffer || offset > bytes_.size() || bytes_.size() - offset < kStoreBlockSize) return -1;
    std::memcpy(bytes_.data() + offset, buffer, kStoreBlockSize);
    return kStoreBlockSize;
  };
  return d;
}

BlockDevice imageDevice(std::span<const uint8_t> image) {
  BlockDevice d;
  d.read = [image](uint8_t *buffer, uint64_t offset) -> int {
    if (!buffer) return kStoreBlockSize;
    if (offset >= image.size()) return -1;
    // With a 300-byte image, a read at offset 256 copies 44 bytes and zeroes the other 212.
    std::size_t n = std::min<std::size_t>(kStoreBlockSize, image.size() - offset);
    std::memcpy(buffer, image.data() + offset, n);
    std::memset(buffer + n, 0, kStoreBlockSize - n);
    return kStoreBlockSize;
  };
  return d;
}

}  // namespace ziva::preview
