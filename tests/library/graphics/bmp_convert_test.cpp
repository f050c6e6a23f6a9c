// The pieces of the bitmap conversion, each fed directly.
#include "graphics/bmp_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/last_error.h"
#include "support/bitmap_files.h"

namespace ziva::graphics {
namespace {

using testbmp::bitmapFile;
using testbmp::Form;
using testbmp::pattern;

// Only the two listed token values map to a generation. Their neighbours, the negative of one, and
// the int32 extremes all give a result that tests false.
TEST(PrinterGenerationTest, OnlyTheTwoTokensNameAGeneration) {
  EXPECT_EQ(generationOf(9174), PrinterGeneration::Old);
  EXPECT_EQ(generationOf(62218), PrinterGeneration::New);
  for (const std::int32_t token : {0, 1, 9173, 9175, 62217, 62219, -9174, INT32_MIN, INT32_MAX})
    EXPECT_FALSE(generationOf(token)) << token;
}

// used is ceil(width / 8) bytes, and stride is used rounded up to a multiple of 4. The mask keeps
// the top width % 8 bits of the last used byte, or all 8 bits when width is a multiple of 8. For
// width 10, used is 2, stride is 4 and 10 % 8 = 2 gives 0xC0.
TEST(RowGeometryTest, StrideUsedBytesAndMaskFollowTheWidth) {
  struct Row {
    std::uint32_t width, stride, used;
    std::uint8_t mask;
  };
  const Row rows[] = {
      {1, 4, 1, 0x80},  {3, 4, 1, 0xE0},        {7, 4, 1, 0xFE},        {8, 4, 1, 0xFF},
      {10, 4, 2, 0xC0}, {31, 4, 4, 0xFE},       {32, 4, 4, 0xFF},       {33, 8, 5, 0x80},
      {64, 8, 8, 0xFF}, {1200, 152, 150, 0xFF}, {1201, 152, 151, 0x80}, {4800, 600, 600, 0xFF},
  };
  for (const auto &r : rows) {
    const RowGeometry g = rowGeometry(r.width);
    EXPECT_EQ(g.stride, r.stride) << r.width;
    EXPECT_EQ(g.used, r.used) << r.width;
    EXPECT_EQ(g.lastByteMask, r.mask) << r.width;
  }
}

// The header is the width, the height, a 0 digit, then the byte count height * (2 + stride),
// ending in CR LF ESC. The width and height are at least 4 digits for New and at least 3 for Old,
// and the count is at least 6 digits. For 10x2 New: 0010, 0002, 0, then 2 * (2 + 4) = 12 as
// 000012.
TEST(CommandFileHeaderTest, FieldWidthsAreMinimaPerGeneration) {
  struct Row {
    std::uint32_t width, height;
    PrinterGeneration generation;
    const char *text;
  };
  const Row rows[] = {
      {10, 2, PrinterGeneration::New, "001000020000012\r\n\x1b"},
      {10, 2, PrinterGeneration::Old, "0100020000012\r\n\x1b"},
      {1200, 5, PrinterGeneration::Old, "12000050000770\r\n\x1b"},
      {4800, 6000, PrinterGeneration::New, "4800600003612000\r\n\x1b"},
      {32, 65535, PrinterGeneration::New, "0032655350393210\r\n\x1b"},
      {524256, 65535, PrinterGeneration::Old,
       "524256655350"
       "4294770690\r\n\x1b"},
  };
  for (const auto &r : rows) {
    BitmapLayout layout;
    layout.width = r.width;
    layout.height = r.height;
    layout.row = rowGeometry(r.width);
    EXPECT_EQ(commandFileHeader(layout, r.generation), r.text) << r.width << "x" << r.height;
  }
}

// Each output row is a 2-byte length equal to the stride, then the stored bytes inverted, with the
// last used byte masked and the alignment bytes zeroed. For width 30, 0x3C inverts to 0xC3 and the
// 0xFC mask leaves 0xC0. The 0xAA prefill shows any byte left unwritten.
TEST(ConvertRowTest, InvertsMasksTheLastByteAndZeroesAlignment) {
  const std::uint8_t stored[8] = {0x0F, 0x00, 0xFF, 0x3C, 0x00, 0x00, 0x00, 0x00};
  struct Row {
    std::uint32_t width;
    std::vector<std::uint8_t> out;
  };
  const Row rows[] = {
      {1, {0, 4, 0x80, 0, 0, 0}},
      {10, {0, 4, 0xF0, 0xC0, 0, 0}},
      {24, {0, 4, 0xF0, 0xFF, 0x00, 0}},
      {30, {0, 4, 0xF0, 0xFF, 0x00, 0xC0}},
      {33, {0, 8, 0xF0, 0xFF, 0x00, 0xC3, 0x80, 0, 0, 0}},
  };
  for (const auto &r : rows) {
    const RowGeometry g = rowGeometry(r.width);
    std::vector<std::uint8_t> out(2 + g.stride, 0xAA);
    convertRow(stored, g, out.data());
    EXPECT_EQ(out, r.out) << r.width;
  }
}

TEST(ConvertRowTest, RowLengthIsBigEndian) {
  // Width 4800 gives a stride of 600, which takes both length bytes; the all-ones input inverts to
  // all zeros.
  const RowGeometry g = rowGeometry(4800);
  std::vector<std::uint8_t> stored(g.stride, 0xFF), out(2 + g.stride);
  convertRow(stored.data(), g, out.data());
  EXPECT_EQ(out[0], 600 >> 8);
  EXPECT_EQ(out[1], 600 & 0xFF);
  EXPECT_TRUE(std::all_of(out.begin() + 2, out.end(), [](std::uint8_t b) { return b == 0; }));
}

// The offset is the 14-byte file header plus the information header plus a two-entry palette. 14 +
// 40 + 8 = 62. The 12-byte header uses 3-byte entries: 14 + 12 + 6 = 32. The gap of 10 gives 72.
// Width 37 uses 5 bytes, padded to a stride of 8.
TEST(ReadLayoutTest, ReadsEveryHeaderFormFromItsOwnFields) {
  struct Row {
    Form form;
    std::uint64_t dataOffset;
  };
  const Row rows[] = {
      {{.headerSize = 40}, 62},
      {{.headerSize = 12}, 32},
      {{.headerSize = 16}, 38},
      {{.headerSize = 52}, 74},
      {{.headerSize = 56}, 78},
      {{.headerSize = 64}, 86},
      {{.headerSize = 108}, 130},
      {{.headerSize = 124}, 146},
      {{.headerSize = 124, .topDown = true}, 146},
      {{.headerSize = 40, .gap = 10}, 72},
      // An offset pointing into the headers: the rows follow the palette.
      {{.headerSize = 40, .dataOffsetField = 20}, 62},
  };
  for (const auto &r : rows) {
    const auto file = bitmapFile(pattern(37, 5), r.form);
    const auto layout = readLayout(std::span(file.data(), std::min(file.size(), kHeadBytes)));
    ASSERT_TRUE(layout) << r.form.headerSize;
    EXPECT_EQ(layout->width, 37u);
    EXPECT_EQ(layout->height, 5u);
    EXPECT_EQ(layout->topDown, r.form.topDown);
    EXPECT_EQ(layout->dataOffset, r.dataOffset) << r.form.headerSize;
    EXPECT_EQ(layout->row.stride, 8u);
  }
}

// Field positions: 10 is the data offset, 14 the header size, 18 the width, 22 the height, 28 the
// bits per pixel and 30 the compression. The width 0x07FFE1 is 524257, one past the widest
// accepted, and a height of 0x10000 is 65536.
TEST(ReadLayoutTest, RefusesWhatIsNotAConvertibleTwoColourBitmap) {
  const auto good = bitmapFile(pattern(10, 2));
  struct Row {
    const char *what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;  // little-endian field written over `good`
    std::size_t keep = SIZE_MAX;
  };
  const Row rows[] = {
      {"not a bitmap", 0, {'P', '1'}},
      {"24 bits per pixel", 28, {24, 0}},
      {"8 bits per pixel", 28, {8, 0}},
      {"0 bits per pixel", 28, {0, 0}},
      {"run-length compressed", 30, {1, 0, 0, 0}},
      {"bit fields", 30, {3, 0, 0, 0}},
      {"header size 0", 14, {0, 0, 0, 0}},
      {"header size 41", 14, {41, 0, 0, 0}},
      {"header size huge", 14, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"zero width", 18, {0, 0, 0, 0}},
      {"negative width", 18, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"lowest width", 18, {0, 0, 0, 0x80}},
      {"width beyond a 16-bit row length", 18, {0xE1, 0xFF, 0x07, 0}},
      {"absurd width", 18, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"zero height", 22, {0, 0, 0, 0}},
      {"height beyond 16 bits", 22, {0, 0, 1, 0}},
      {"top-down height beyond 16 bits", 22, {0, 0, 0xFF, 0xFF}},
      {"lowest height", 22, {0, 0, 0, 0x80}},
      {"shorter than the file header", 0, {}, 10},
      {"shorter than the information header", 0, {}, 40},
      {"empty", 0, {}, 0},
  };
  for (const auto &r : rows) {
    auto file = good;
    std::copy(r.bytes.begin(), r.bytes.end(), file.begin() + r.at);
    // Every case is cut to at most kHeadBytes, the part readLayout is given in real use.
    file.resize(std::min({file.size(), r.keep, kHeadBytes}));
    EXPECT_FALSE(readLayout(file)) << r.what;
  }
}

TEST(ReadLayoutTest, WidestAndTallestExpressibleBitmapsAreAccepted) {
  auto file = bitmapFile(pattern(8, 1));
  // 524256 pixels is 65532 bytes, already a multiple of 4.
  testbmp::putU32(file, 18, 524256);
  testbmp::putU32(file, 22, 65535);
  const auto layout = readLayout(file);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->row.stride, kMaxStride);
  EXPECT_EQ(layout->height, kMaxHeight);
}

// Counts calls and returns a short read at the end of the data and 0 past it.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    ++reads;
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
    std::memcpy(into.data(), bytes_.data() + offset, n);
    return n;
  }
  int reads = 0;

 private:
  std::vector<std::uint8_t> bytes_;
};

