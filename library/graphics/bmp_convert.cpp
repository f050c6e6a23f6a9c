#include "graphics/bmp_convert.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

#include "common/last_error.h"
#include "common/messages.h"
#include "protocol/constants.h"

namespace ziva::graphics {
namespace {

std::uint16_t u16At(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

std::int32_t i32At(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(u32At(b, at));
}

// The information header forms that writers use, told apart by their size.
struct HeaderForm {
  std::uint32_t size;
  bool sixteenBitFields;  // the OS/2 1.x core header: 16-bit width and height
  bool hasCompression;
  std::uint32_t paletteEntryBytes;
};

constexpr HeaderForm kHeaderForms[] = {
    {12, true, false, 3},   // OS/2 1.x core header
    {16, false, false, 4},  // OS/2 2.x, cut short
    {40, false, true, 4},   // the ordinary information header
    {52, false, true, 4},   // with colour masks
    {56, false, true, 4},   // with colour and alpha masks
    {64, false, true, 4},   // OS/2 2.x
    {108, false, true, 4},  // with colour space (image editors' default)
    {124, false, true, 4},  // with colour space and profile
};

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kNoCompression = 0;

// The source is read in blocks of whole rows of about this size.
constexpr std::size_t kReadBlockBytes = 64 * 1024;
// The raster goes out in blocks of just over this size.
constexpr std::size_t kWriteBlockBytes = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE *file) : file_(file) {}
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0)
      return 0;
    return std::fread(into.data(), 1, into.size(), file_);
  }

 private:
  std::FILE *file_;
};

class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE *file) : file_(file) {}
  bool write(std::span<const std::uint8_t> bytes) override {
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

 private:
  std::FILE *file_;
};

}  // namespace

std::optional<PrinterGeneration> generationOf(std::int32_t token) {
  if (token == protocol::kPrinterGenerationOld) return PrinterGeneration::Old;
  if (token == protocol::kPrinterGenerationNew) return PrinterGeneration::New;
  return std::nullopt;
}

RowGeometry rowGeometry(std::uint32_t width) {
  RowGeometry row;
  row.stride = static_cast<std::uint32_t>((std::uint64_t{width} + 31) / 32 * 4);
  row.used = static_cast<std::uint32_t>((std::uint64_t{width} + 7) / 8);
  row.lastByteMask = width % 8 == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - width % 8));
  return row;
}

std::optional<BitmapLayout> readLayout(std::span<const std::uint8_t> head) {
  if (head.size() < kFileHeaderBytes + 4 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  const std::uint32_t headerSize = u32At(head, 14);
  const auto form = std::find_if(std::begin(kHeaderForms), std::end(kHeaderForms),
                                 [&](const HeaderForm &f) { return f.size == headerSize; });
  if (form == std::end(kHeaderForms) || head.size() < kFileHeaderBytes + headerSize) return std::nullopt;

  std::int64_t width, height;
  std::uint16_t bitsPerPixel;
  std::uint32_t compression = kNoCompression;
  if (form->sixteenBitFields) {
    width = u16At(head, 18);
    height = u16At(head, 20);
    bitsPerPixel = u16At(head, 24);
  } else {
    width = i32At(head, 18);
    height = i32At(head, 22);
    bitsPerPixel = u16At(head, 28);
    if (form->hasCompression) compression = u32At(head, 30);
  }
  if (bitsPerPixel != 1 || compression != kNoCompression) return std::nullopt;

  BitmapLayout layout;
  layout.topDown = height < 0;
  if (height < 0) height = -height;
  if (width < 1 || height < 1 || height > kMaxHeight) return std::nullopt;
  layout.row = rowGeometry(static_cast<std::uint32_t>(std::min<std::int64_t>(width, UINT32_MAX)));
  if (width > UINT32_MAX || layout.row.stride > kMaxStride) return std::nullopt;
  layout.width = static_cast<std::uint32_t>(width);
  layout.height = static_cast<std::uint32_t>(height);

  // Pixel data starts where the file header says; a writer that left that
  // field pointing into the headers means the rows follow the two-colour
  // palette, as in every ordinary bitmap.
  const std::uint32_t headersEnd = kFileHeaderBytes + headerSize;
  const std::uint32_t dataOffset = u32At(head, 10);
  layout.dataOffset = dataOffset >= headersEnd ? dataOffset : headersEnd + 2 * form->paletteEntryBytes;
  return layout;
}

std::string commandFileHeader(const BitmapLayout &layout, PrinterGeneration generation) {
  char text[64];
  const int digits = generation == PrinterGeneration::Old ? 3 : 4;
  const int n = std::snprintf(text, sizeof text, "%0*u%0*u0%06llu\r\n\x1b", digits, layout.width, digits,
                              layout.height, static_cast<unsigned long long>(layout.dataSize()));
  return std::string(text, static_cast<std::size_t>(std::clamp(n, 0, int(sizeof text) - 1)));
}

void convertRow(const std::uint8_t *stored, const RowGeometry &row, std::uint8_t *out) {
  out[0] = static_cast<std::uint8_t>(row.stride >> 8);
  out[1] = static_cast<std::uint8_t>(row.stride);
  std::uint8_t *pixels = out + 2;
  // A 0 bit is the first palette colour, which the printer burns.
  std::uint32_t i = 0;
  for (; i + 8 <= row.used; i += 8) {  // eight bytes at a time: rows are long
    std::uint64_t word;
    std::memcpy(&word, stored + i, 8);
    word = ~word;
    std::memcpy(pixels + i, &word, 8);
  }
  for (; i < row.used; ++i) pixels[i] = static_cast<std::uint8_t>(~stored[i]);
  pixels[row.used - 1] &= row.lastByteMask;
  std::fill(pixels + row.used, pixels + row.stride, std::uint8_t{0});
}

std::int16_t writeRaster(ByteSource &source, const BitmapLayout &layout, ByteSink &sink) {
  const std::uint32_t stride = layout.row.stride;
  const std::uint32_t height = layout.height;
  const std::uint32_t blockRows =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadBlockBytes / stride));
  std::vector<std::uint8_t> block(std::size_t{blockRows} * stride);
  std::vector<std::uint8_t> out(kWriteBlockBytes + 2 + stride);
  std::size_t filled = 0;

  const auto flush = [&] {
    const bool ok = filled == 0 || sink.write(std::span(out.data(), filled));
    filled = 0;
    return ok;
  };

  // Rows go out top image row first; a bottom-up file holds that row last, so
  // its blocks are read from the end of the pixel data backwards.
  for (std::uint32_t first = 0; first < height; first += blockRows) {
    const std::uint32_t rows = std::min(blockRows, height - first);
    const std::uint32_t lowestStored = layout.topDown ? first : height - first - rows;
    const std::size_t got = source.readAt(layout.dataOffset + std::uint64_t{lowestStored} * stride,
                                          std::span(block.data(), std::size_t{rows} * stride));
    const std::size_t completeRows = got / stride;
    for (std::uint32_t k = 0; k < rows; ++k) {
      const std::uint32_t inBlock = layout.topDown ? k : rows - 1 - k;
      if (inBlock >= completeRows) return flush() ? kPositionFilePointer : kOpenDestinationFile;
      convertRow(block.data() + std::size_t{inBlock} * stride, layout.row, out.data() + filled);
      filled += 2 + stride;
      if (filled > kWriteBlockBytes && !flush()) return kOpenDestinationFile;
    }
  }
  return flush() ? kNoError : kOpenDestinationFile;
}

