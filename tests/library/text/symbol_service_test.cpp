/*
 * Drives the one-string service with the ')' selector, which turns a parameter string into a Data
 * Matrix symbol, and checks the result code and what is left in the caller's buffer. On entry the
 * buffer holds its capacity as decimal text, or a file path for mode 1; on return it holds dot
 * rows, a bitmap, a bracketed answer or a file name. Beyond the table of small cases, the tests
 * decode files with two readers, compare each dot with the module matrix the preview encoder
 * builds, and cover the temporary-folder fallback and a missing buffer.
 */
#include "text/symbol_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/barcodes/decode_helper.h"
#include "preview/barcodes/datamatrix.h"
#include "support/temp_folder.h"
#include "text/one_string.h"

namespace ziva::text {
namespace {

namespace t = ziva::testing;

// kind, mode, size(2), scheme, rotation, text flag, ignored, module(2), height(2), quiet(2), unused(2)
std::string params(char kind, char mode, const std::string &data, const char *rest = "0000000004000200") {
  // The default rest supplies every field but kind and mode, so a case writes only what it varies:
  // per the layout above, the module field is "04", the height "00" and the quiet zone "02".
  std::string p = rest;
  p[0] = kind;
  p[1] = mode;
  return p + data;
}

// One row of the parameterised table: the parameter string, what the buffer holds before the call,
// the expected result and the text the buffer holds afterwards.
struct AnswerCase {
  const char *name;
  std::string parameters;
  std::string destination;  // buffer content on entry
  int16_t result;
  std::string answer;  // buffer afterwards (text), "" = untouched check skipped
};
void PrintTo(const AnswerCase &c, std::ostream *os) { *os << c.name; }

class SymbolAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(SymbolAnswers, ResultAndBuffer) {
  const AnswerCase &c = GetParam();
  // Filling with 0xEE makes any byte written past the answer's NUL stand out from the zeros a
  // fresh string would hold.
  std::string buffer(4096, '\xEE');
  // Copying size()+1 bytes carries the destination's NUL, so an empty destination leaves the
  // buffer reading as empty text.
  std::memcpy(buffer.data(), c.destination.c_str(), c.destination.size() + 1);
  EXPECT_EQ(oneString(')', c.parameters.c_str(), buffer.data()), c.result);
  EXPECT_EQ(std::string(buffer.c_str()), c.answer);
}

// Worked numbers: "buffer_too_small" answers 396, which is 4 + 7 * 56, the size the symbol needs;
// with capacity "9" the answer is cut to eight characters, "[2000,19", plus its NUL. The error
// cases vary one field of the rest string at a time, such as size "99" or rotation '5'.
INSTANTIATE_TEST_SUITE_P(
    Cases, SymbolAnswers,
    ::testing::Values(AnswerCase{"fifteen_characters", "012345678901234", "64", 2100, "[2100,0,0]"},
                      AnswerCase{"empty_parameters", "", "64", 2100, "[2100,0,0]"},
                      AnswerCase{"mode_7", params('1', '7', "ABC"), "64", 1051, "[1051,0,2300]"},
                      AnswerCase{"mode_0", params('1', '0', "ABC"), "64", 1051, "[1051,0,2300]"},
                      AnswerCase{"mode_7_but_no_destination", params('1', '7', "ABC"), "", 4 + 7 * 56,
                                 ""},  // measured as mode 3
                      // 10x10 at 4 dots, quiet zone 2 modules: 56 x 56 dots, 7 bytes a row.
                      AnswerCase{"size_only_dot_rows", params('1', '3', "123"), "64", 4 + 7 * 56, "64"},
                      AnswerCase{"size_only_bitmap", params('2', '3', "123"), "64", 62 + 8 * 56, "64"},
                      AnswerCase{"buffer_starting_with_blank_measures", params('1', '2', "123"), " 999",
                                 4 + 7 * 56, " 999"},
                      AnswerCase{"buffer_too_small", params('1', '2', "123"), "100", 2000, "[2000,1993,396]"},
                      AnswerCase{"capacity_cuts_the_answer", params('1', '2', "123"), "9", 2000, "[2000,19"},
                      AnswerCase{"no_data", params('1', '2', ""), "4000", 2000, "[2000,1999,0]"},
                      AnswerCase{"size_selector_out_of_range", params('1', '2', "A", "0099000004000200"),
                                 "4000", 2000, "[2000,1998,0]"},
                      AnswerCase{"rotation_out_of_range", params('1', '2', "A", "0000050004000200"), "4000",
                                 2000, "[2000,1996,0]"},
                      AnswerCase{"module_width_0", params('1', '2', "A", "0000000000000200"), "4000", 2000,
                                 "[2000,1995,0]"},
                      AnswerCase{"negative_quiet_zone", params('1', '2', "A", "000000000400-100"), "4000",
                                 2000, "[2000,1995,0]"},
                      AnswerCase{"negative_quiet_zone_wider_than_the_symbol",
                                 params('2', '3', "A", "000000000400-900"), "", 2000, ""},
                      AnswerCase{"too_large", params('1', '2', std::string(300, 'x'), "0000000099000200"),
                                 "4000", 2000, "[2000,1991,0]"},
                      AnswerCase{"size_only_failure_leaves_buffer", params('1', '3', ""), "4000", 2000,
                                 "4000"}),
    [](const auto &info) { return std::string(info.param.name); });

// Module "01" with quiet zone "00" gives a 10-dot-square symbol, so each row needs 2 bytes and the
// answer is 4 + 2 * 10 = 24.
TEST(SymbolService, BufferModeWritesTheDotRows) {
  std::string buffer(1000, '\0');
  std::strcpy(buffer.data(), "1000");
  // 10x10 at 1 dot, no quiet zone.
  int16_t n = oneString(')', params('1', '2', "123", "0000000001000000").c_str(), buffer.data());
  // The result counts the whole image: a 4-byte header, then 10 rows of 2 bytes.
  ASSERT_EQ(n, 4 + 2 * 10);
  auto b = reinterpret_cast<const unsigned char *>(buffer.data());
  // The header holds the width and then the height, each as a little-endian 16-bit number.
  EXPECT_EQ(b[0] | (b[1] << 8), 10);
  EXPECT_EQ(b[2] | (b[3] << 8), 10);
  // Top row alternates starting dark; bottom row is solid.
  EXPECT_EQ(b[4], 0xAA);
  // The top bits of the second byte are dots 9 and 10, dark then light (10). The low six bits are
  // padding and are not checked.
  EXPECT_EQ(b[5] & 0xC0, 0x80);
  // Row 9 starts at 4 + 9 * 2 = 22; both of its bytes are checked for dark dots 1 to 10.
  EXPECT_EQ(b[4 + 9 * 2], 0xFF);
  EXPECT_EQ(b[4 + 9 * 2 + 1] & 0xC0, 0xC0);
}

TEST(SymbolService, FileModeWritesABitmapThatDecodersRead) {
  std::string path = t::tempPath("symbol.bmp");
  // The path already holds unrelated content, so both decoders passing shows that the call
  // replaces the file.
  std::ofstream(path) << "older content";
  for (char rotation : {'0', '1'}) {
    std::string buffer(600, '\0');
    std::strcpy(buffer.data(), path.c_str());
    std::string p = params('2', '1', "Best before 2027-05-01", "0000000004000400");
    // Index 5 is the rotation field in the layout above; the symbol must decode both upright and
    // turned.
    p[5] = rotation;
    int16_t n = oneString(')', p.c_str(), buffer.data());
    std::string answer = "[File:" + path + "]";
    EXPECT_EQ(std::string(buffer.c_str()), answer);
    // In file mode the result is the length of the "[File:...]" answer, not the size of the file.
    EXPECT_EQ(n, static_cast<int16_t>(answer.size()));
    EXPECT_EQ(t::dmtxRead(path), "Best before 2027-05-01");
    EXPECT_EQ(t::zxingRead(path, "DataMatrix"), "Best before 2027-05-01");
  }
}

TEST(SymbolService, UncreatableFileGoesToTheTemporaryFolder) {
  // The fallback file lies in the temporary folder: this test's own.
  testsupport::TempFolder temp;
  // The fallback path follows TMPDIR, so each run writes into its own scratch folder and removes
  // nothing shared.
  testsupport::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  ASSERT_EQ(std::filesystem::path(symbolFallbackPath()).parent_path(), temp.path());
  // An empty folder of the destination's name is no file to replace, and is
  // refused (hostile_paths_test.cpp) rather than written beside.
  for (const std::string &destination : {std::string("/nonexistent-folder/deeper/sym.bin")}) {
    std::string buffer(600, '\0');
    std::strcpy(buffer.data(), destination.c_str());
    // Removing any earlier file first means the size check below can only see what this call
    // wrote.
    std::filesystem::remove(symbolFallbackPath());
    int16_t n = oneString(')', params('1', '1', "123").c_str(), buffer.data());
    std::string answer = "[File:" + symbolFallbackPath() + "]";
    EXPECT_EQ(std::string(buffer.c_str()), answer) << destination;
    EXPECT_EQ(n, static_cast<int16_t>(answer.size())) << destination;
    // Kind '1' in a file gives the same dot rows as in a buffer: 4 + 7 * 56 = 396 bytes for the
    // 10x10 symbol.
    EXPECT_EQ(std::filesystem::file_size(symbolFallbackPath()), 4u + 7 * 56) << destination;
    std::filesystem::remove(symbolFallbackPath());
  }
}

// Every dot, in both kinds and on a turned symbol, is the module it falls in:
// tall modules and a quiet zone around them.
TEST(SymbolService, EveryDotIsItsModule) {
  const std::string data = "Lot 4711";
  for (char kind : {'1', '2'})
    for (char rotation : {'0', '1'}) {
      // Module width 3, height 5 and quiet zone 2, so a misplaced row or column shows at once.
      std::string p = params(kind, '2', data, "0000000003050200");
      p[5] = rotation;
      std::string buffer(20000, '\0');
      std::strcpy(buffer.data(), "20000");
      const int16_t n = dataMatrixSymbol(p.c_str(), buffer.data());
      ASSERT_GT(n, 0) << kind << rotation;

      preview::DataMatrixOptions options;
      options.rotation = rotation - '0';
      options.moduleSize = 3;
      options.moduleHeight = 5;
      options.quietZone = 2;
      preview::ModuleMatrix upright;
      ASSERT_EQ(preview::encodeDataMatrix(data, options, upright), 0);
      const preview::ModuleMatrix m = preview::rotateMatrix(upright, options.rotation);
      // A quarter turn swaps the module's width and height, so rotation '1' gives 5 dots across
      // and 3 down.
      const long mw = rotation == '1' ? 5 : 3, mh = rotation == '1' ? 3 : 5;
      // The quiet zone adds 2 modules on each side, hence cols + 4 and rows + 4.
      const long width = (m.cols + 4) * mw, height = (m.rows + 4) * mh;
      const bool bitmap = kind == '2';
      // Bitmap rows are padded to whole 4-byte words and dot rows to whole bytes: a width of 50
      // dots gives 8 and 7 bytes.
      const long stride = bitmap ? (width + 31) / 32 * 4 : (width + 7) / 8;
      const long header = bitmap ? 62 : 4;
      ASSERT_EQ(n, header + stride * height) << kind << rotation;
      auto b = reinterpret_cast<const unsigned char *>(buffer.data());
      for (long y = 0; y < height; ++y)
        for (long x = 0; x < stride * 8; ++x) {
          // Column and row are taken back from the dot, minus the 2 quiet modules: with mw = 3,
          // dots 0 to 5 give c = -2 or -1 and so stay light.
          const long c = x / mw - 2, r = y / mh - 2;
          const bool dark = x < width && c >= 0 && r >= 0 && c < m.cols && r < m.rows &&
                            m.dark(static_cast<int>(r), static_cast<int>(c));
          // A bitmap stores its rows bottom up, dark as 0 and its padding as 1.
          const long line = bitmap ? height - 1 - y : y;
          // Bits are read from the most significant first, and x runs over the padding too, so the
          // padding's value is checked as well.
          const bool set = (b[header + line * stride + x / 8] & (0x80 >> (x % 8))) != 0;
          ASSERT_EQ(set, bitmap ? !dark : dark) << kind << rotation << " x " << x << " y " << y;
        }
    }
}

TEST(SymbolService, MissingBufferOnlyMeasures) {
  // With a null buffer there is nowhere to read a capacity, so mode 3 only measures: 4 + 7 * 56.
  EXPECT_EQ(oneString(')', params('1', '3', "123").c_str(), nullptr), 4 + 7 * 56);
  // In mode 2 a null buffer cannot take the dot rows and the call returns 2000.
  EXPECT_EQ(dataMatrixSymbol(params('1', '2', "123").c_str(), nullptr), 2000);
}

}  // namespace
}  // namespace ziva::text

namespace ziva::text {
namespace {

TEST(SymbolService, ShortStringInBufferModeKeepsToTheCapacity) {
  std::string buffer(64, '\xA5');
  // A capacity of 5 lets only four characters and their NUL through.
  std::strcpy(buffer.data(), "5");
  EXPECT_EQ(oneString(')', "12", buffer.data()), 2100);
  EXPECT_EQ(std::string(buffer.c_str()), "[210");
  // Index 5 is just past the NUL at index 4, so it proves nothing was written beyond the capacity.
  EXPECT_EQ(buffer[5], '\xA5');
}

}  // namespace
}  // namespace ziva::text