class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::size_t capacity = SIZE_MAX) : capacity_(capacity) {}
  // A write that would pass the capacity appends nothing, so out holds only whole accepted writes.
  bool write(std::span<const std::uint8_t> bytes) override {
    ++writes;
    if (out.size() + bytes.size() > capacity_) return false;
    out.append(bytes.begin(), bytes.end());
    return true;
  }
  std::string out;
  int writes = 0;

 private:
  std::size_t capacity_;
};

// Everything after the header's CR LF ESC terminator, that is, the converted rows alone.
std::string rasterOf(const testbmp::Pixels &pixels) {
  const std::string whole = testbmp::commandFile(pixels, 4);
  return whole.substr(whole.find("\r\n\x1b") + 3);
}

TEST(WriteRasterTest, BottomUpAndTopDownGiveTheSameRows) {
  const auto pixels = pattern(77, 300);
  for (const bool topDown : {false, true}) {
    const auto file = bitmapFile(pixels, {.topDown = topDown});
    MemorySource source(file);
    MemorySink sink;
    EXPECT_EQ(writeRaster(source, *readLayout(file), sink), kNoError);
    EXPECT_EQ(sink.out, rasterOf(pixels)) << topDown;
  }
}

TEST(WriteRasterTest, ReadsAndWritesInBlocks) {
  // Width 800 gives 100 used bytes, already 4-aligned. Ten reads and about one write per 4096
  // output bytes bound how finely the data may be split.
  const auto pixels = pattern(800, 2000);  // 100-byte rows, 200 kB of pixels
  const auto file = bitmapFile(pixels);
  MemorySource source(file);
  MemorySink sink;
  ASSERT_EQ(writeRaster(source, *readLayout(file), sink), kNoError);
  EXPECT_LE(source.reads, 10);
  EXPECT_LE(sink.writes, static_cast<int>(sink.out.size() / 4096) + 1);
  EXPECT_EQ(sink.out, rasterOf(pixels));
}

