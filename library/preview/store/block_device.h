// A volume of the emulated printer's file store is a block device reached
// only through two callbacks, as the printer reaches its memory card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ziva::preview {

inline constexpr int kStoreBlockSize = 256;

struct BlockDevice {
  // Reads the block at the byte offset into buffer (kStoreBlockSize bytes);
  // returns the bytes read, or a negative value on failure. With a null
  // buffer it returns the block size.
  std::function<int(uint8_t *buffer, uint64_t offset)> read;
  // Writes one block; returns the bytes written or a negative value. A device
  // without a write callback is read-only.
  std::function<int(const uint8_t *buffer, uint64_t offset)> write;
};

// Writable memory: the store of the emulated printer.
class MemoryDevice {
 public:
  explicit MemoryDevice(std::size_t size);

  BlockDevice device();
  std::span<const uint8_t> bytes() const { return bytes_; }
  std::span<uint8_t> bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A read-only image; the last block may be short, the rest of it reads as zeros.
// The image must outlive every device made from it.
BlockDevice imageDevice(std::span<const uint8_t> image);

}  // namespace ziva::preview
