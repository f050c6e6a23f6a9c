// Two-colour bitmap to graphic command file: the pieces of the conversion,
// each usable alone (header reading, row geometry, the text header, one row,
// the raster), and the whole conversion of one file into another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ziva::graphics {

enum class PrinterGeneration { Old, New };

// The generation a printer-generation token names, if any.
std::optional<PrinterGeneration> generationOf(std::int32_t token);

struct RowGeometry {
  std::uint32_t stride = 0;       // bytes of a stored row, a multiple of 4
  std::uint32_t used = 0;         // bytes of a row that hold pixels
  std::uint8_t lastByteMask = 0;  // keeps the pixels of the last used byte
};

// `width` must be at least 1.
RowGeometry rowGeometry(std::uint32_t width);

// A row's length and the row count travel in 16-bit fields.
inline constexpr std::uint32_t kMaxStride = 65532;
inline constexpr std::uint32_t kMaxHeight = 65535;

struct BitmapLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool topDown = false;  // rows stored top image row first
  std::uint64_t dataOffset = 0;
  RowGeometry row;

  std::uint64_t dataSize() const { return (std::uint64_t{row.stride} + 2) * height; }
};

// Bytes at the start of a file that hold the file header and the largest
// information header read.
inline constexpr std::size_t kHeadBytes = 14 + 124;

// The layout of an uncompressed one-bit bitmap from the first bytes of its
// file (up to kHeadBytes); nothing when the bytes are not such a bitmap or
// describe one the command file cannot express.
std::optional<BitmapLayout> readLayout(std::span<const std::uint8_t> head);

// Width, height, "0", data size, CR LF ESC.
std::string commandFileHeader(const BitmapLayout &layout, PrinterGeneration generation);

// One raster row: the stride big-endian, then the stored row inverted, its
// last used byte masked and its alignment bytes zeroed. `out` takes 2 + stride
// bytes.
void convertRow(const std::uint8_t *stored, const RowGeometry &row, std::uint8_t *out);

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `into` from `offset` on; fewer bytes only at the end of the data
  // or on a read error.
  virtual std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

// Writes the raster, top image row first. A row missing from the source ends
// it with kPositionFilePointer once every row before it is written; a sink
// that fails ends it with kOpenDestinationFile. kNoError otherwise.
std::int16_t writeRaster(ByteSource &source, const BitmapLayout &layout, ByteSink &sink);

// The whole conversion of one file into another; a library error code,
// kNoError when the destination holds the complete command file.
std::int16_t convertFile(const std::string &source, const std::string &destination,
                         PrinterGeneration generation);

// BMP_TO_XDQCommandFile: 1 when written; 0 after a message box.
std::int16_t bmpToCommandFile(const char *source, const char *destination, std::int32_t token);

}  // namespace ziva::graphics
