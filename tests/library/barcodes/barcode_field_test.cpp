/*
 * Checks the barcode field renderer from its record text to the dots it sets on a Canvas. Small
 * builders write linear and Data Matrix records in the renderer's fixed-width layout. Results are
 * judged by the bounding box of the ink, by run widths along a row, by single dots, or by reading
 * the saved image back with decoders. Failing records must return their code and leave the canvas
 * blank. The remaining tests work through geometry, rotation, text placement and encoder values,
 * each against a traced expectation.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/barcodes/decode_helper.h"
#include "preview/barcodes/barcode_field.h"
#include "preview/barcodes/code128.h"
#include "preview/barcodes/datamatrix.h"
#include "preview/barcodes/numeric_symbols.h"
#include "preview/render/text.h"

using namespace ziva::preview;
namespace t = ziva::testing;

namespace {

// Writes 'B', the two-digit type, four-digit x, y and height, then one digit each for rotation,
// narrow width, ratio selector, human-readable flag and check mode, and a '0' before the data.
// Type 5 with the defaults gives "B05010001000120023000". A value of 10 or more widens its field
// and shifts every later one.
std::string linearRecord(int type, const std::string &data, int narrow = 2, int ratio = 3, int check = 0,
                         int rotation = 0, int x = 100, int y = 100, int height = 120,
                         int humanReadable = 0) {
  char head[64];
  std::snprintf(head, sizeof head, "B%02d%04d%04d%04d%d%d%d%d%d0", type, x, y, height, rotation, narrow,
                ratio, humanReadable, check);
  return head + data;
}

// Writes 'B20', four-digit x and y, a two-digit size selector, one digit each for scheme, rotation
// and human-readable flag, a '0', two-digit module size and module height, and "0000" before the
// data.
std::string dmRecord(const std::string &data, int size = 0, int scheme = 0, int rotation = 0, int module = 4,
                     int x = 100, int y = 100, int humanReadable = 0, int moduleHeight = 0) {
  char head[64];
  std::snprintf(head, sizeof head, "B20%04d%04d%02d%d%d%d0%02d%02d0000", x, y, size, scheme, rotation,
                humanReadable, module, moduleHeight);
  return head + data;
}

// The box starts inverted, so the first dark dot sets every side. On a canvas with no ink, right
// stays at -1, which blank() checks.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// Scans every dot, so the box covers all the ink on the canvas.
Box usedArea(const Canvas &c) {
  Box b;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.dot(x, y)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}
bool blank(const Canvas &c) { return usedArea(c).right < 0; }

// ---- refusals and errors -------------------------------------------------

struct ErrorCase {
  const char *name;
  std::string record;
  int expected;
};
void PrintTo(const ErrorCase &c, std::ostream *os) { *os << c.name; }

using barcode_error::kInvalidData;
using barcode_error::kNoSymbology;
using barcode_error::kSymbolTooWide;

// A Data Matrix failure as the field records it.
constexpr int dmError(int encoderCode) { return barcode_error::kDataMatrixBase + encoderCode; }

class FieldErrors : public ::testing::TestWithParam<ErrorCase> {};

// A record expected to draw is only checked for its 0 result; any failing code must leave no dot
// set.
TEST_P(FieldErrors, RecordsTheErrorAndDrawsNothing) {
  Canvas canvas;
  EXPECT_EQ(drawBarcodeField(canvas, GetParam().record, BarcodeContext{}), GetParam().expected);
  if (GetParam().expected != 0) {
    EXPECT_TRUE(blank(canvas));
  }
}

// EAN-13 takes 12 digits and adds its own check digit, or 14 and 17 digits for a 2- or 5-digit
// add-on. 13 digits are refused, as are 8 for EAN-8 and 12 for UPC-A. Code 39, Code 128 and
// GS1-128 accept 50 characters and refuse 51. Types 17 to 19 and 21 have no symbology, while type
// 20 is Data Matrix.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldErrors,
    ::testing::Values(
        ErrorCase{"ean13_12_digits", linearRecord(1, "590123412345"), barcode_error::kOk},
        ErrorCase{"ean13_13_digits", linearRecord(1, "5901234123457"), kInvalidData},
        ErrorCase{"ean13_14_digits", linearRecord(1, "59012341234512"), barcode_error::kOk},
        ErrorCase{"ean13_17_digits", linearRecord(1, "59012341234512345"), barcode_error::kOk},
        ErrorCase{"ean13_letter", linearRecord(1, "59012341234A"), kInvalidData},
        ErrorCase{"ean8_8_digits", linearRecord(0, "12345670"), kInvalidData},
        ErrorCase{"upca_12_digits", linearRecord(3, "036000291452"), kInvalidData},
        ErrorCase{"upce_not_suppressible", linearRecord(4, "01234567890"), kInvalidData},
        ErrorCase{"upce_system_2", linearRecord(4, "21234500006"), kInvalidData},
        ErrorCase{"type_17", linearRecord(17, "123"), kNoSymbology},
        ErrorCase{"type_18", linearRecord(18, "123"), kNoSymbology},
        ErrorCase{"type_19", linearRecord(19, "123"), kNoSymbology},
        ErrorCase{"type_21", linearRecord(21, "123"), kNoSymbology},
        ErrorCase{"type_not_a_number", "BXX0100010001200200000ABC", kNoSymbology},
        ErrorCase{"code39_lower_case", linearRecord(5, "abc"), kInvalidData},
        ErrorCase{"code39_51_chars", linearRecord(5, std::string(51, 'A'), 1), kInvalidData},
        ErrorCase{"code39_50_chars", linearRecord(5, std::string(50, 'A'), 1), barcode_error::kOk},
        ErrorCase{"code128_51_chars", linearRecord(2, std::string(51, 'a'), 1), kInvalidData},
        ErrorCase{"code128_byte_200", linearRecord(2, "ab\xC8"), kInvalidData},
        ErrorCase{"code128_set_c_odd",
                  linearRecord(2,
                               "\x8F"
                               "123"),
                  kInvalidData},
        ErrorCase{"i2of5_letter", linearRecord(7, "12A4"), kInvalidData},
        ErrorCase{"codabar_no_start", linearRecord(9, "12345"), kInvalidData},
        ErrorCase{"codabar_start_inside", linearRecord(9, "A12B34A"), kInvalidData},
        ErrorCase{"msi_mod11_gives_10", linearRecord(10, "6", 2, 3, 2), kInvalidData},
        ErrorCase{"msi_letter", linearRecord(10, "12A"), kInvalidData},
        ErrorCase{"code93_lower_case", linearRecord(11, "abc"), kInvalidData},
        ErrorCase{"code93_full_ascii_byte_200", linearRecord(12, "a\xC8"), kInvalidData},
        ErrorCase{"gs1_letter", linearRecord(13, "01A"), kInvalidData},
        ErrorCase{"gs1_50_digits", linearRecord(13, std::string(50, '7'), 1), barcode_error::kOk},
        ErrorCase{"gs1_51_digits", linearRecord(13, std::string(51, '7'), 1), kInvalidData},
        ErrorCase{"hibc_outside_set", linearRecord(14, "a#b"), kInvalidData},
        ErrorCase{"narrow_width_0", linearRecord(5, "ABC", 0), kInvalidData},
        ErrorCase{"record_cut_short", "B0501000100", kInvalidData},
        // 50 characters of Code 39 at 9 dots: far wider than the printer.
        ErrorCase{"wider_than_2560", linearRecord(5, std::string(50, 'W'), 9), kSymbolTooWide},
        ErrorCase{"dm_no_data", dmRecord(""), dmError(dm_status::kNoData)},
        ErrorCase{"dm_size_selector_99", dmRecord("ABC", 99), dmError(dm_status::kBadSize)},
        ErrorCase{"dm_scheme_8", dmRecord("ABC", 0, 8), dmError(dm_status::kBadScheme)},
        ErrorCase{"dm_module_0", dmRecord("ABC", 0, 0, 0, 0), dmError(dm_status::kBadModuleSize)},
        ErrorCase{"dm_too_much_for_10x10", dmRecord(std::string(40, 'A'), 1),
                  dmError(dm_status::kDataDoNotFit)},
        ErrorCase{"dm_wider_than_2560", dmRecord(std::string(1000, 'A'), 0, 0, 0, 99),
                  dmError(dm_status::kTooLarge)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BarcodeFields, Types2And6PrintTheSameSymbol) {
  Canvas a, b;
  // Types 2 and 6 must set exactly the same canvas words.
  ASSERT_EQ(drawBarcodeField(a, linearRecord(2, "Same 128"), {}), 0);
  ASSERT_EQ(drawBarcodeField(b, linearRecord(6, "Same 128"), {}), 0);
  EXPECT_EQ(a.words(), b.words());
}

TEST(BarcodeFields, RecordWithoutMarkerOrWithLineEndPrintsTheSame) {
  Canvas a, b;
  std::string rec = linearRecord(5, "ABC");
  ASSERT_EQ(drawBarcodeField(a, rec, {}), 0);
  // Drops the leading 'B' and adds CR LF; both spellings must draw the same symbol.
  ASSERT_EQ(drawBarcodeField(b, rec.substr(1) + "\r\n", {}), 0);
  EXPECT_EQ(a.words(), b.words());
}

// ---- geometry ------------------------------------------------------------

// Dark runs along row `y` from x = from, as widths of alternating bars and spaces.
std::vector<int> runs(const Canvas &c, int y, int from, int to) {
  std::vector<int> r;
  int x = from;
  while (x < to && !c.dot(x, y)) ++x;
  // Each pass measures one run of equal dots. The row "..##.#.." from 0 to 8 gives {2, 1, 1}: the
  // leading light dots are skipped and the last light run, which ends at `to`, is dropped. A dark
  // run that ends at `to` is kept.
  while (x < to) {
    bool colour = c.dot(x, y);
    int n = 0;
    while (x < to && c.dot(x, y) == colour) ++x, ++n;
    if (x < to || colour) r.push_back(n);
  }
  return r;
}

struct RatioCase {
  int selector;
  int narrow;
  int wide;
};
class Ratios : public ::testing::TestWithParam<RatioCase> {};

// Code 39 "1" is drawn at x 0, so its quiet zone starts at the canvas edge and can be measured;
// row 5 lies inside the bars.
TEST_P(Ratios, WideElementsFollowTheSelector) {
  Canvas canvas;
  ASSERT_EQ(
      drawBarcodeField(canvas, linearRecord(5, "1", GetParam().narrow, GetParam().selector, 0, 0, 0, 0), {}),
      0);
  // "*" starts the symbol: narrow wide narrow narrow wide narrow wide narrow narrow.
  std::vector<int> r = runs(canvas, 5, 0, canvas.width());
  ASSERT_GE(r.size(), 9u);
  const int n = GetParam().narrow, w = GetParam().wide;
  EXPECT_EQ(std::vector<int>(r.begin(), r.begin() + 9), (std::vector<int>{n, w, n, n, w, n, w, n, n}));
  // The quiet zone of ten narrow elements stands before the first bar.
  EXPECT_TRUE(canvas.dot(10 * n, 5));
  EXPECT_FALSE(canvas.dot(10 * n - 1, 5));
}

// Selector 1 makes the wide element 2.5 times the narrow one (2→5, 4→10). Selector 2 makes it
// twice as wide, 3 and 0 three times, and 9 at narrow 1 gives 3.
INSTANTIATE_TEST_SUITE_P(Selectors, Ratios,
                         ::testing::Values(RatioCase{1, 2, 5}, RatioCase{1, 4, 10}, RatioCase{2, 3, 6},
                                           RatioCase{3, 2, 6}, RatioCase{0, 2, 6}, RatioCase{9, 1, 3}));

struct RotationCase {
  int fieldRotation;
  int printerRotation;
};
class Rotations : public ::testing::TestWithParam<RotationCase> {};

// The turned field is measured against an unturned reference drawn at the same anchor (300, 500)
// with height 40.
TEST_P(Rotations, FieldTurnsAboutItsAnchorAndDecodes) {
  Canvas canvas;
  BarcodeContext ctx;
  ctx.printerRotation = GetParam().printerRotation;
  std::string rec = linearRecord(5, "TURN", 2, 3, 0, GetParam().fieldRotation, 300, 500, 40);
  ASSERT_EQ(drawBarcodeField(canvas, rec, ctx), 0);
  Box upright;
  {
    Canvas plain;
    ASSERT_EQ(drawBarcodeField(plain, linearRecord(5, "TURN", 2, 3, 0, 0, 300, 500, 40), {}), 0);
    upright = usedArea(plain);
  }
  // lead is the quiet zone from the anchor to the first bar, and len is the width of the bars,
  // both measured along the symbol's length.
  int lead = upright.left - 300, len = upright.right - upright.left + 1;
  Box e;
  // Field and printer turns add up. A printer turn of 2 (6 is also 2 modulo 4) moves the anchor to
  // the mirrored point, so {2, 6} ends up upright at (width-300, height-500), and {3, 1} ends up
  // upright at (300, 500).
  int turn = (GetParam().fieldRotation + GetParam().printerRotation) % 4;
  int ax = GetParam().printerRotation % 4 == 2 ? canvas.width() - 300 : 300;
  int ay = GetParam().printerRotation % 4 == 2 ? canvas.height() - 500 : 500;
  // Turn 0 runs right and down from the anchor. Turn 1 puts the 40-dot height just left of ax with
  // the length going down. Turn 2 runs left and up. Turn 3 puts the height right of ax with the
  // length going up.
  switch (turn) {
    case 0: e = {ax + lead, ay, ax + lead + len - 1, ay + 39}; break;
    case 1: e = {ax - 40, ay + lead, ax - 1, ay + lead + len - 1}; break;
    case 2: e = {ax - lead - len, ay - 40, ax - lead - 1, ay - 1}; break;
    default: e = {ax, ay - lead - len, ax + 39, ay - lead - 1}; break;
  }
  Box got = usedArea(canvas);
  EXPECT_EQ(got.left, e.left);
  EXPECT_EQ(got.top, e.top);
  EXPECT_EQ(got.right, e.right);
  EXPECT_EQ(got.bottom, e.bottom);
  std::string path = t::tempPath("turn" + std::to_string(GetParam().fieldRotation) + "_" +
                                 std::to_string(GetParam().printerRotation) + ".bmp");
  ASSERT_TRUE(t::writeCanvasBmp(canvas, path));
  // Reading "TURN" back shows that the turned symbol is whole.
  EXPECT_EQ(t::zxingRead(path, "Code39"), "TURN");
}

INSTANTIATE_TEST_SUITE_P(Turns, Rotations,
                         ::testing::Values(RotationCase{0, 0}, RotationCase{1, 0}, RotationCase{2, 0},
                                           RotationCase{3, 0}, RotationCase{0, 2}, RotationCase{1, 2},
                                           RotationCase{3, 1}, RotationCase{2, 6}));

// ---- human-readable line -------------------------------------------------

TEST(BarcodeFields, HumanReadableLineGoesUnderTheBars) {
  // Each text renders 4 dots per character, 10 high, so its place can be measured.
  std::vector<std::string> asked;
  BarcodeContext ctx;
  // The stub records each text it is asked for and returns a solid strip 4 dots per character wide
  // and 10 rows high, so positions can be measured.
  ctx.renderText = [&](std::string_view text, int, TextStrip &out) {
    asked.emplace_back(text);
    out.width = 4 * static_cast<int>(text.size());
    out.height = 10;
    out.dots.assign(static_cast<std::size_t>(out.width) * out.height, 1);
    return 0;
  };
  struct Row {
    const char *what;
    int type;
    std::string data;
    std::vector<std::string> groups;
    const char *decoded;  // by zbarimg; empty: not read back
  };
  // groups lists the texts asked for, in order. EAN-13 splits into 1, 6 and 6 digits including its
  // check digit, EAN-8 into 4 and 4, UPC-A into 1, 5, 5 and 1, and UPC-E into 1, 6 and 1; an
  // add-on's digits come last.
  const std::vector<Row> rows = {
      {"EAN-13", 1, "590123412345", {"5", "901234", "123457"}, "5901234123457"},
      {"EAN-8", 0, "9638507", {"9638", "5074"}, "96385074"},
      {"UPC-A", 3, "03600029145", {"0", "36000", "29145", "2"}, ""},
      {"UPC-E", 15, "425261", {"0", "425261", "4"}, ""},
      {"EAN-13 with add-on", 1, "59012341234512", {"5", "901234", "123457", "12"}, ""},
      {"Code 39", 5, "ABC", {"ABC"}, ""},
  };
  const int x = 100, y = 100, height = 120, narrow = 2;
  for (const Row &r : rows) {
    asked.clear();
    Canvas canvas;
    ASSERT_EQ(drawBarcodeField(canvas, linearRecord(r.type, r.data, narrow, 3, 0, 0, x, y, height, 1), ctx),
              0)
        << r.what;
    EXPECT_EQ(asked, r.groups) << r.what;
    Box b = usedArea(canvas);
    // The text starts two dots under the bars and is 10 rows high, so for y 100 and height 120 the
    // last inked row is 100+120+2+10-1 = 231.
    EXPECT_EQ(b.bottom, y + height + 2 + 10 - 1) << r.what;
    // Ink along a row of the canvas: first and last dot, and how many.
    auto extent = [&](int row, int &first, int &last, int &count) {
      first = -1, last = -1, count = 0;
      for (int cx = 0; cx < canvas.width(); ++cx)
        if (canvas.dot(cx, row)) {
          if (first < 0) first = cx;
          last = cx;
          ++count;
        }
    };
    int barsFirst, barsLast, barsCount, belowFirst, belowLast, belowCount, textFirst, textLast, textCount;
    // Three rows are measured: the top row of the bars, the first row below the normal bars, and
    // the last row of the text.
    extent(y, barsFirst, barsLast, barsCount);
    extent(y + height, belowFirst, belowLast, belowCount);  // under the bars, above the digits
    extent(y + height + 2 + 9, textFirst, textLast, textCount);
    // Code 39 text is centred within one dot of the bars' middle, and no bar reaches below the
    // others.
    if (r.type == 5) {
      // Centred on the bars, not on the quiet zones.
      EXPECT_NEAR((textFirst + textLast) / 2.0, (barsFirst + barsLast) / 2.0, 1.0) << r.what;
      EXPECT_EQ(belowCount, 0) << r.what;
      continue;
    }
    // Only the guard bars reach below the others, beside the digits.
    EXPECT_GT(belowCount, 0) << r.what;
    EXPECT_LT(belowCount, barsCount / 2) << r.what;
    // The leading digit stands left of the bars; UPC-A's check digit right of them.
    if (r.type == 1 || r.type == 3 || r.type == 15) EXPECT_LT(textFirst, barsFirst) << r.what;
    // UPC-A's last digit ends right of the last bar that reaches below the others.
    if (r.type == 3) EXPECT_GT(textLast, belowLast) << r.what;
    // In the add-on row, the ink at y+5 must end in the same column as the top row. At y+12 the
    // dot just left of that column is light, so the add-on bars start below their text.
    if (r.groups.back() == "12") {
      // The add-on's digits stand above its bars, level with the top of the main bars.
      int topFirst, topLast, topCount;
      extent(y + 5, topFirst, topLast, topCount);
      EXPECT_EQ(topLast, barsLast) << r.what;
      EXPECT_FALSE(canvas.dot(barsLast - 1, y + 12)) << r.what;  // the add-on bars start lower
    }
    // Only the EAN-13 and EAN-8 rows are decoded back, using zbar.
    if (*r.decoded) {
      std::string path = t::tempPath(std::string("retail_") + std::to_string(r.type) + ".bmp");
      ASSERT_TRUE(t::writeCanvasBmp(canvas, path));
      EXPECT_EQ(t::zbarRead(path), r.decoded) << r.what;
    }
  }
}

TEST(BarcodeFields, FontFailureEndsTheFieldWithItsCode) {
  // Every font error is returned as the field's result, and nothing is drawn.
  for (int code : {kFontNotFound, kFontUnreadable, kFontSizeRefused, kFontGlyphFailed}) {
    BarcodeContext ctx;
    // The stub fails with the code under test. The call with the flag set to 0 never reaches it
    // and so returns 0.
    ctx.renderText = [code](std::string_view, int, TextStrip &) { return code; };
    Canvas canvas;
    EXPECT_EQ(drawBarcodeField(canvas, linearRecord(5, "ABC", 2, 3, 0, 0, 100, 100, 50, 1), ctx), code);
    EXPECT_TRUE(blank(canvas));
    // Without the flag the font is never asked for.
    EXPECT_EQ(drawBarcodeField(canvas, linearRecord(5, "ABC", 2, 3, 0, 0, 100, 100, 50, 0), ctx), 0);
  }
}

TEST(BarcodeFields, MalformedTextStripIsNotReadPastItsEnd) {
  BarcodeContext ctx;
  // The strip claims 1000 by 1000 dots but holds only 10, and the field must not read past them.
  ctx.renderText = [](std::string_view, int, TextStrip &out) {
    out.width = 1000;
    out.height = 1000;
    out.dots.assign(10, 1);
    return 0;
  };
  Canvas canvas;
  EXPECT_EQ(drawBarcodeField(canvas, linearRecord(5, "ABC", 2, 3, 0, 0, 100, 100, 50, 1), ctx), 0);
  // A bottom of 149 is y 100 plus height 50 minus 1, so no text row is drawn, yet the field still
  // returns 0.
  EXPECT_EQ(usedArea(canvas).bottom, 149);
}

// ---- MSI: no common decoder reads it, so its modules are checked ---------

struct MsiCase {
  const char *name;
  std::string data;
  int check;
  std::string modules;  // 1 = dark module, at narrow 1 and ratio 2:1
};
void PrintTo(const MsiCase &c, std::ostream *os) { *os << c.name; }
class MsiPatterns : public ::testing::TestWithParam<MsiCase> {};

// Narrow 1 and ratio 2 make each module one dot wide, so the pattern can be read straight off row
// 3 from x 10, after the quiet zone. Ten light dots must follow the modules, and x 9 must be
// light.
TEST_P(MsiPatterns, ModulesFollowTheStandard) {
  Canvas canvas;
  ASSERT_EQ(
      drawBarcodeField(canvas, linearRecord(10, GetParam().data, 1, 2, GetParam().check, 0, 0, 0, 20), {}),
      0);
  std::string got;
  for (int x = 10; x < 10 + static_cast<int>(GetParam().modules.size()) + 10; ++x)
    got += canvas.dot(x, 3) ? '1' : '0';
  EXPECT_EQ(got, GetParam().modules + std::string(10, '0'));
  EXPECT_FALSE(canvas.dot(9, 3));
}

// start 110, digit bits 0 -> 100 and 1 -> 110, stop 1001
INSTANTIATE_TEST_SUITE_P(Digits, MsiPatterns,
                         ::testing::Values(MsiCase{"plain", "1234", 0,
                                                   "110"
                                                   "100100100110"
                                                   "100100110100"
                                                   "100100110110"
                                                   "100110100100"
                                                   "1001"},
                                           MsiCase{"mod10", "1234", 1,
                                                   "110"
                                                   "100100100110"
                                                   "100100110100"
                                                   "100100110110"
                                                   "100110100100"
                                                   "100110100100"
                                                   "1001"},
                                           MsiCase{"mod11", "1234", 2,
                                                   "110"
                                                   "100100100110"
                                                   "100100110100"
                                                   "100100110110"
                                                   "100110100100"
                                                   "100100110110"
                                                   "1001"},
                                           MsiCase{"nine_zero", "90", 0,
                                                   "110"
                                                   "110100100110"
                                                   "100100100100"
                                                   "1001"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The mod 10 check of "1234" is 4 and the mod 11 check is 3. These are the extra digit groups in
// the mod10 pattern (0100 → 100110100100) and the mod11 pattern (0011 → 100100110110). -1 marks
// "6", the data the field refuses as msi_mod11_gives_10.
TEST(Msi, CheckDigits) {
  EXPECT_EQ(msiCheckDigit("1234", 1), 4);
  EXPECT_EQ(msiCheckDigit("80523", 1), 4);
  EXPECT_EQ(msiCheckDigit("1234", 2), 3);
  EXPECT_EQ(msiCheckDigit("6", 2), -1);
}

// ---- Code 128 set choice -------------------------------------------------

struct Code128Case {
  const char *name;
  std::string data;
  std::vector<int> values;  // start .. last data value, check appended by the test
};
void PrintTo(const Code128Case &c, std::ostream *os) { *os << c.name; }
class Code128Sets : public ::testing::TestWithParam<Code128Case> {};

// The check value is the start value plus each later value times its position, modulo 103. For
// "Ab" that is 104 + 33×1 + 66×2 = 269, and 269 mod 103 = 63.
TEST_P(Code128Sets, ValuesFollowTheSetRules) {
  std::vector<int> expected = GetParam().values;
  long sum = expected[0];
  for (std::size_t i = 1; i < expected.size(); ++i) sum += expected[i] * static_cast<long>(i);
  expected.push_back(static_cast<int>(sum % 103));
  std::vector<int> got;
  // code128Values must accept the data and fills got with the start, data and check values.
  ASSERT_TRUE(code128Values(GetParam().data, got));
  EXPECT_EQ(got, expected);
}

// By the Code 128 standard, 103, 104 and 105 start sets A, B and C, and 99 and 100 switch to C and
// B; in set B, "A" is 33 and "b" is 66. In "AB12345678cd" the eight digits switch to C as the
// pairs 12 34 56 78, then go back to B. Two or three digits inside text stay in B as 17, 18, 19.
INSTANTIATE_TEST_SUITE_P(
    Rules, Code128Sets,
    ::testing::Values(
        Code128Case{"text_in_b", "Ab", {104, 33, 66}},
        Code128Case{"four_digits_go_to_c", "AB12345678cd", {104, 33, 34, 99, 12, 34, 56, 78, 100, 67, 68}},
        Code128Case{"odd_digit_leaves_c", "12345", {105, 12, 34, 100, 21}},
        Code128Case{"control_starts_a_then_b", "\tAB", {103, 73, 100, 33, 34}},
        Code128Case{"first_special_decides", "AB\tc", {103, 33, 34, 73, 100, 67}},
        Code128Case{"lower_case_first_decides_b", "Ac\t", {104, 33, 67, 101, 73}},
        Code128Case{"explicit_a",
                    "\x8D"
                    "AB",
                    {103, 33, 34}},
        Code128Case{"explicit_c_then_b",
                    "\x8F"
                    "1234"
                    "\x8E"
                    "x",
                    {105, 12, 34, 100, 88}},
        Code128Case{"explicit_same_set_no_switch",
                    "\x8E"
                    "a"
                    "\x8E"
                    "b",
                    {104, 65, 66}},
        Code128Case{"fnc_bytes_in_b", "a\x80\x81\x9D", {104, 65, 97, 96, 100}},
        Code128Case{"fnc4_in_a",
                    "\x8D"
                    "\x9D"
                    "A",
                    {103, 101, 33}},
        Code128Case{"fnc1_in_c",
                    "1234\x7F"
                    "56",
                    {105, 12, 34, 102, 56}},
        Code128Case{"shift_borrows_a", "ab\x90\tc", {104, 65, 66, 98, 73, 67}},
        Code128Case{"two_digits_in_text_stay", "A12b", {104, 33, 17, 18, 66}},
        Code128Case{"three_digits_in_text_stay", "A123b", {104, 33, 17, 18, 19, 66}},
        Code128Case{"space_does_not_decide", " b\t", {104, 0, 66, 101, 73}},
        Code128Case{"character_96_decides_b", "`\t", {104, 64, 101, 73}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Data Matrix ---------------------------------------------------------

struct DmCase {
  const char *name;
  std::string data;
  int size, scheme, rotation, module;
  int rows, cols;  // expected symbol size, 0 = not checked
};
void PrintTo(const DmCase &c, std::ostream *os) { *os << c.name; }
class DataMatrixDecode : public ::testing::TestWithParam<DmCase> {};

// An odd rotation turns the symbol sideways, so the expected rows are compared with the width and
// the columns with the height, each multiplied by the module size.
TEST_P(DataMatrixDecode, DecodersReadTheData) {
  const DmCase &c = GetParam();
  Canvas canvas;
  ASSERT_EQ(drawBarcodeField(canvas, dmRecord(c.data, c.size, c.scheme, c.rotation, c.module), {}), 0);
  Box b = usedArea(canvas);
  if (c.rows) {
    int w = b.right - b.left + 1, h = b.bottom - b.top + 1;
    bool sideways = c.rotation % 2 == 1;
    EXPECT_EQ(sideways ? w : h, c.rows * c.module);
    EXPECT_EQ(sideways ? h : w, c.cols * c.module);
  }
  std::string path = t::tempPath(std::string("dm_") + c.name + ".bmp");
  ASSERT_TRUE(t::writeCanvasBmp(canvas, path, 8 * c.module));
  EXPECT_EQ(t::dmtxRead(path), c.data) << "dmtxread";
  EXPECT_EQ(t::zxingRead(path, "DataMatrix"), c.data) << "ZXing";
}

// Size selector 1 fixes 10×10, 8 fixes 24×24 and 26 fixes 8×32, while 31 leaves a rectangle to be
// chosen, 8×18 here. The same 24 letters fit 18×18 with scheme 7 but need 22×22 with scheme 1.
INSTANTIATE_TEST_SUITE_P(
    Options, DataMatrixDecode,
    ::testing::Values(DmCase{"auto_square", "Lot 4711 best before 2027", 0, 0, 0, 4, 0, 0},
                      DmCase{"fixed_10x10", "123", 1, 0, 0, 5, 10, 10},
                      DmCase{"fixed_24x24", "ABC", 8, 0, 0, 3, 24, 24},
                      DmCase{"rect_8x32", "HELLO", 26, 0, 0, 4, 8, 32},
                      DmCase{"rect_auto", "HELLO", 31, 0, 0, 4, 8, 18},
                      DmCase{"c40", "HELLO WORLD 123", 0, 2, 0, 4, 0, 0},
                      DmCase{"base256", "bytes\x01\x02", 0, 6, 0, 4, 0, 0},
                      DmCase{"smallest_of_all", "ABCDEFGHIJKLMNOPQRSTUVWX", 0, 7, 0, 4, 18, 18},
                      DmCase{"ascii_same_data", "ABCDEFGHIJKLMNOPQRSTUVWX", 0, 1, 0, 4, 22, 22},
                      DmCase{"turned_once", "Quarter turn", 0, 0, 1, 4, 0, 0},
                      DmCase{"turned_twice", "Half turn", 0, 0, 2, 4, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// dark takes the row first, then the column, as the messages show. The left column and the bottom
// row are solid, the top row is dark in even columns, and the right column is dark in odd rows.
TEST(DataMatrix, MatrixIsTopRowFirstWithTheFinderPattern) {
  ModuleMatrix m;
  ASSERT_EQ(encodeDataMatrix("123456", DataMatrixOptions{}, m), 0);
  ASSERT_EQ(m.rows, 10);
  ASSERT_EQ(m.cols, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(m.dark(i, 0)) << "left edge solid, row " << i;
    EXPECT_TRUE(m.dark(9, i)) << "bottom edge solid, column " << i;
    EXPECT_EQ(m.dark(0, i), i % 2 == 0) << "top edge alternates, column " << i;
    EXPECT_EQ(m.dark(i, 9), i % 2 == 1) << "right edge alternates, row " << i;
  }
}

// Only the top-left module of a 2×3 matrix is dark. A clockwise quarter turn makes the matrix 3×2
// with that module at the top right, index 1, and two half turns give the original back.
TEST(DataMatrix, RotationTurnsClockwise) {
  ModuleMatrix m;
  m.rows = 2;
  m.cols = 3;
  m.modules = {1, 0, 0, 0, 0, 0};
  ModuleMatrix r = rotateMatrix(m, 1);
  EXPECT_EQ(r.rows, 3);
  EXPECT_EQ(r.cols, 2);
  EXPECT_EQ(r.modules, (std::vector<uint8_t>{0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(rotateMatrix(rotateMatrix(m, 2), 2).modules, m.modules);
}

// Size 1 fixes 10×10 modules, so module size 3 makes the symbol 30 dots wide and module height 6
// makes it 60 dots high.
TEST(DataMatrix, ModuleHeightStretchesRows) {
  Canvas canvas;
  ASSERT_EQ(drawBarcodeField(canvas, dmRecord("123", 1, 0, 0, 3, 100, 100, 0, 6), {}), 0);
  Box b = usedArea(canvas);
  EXPECT_EQ(b.right - b.left + 1, 30);
  EXPECT_EQ(b.bottom - b.top + 1, 60);
}

}  // namespace

namespace {

// orRow ORs words first to last, inclusive, into one row: from 2 to 3, words 1 and 4 stay 0. Rows
// -1 and 2000 lie outside the canvas, and the range -5 to 500 is clipped so that words 0 and 79
// are set.
TEST(CanvasRows, OrRowCopiesOnlyTheGivenWordsAndClips) {
  Canvas canvas;
  std::vector<uint16_t> row(static_cast<std::size_t>(canvas.wordsPerRow()), 0xFFFF);
  canvas.orRow(5, row.data(), 2, 3);
  EXPECT_EQ(canvas.word(5, 1), 0);
  EXPECT_EQ(canvas.word(5, 2), 0xFFFF);
  EXPECT_EQ(canvas.word(5, 3), 0xFFFF);
  EXPECT_EQ(canvas.word(5, 4), 0);
  canvas.orRow(-1, row.data(), 0, 79);
  canvas.orRow(2000, row.data(), 0, 79);
  canvas.orRow(7, row.data(), -5, 500);
  EXPECT_EQ(canvas.word(7, 0), 0xFFFF);
  EXPECT_EQ(canvas.word(7, 79), 0xFFFF);
}

}  // namespace
