/*
 * Draws linear symbols through the barcode field renderer, saves each canvas as a BMP and reads it
 * back with zbar, ZXing or both through the shared decode helpers, comparing the decoded text.
 * Each case gives the record's type, data and check mode, plus what each reader should report.
 * zbar is skipped when its expected text is empty, and ZXing is skipped when no format is named.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "library/barcodes/decode_helper.h"
#include "preview/barcodes/barcode_field.h"

using ziva::preview::BarcodeContext;
using ziva::preview::Canvas;
using ziva::preview::drawBarcodeField;
namespace t = ziva::testing;

namespace {

// Builds the same fixed-width record as the field tests, with the human-readable flag always 0.
// Type 1 with the defaults gives the head "B01010001000120023000", followed by the data.
std::string linearRecord(int type, const std::string &data, int narrow = 2, int ratio = 3, int check = 0,
                         int rotation = 0, int x = 100, int y = 100, int height = 120) {
  char head[64];
  std::snprintf(head, sizeof head, "B%02d%04d%04d%04d%d%d%d%d%d0", type, x, y, height, rotation, narrow,
                ratio, 0, check);
  return head + data;
}

// zbarOptions is passed to zbar as extra arguments, such as the -S settings that some cases need.
struct DecodeCase {
  const char *name;
  int type;
  std::string data;
  int check;
  std::string zbarExpected;  // empty: zbar not asked
  const char *zxingFormat;   // nullptr: ZXing not asked
  std::string zxingExpected;
  std::string zbarOptions = "";
};

// Lets gtest print a failing case by its name.
void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

class LinearDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LinearDecode, DecoderReadsTheDataBack) {
  const DecodeCase &c = GetParam();
  Canvas canvas;
  // Every case is drawn at narrow width 2 with ratio selector 3.
  ASSERT_EQ(drawBarcodeField(canvas, linearRecord(c.type, c.data, 2, 3, c.check), BarcodeContext{}), 0);
  std::string path = t::tempPath(std::string(c.name) + ".bmp");
  ASSERT_TRUE(t::writeCanvasBmp(canvas, path));
  if (!c.zbarExpected.empty()) {
    EXPECT_EQ(t::zbarRead(path, c.zbarOptions), c.zbarExpected) << "zbar";
  }
  if (c.zxingFormat) {
    EXPECT_EQ(t::zxingRead(path, c.zxingFormat), c.zxingExpected) << "ZXing";
  }
}

const std::string kFnc1(1, '\x7F');

// The expected texts include the check digits the field adds. For EAN-8, "1234567" gets 0, since
// 1·3+2+3·3+4+5·3+6+7·3 = 60. zbar reports an add-on on its own line before the main number, while
// ZXing puts it after a space. ZXing also drops Codabar's start and stop characters, and an
// odd-length Interleaved 2 of 5 is read with a leading 0.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, LinearDecode,
    ::testing::Values(
        DecodeCase{"ean8", 0, "1234567", 0, "12345670", "EAN-8", "12345670"},
        DecodeCase{"ean13", 1, "590123412345", 0, "5901234123457", "EAN-13", "5901234123457"},
        DecodeCase{"upca", 3, "03600029145", 0, "036000291452", "UPC-A", "036000291452", "-Supca.enable"},
        DecodeCase{"upce_from_upca", 4, "01234500006", 0, "01234565", "UPC-E", "01234565", "-Supce.enable"},
        DecodeCase{"ean13_addon5", 1,
                   "590123412345"
                   "52495",
                   0, "52495\n5901234123457", "EAN-13", "5901234123457 52495", "-Sean5.enable"},
        DecodeCase{"ean8_addon2", 0,
                   "1234567"
                   "12",
                   0, "12\n12345670", "EAN-8", "12345670 12", "-Sean2.enable"},
        // zbar reads UPC-E of number system 0 only.
        DecodeCase{"upce_ns1", 16, "123456", 0, "", "UPC-E", "11234562"},
        DecodeCase{"upce_ns0", 15, "123456", 0, "01234565", "UPC-E", "01234565", "-Supce.enable"},
        DecodeCase{"code128_text", 2, "Hello, World 42", 0, "Hello, World 42", "Code128", "Hello, World 42"},
        DecodeCase{"code128_type6", 6, "Hello, World 42", 0, "Hello, World 42", "Code128", "Hello, World 42"},
        DecodeCase{"code128_digits", 2, "AB12345678cd", 0, "AB12345678cd", "Code128", "AB12345678cd"},
        DecodeCase{"code128_control", 2, "AB\tC", 0, "AB\tC", "Code128", "AB\tC"},
        DecodeCase{"code39", 5, "CODE39-TEST $/+%", 0, "CODE39-TEST $/+%", "Code39", "CODE39-TEST $/+%"},
        DecodeCase{"code39_check", 5, "ABC123", 1, "ABC123$", "Code39", "ABC123$"},
        DecodeCase{"code39_full_ascii", 8, "Lower a-z!", 0, "L+O+W+E+R +A-+Z/A", "Code39",
                   "L+O+W+E+R +A-+Z/A"},
        // Readers here show the raw pairs: control bytes and "$ % + /" are pairs too.
        DecodeCase{"code39_full_ascii_pairs", 8, "a$\x01%\x7F", 0, "+A/D$A/E%T", "Code39", "+A/D$A/E%T"},
        DecodeCase{"hibc_lower", 14, "a123bc", 0, "+A123BC", "Code39", "+A123BC"},
        // "+A123BC" sums to 80; 80 modulo 43 is 37, the character ".".
        DecodeCase{"hibc_check", 14, "a123bc", 1, "+A123BC.", "Code39", "+A123BC."},
        DecodeCase{"i2of5_even", 7, "12345678", 0, "12345678", "ITF", "12345678"},
        DecodeCase{"i2of5_odd", 7, "12345", 0, "012345", "ITF", "012345"},
        DecodeCase{"i2of5_check", 7, "1234567", 1, "12345670", "ITF", "12345670"},
        DecodeCase{"codabar", 9, "A40156B", 0, "A40156B", "Codabar", "40156"},
        DecodeCase{"codabar_check", 9, "C1234D", 1, "C12341D", "Codabar", "12341"},
        DecodeCase{"code93", 11, "CODE 93-TEST", 0, "CODE 93-TEST", "Code93", "CODE 93-TEST"},
        DecodeCase{"code93_full_ascii", 12, "Code93 a!", 0, "Code93 a!", "Code93", "Code93 a!"},
        DecodeCase{"gs1_128", 13, "0101234567890", 0,
                   "0101234567890"
                   "4",
                   "Code128",
                   "0101234567890"
                   "4"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