std::int16_t convertFile(const std::string &source, const std::string &destination,
                         PrinterGeneration generation) {
  std::error_code ec;
  // Opening a FIFO or a device could block or never end.
  if (!std::filesystem::is_regular_file(source, ec)) return kOpenSourceFile;
  FilePtr in(std::fopen(source.c_str(), "rb"));
  if (!in) return kOpenSourceFile;
  // Reads are whole blocks at chosen offsets: a stream buffer would only copy them.
  std::setvbuf(in.get(), nullptr, _IONBF, 0);
  FileSource reader(in.get());

  std::uint8_t headBytes[kHeadBytes];
  const std::size_t headSize = reader.readAt(0, headBytes);
  const auto layout = readLayout(std::span(headBytes, headSize));
  if (!layout) return kMoreThanTwoColors;

  // Truncating the destination must never destroy the source it is read from.
  if (std::filesystem::equivalent(source, destination, ec)) return kOpenDestinationFile;
  // Only a regular file of that name is ours to overwrite; a folder, a FIFO,
  // a device or a link to one stays as it is.
  const auto kind = std::filesystem::status(destination, ec).type();
  if (kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::regular)
    return kOpenDestinationFile;
  FilePtr out(std::fopen(destination.c_str(), "wb"));
  if (!out) return kOpenDestinationFile;
  FileSink writer(out.get());

  const std::string header = commandFileHeader(*layout, generation);
  if (!writer.write(std::span(reinterpret_cast<const std::uint8_t *>(header.data()), header.size())) ||
      std::fflush(out.get()) != 0)
    return kOpenDestinationFile;

  std::int16_t code = writeRaster(reader, *layout, writer);
  // A full disk may show only when the last block leaves the stream buffer.
  if (std::fclose(out.release()) != 0 && code == kNoError) code = kOpenDestinationFile;
  return code;
}

std::int16_t bmpToCommandFile(const char *source, const char *destination, std::int32_t token) {
  const std::string src = source ? source : "";
  const std::string dst = destination ? destination : "";
  const auto generation = generationOf(token);
  if (!generation) {
    showMessage(errorText(kVersionCaption),
                std::string(errorText(lastError())) + " Version:" + std::to_string(token));
    return 0;
  }
  const std::int16_t code = convertFile(src, dst, *generation);
  if (code == kNoError) return 1;
  setLastError(code);
  showMessage(errorText(kErrorCaption), std::string(errorText(code)) + " Src:" + src + ", Dest:" + dst);
  return 0;
}

}  // namespace ziva::graphics
