// Bitmap files of any shape through the header reader and the raster writer.
// Whatever the bytes, nothing is read outside them and a finished raster has
// exactly the size its header announces.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/last_error.h"
#include "graphics/bmp_convert.h"

namespace {

using namespace ziva::graphics;

// Serves the fuzz input as the bitmap file: a read at or past its end returns 0 and a read near
// the end is cut short, so writeRaster only sees input bytes.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Counts what writeRaster emits instead of keeping it; an empty write traps.
class CountingSink : public ByteSink {
 public:
  bool write(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) __builtin_trap();
    written += bytes.size();
    return true;
  }
  std::uint64_t written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  // The header reader gets at most the first kHeadBytes.
  const auto layout = readLayout(file.first(std::min(size, kHeadBytes)));
  if (!layout) return 0;
  // Every layout that readLayout accepts must have positive sizes, bounded height and stride, a
  // stride that is a multiple of 4 and a used width within the stride; any other layout traps.
  if (layout->width < 1 || layout->height < 1 || layout->height > kMaxHeight ||
      layout->row.stride > kMaxStride || layout->row.stride % 4 != 0 || layout->row.used > layout->row.stride)
    __builtin_trap();

  for (const auto generation : {PrinterGeneration::Old, PrinterGeneration::New}) {
    const std::string header = commandFileHeader(*layout, generation);
    // The headers for both printer generations must end in CR, LF, ESC.
    if (header.size() < 3 || header.compare(header.size() - 3, 3, "\r\n\x1b") != 0) __builtin_trap();
  }

  MemorySource source(file);
  CountingSink sink;
  const std::int16_t code = writeRaster(source, *layout, sink);
  // Each raster row is 2 bytes longer than its stride (stride 8 gives 10-byte rows), and output
  // must consist of whole rows.
  const std::uint64_t rowBytes = 2 + std::uint64_t{layout->row.stride};
  if (sink.written % rowBytes != 0) __builtin_trap();
  // Success requires exactly dataSize() bytes; the only other accepted code is
  // kPositionFilePointer.
  if (code == ziva::kNoError && sink.written != layout->dataSize()) __builtin_trap();
  if (code != ziva::kNoError && code != ziva::kPositionFilePointer) __builtin_trap();
  return 0;
}