TEST(WriteRasterTest, MissingRowsEndTheRasterAfterTheRowsBeforeThem) {
  const auto pixels = pattern(40, 3000);  // 8-byte rows
  const std::string full = rasterOf(pixels);
  // The 2-byte length plus a stride of 8 for 40 pixels.
  const std::size_t outRow = 2 + 8;
  struct Row {
    bool topDown;
    std::size_t rowsKept;
    std::size_t rowsOut;
  };
  // Bottom-up files hold the top row last: a cut leaves nothing to write.
  const Row rows[] = {{true, 2999, 2999}, {true, 1234, 1234}, {true, 0, 0}, {false, 2999, 0}, {false, 10, 0}};
  for (const auto &r : rows) {
    auto file = bitmapFile(pixels, {.topDown = r.topDown});
    // 62 is the offset of the first row for the default 40-byte header.
    file.resize(62 + r.rowsKept * 8 + 3);  // and part of the next row
    MemorySource source(file);
    MemorySink sink;
    EXPECT_EQ(writeRaster(source, *readLayout(file), sink), kPositionFilePointer);
    EXPECT_EQ(sink.out, full.substr(0, r.rowsOut * outRow)) << r.topDown << " " << r.rowsKept;
  }
}

TEST(WriteRasterTest, DataOffsetPastTheEndWritesNothing) {
  auto file = bitmapFile(pattern(16, 4));
  // Offset 10 is the data offset field.
  testbmp::putU32(file, 10, 100000);
  MemorySource source(file);
  MemorySink sink;
  EXPECT_EQ(writeRaster(source, *readLayout(file), sink), kPositionFilePointer);
  EXPECT_TRUE(sink.out.empty());
}

TEST(WriteRasterTest, AFailingSinkIsADestinationError) {
  const auto file = bitmapFile(pattern(1200, 100));
  // 1200 pixels gives a stride of 152, so the raster is 100 * 154 = 15400 bytes; even the
  // 15000-byte sink fails before the end.
  for (const std::size_t capacity : {std::size_t{0}, std::size_t{5000}, std::size_t{15000}}) {
    MemorySource source(file);
    MemorySink sink(capacity);
    EXPECT_EQ(writeRaster(source, *readLayout(file), sink), kOpenDestinationFile) << capacity;
  }
}

// The texts themselves are a table in the code; here only codes outside it.
TEST(ErrorTextTest, CodesWithoutATextGiveABlank) {
  // Codes with no text, including 0 and negative codes, give a single space.
  for (const std::int16_t code : {0, 1, 99, 102, 203, 302, -1}) EXPECT_STREQ(errorText(code), " ") << code;
}

}  // namespace
}  // namespace ziva::graphics
