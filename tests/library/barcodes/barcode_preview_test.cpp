// A format with barcodes previewed through the whole emulated printer, the
// picture read back by real decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "library/barcodes/decode_helper.h"
#include "preview/barcodes/barcode_field.h"
#include "preview/pipeline/preview_pipeline.h"
#include "support/barcode_format.h"

namespace {

using ziva::preview::PreviewPipeline;
namespace t = ziva::testing;

// Wraps a body in the fixed two-byte prefix and a CR LF ending, so each call yields one complete
// command line of the format.
std::string command(const std::string &body) {
  return "\x1B"
         "0" +
         body + "\r\n";
}

// Splits the decoder output into lines and sorts them, because symbols are listed in whatever
// order the decoder finds them; empty text gives an empty vector.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(BarcodePreview, FormatWithBarcodesReadsBack) {
  const std::string format = testsupport::barcodeFormat();
  PreviewPipeline pipeline;
  std::string picture = t::tempPath("preview_barcodes.bmp");
  auto result = pipeline.runBytes(format, picture, true);
  ASSERT_EQ(result.code, ziva::preview::kPreviewOk);
  EXPECT_EQ(pipeline.printer().lastError(), 0);
  // The expected texts are already in byte order, digits before capitals, so they match the sorted
  // lines.
  EXPECT_EQ(lines(t::zbarRead(picture)),
            (std::vector<std::string>{"012345", "5901234123457", "Best before 05/27", "LOT-42"}));
  // The Data Matrix field, cut out of the printed canvas with a quiet zone.
  ziva::preview::Canvas symbol;
  // Only this band of the printed canvas is copied into a fresh canvas, so that the bounding box
  // found by writeCanvasBmp holds the Data Matrix alone plus its white margin; two different
  // decoders must then agree on its text.
  for (int y = 480; y < 700; ++y)
    for (int x = 0; x < 400; ++x)
      if (pipeline.canvas().dot(x, y)) symbol.setDot(x, y);
  std::string cut = t::tempPath("preview_datamatrix.bmp");
  ASSERT_TRUE(t::writeCanvasBmp(symbol, cut));
  EXPECT_EQ(t::zxingRead(cut, "DataMatrix"), "Lot 4711");
  EXPECT_EQ(t::dmtxRead(cut), "Lot 4711");
}

TEST(BarcodePreview, RefusedFieldLeavesTheRestAndRecordsItsError) {
  std::string format = command("FREFUSE") +
                       command(
                           "B05"
                           "0060"
                           "0040"
                           "0100"
                           "0"
                           "2"
                           "3"
                           "0"
                           "0"
                           "0"
                           "GOOD") +
                       command(
                           "B01"
                           "0060"
                           "0260"
                           "0100"
                           "0"
                           "2"
                           "3"
                           "0"
                           "0"
                           "0"
                           "5901234123457") +
                       command("K");
  PreviewPipeline pipeline;
  std::string picture = t::tempPath("preview_refused.bmp");
  ASSERT_EQ(pipeline.runBytes(format, picture, true).code, ziva::preview::kPreviewOk);
  // The preview still finishes, but the refused field is kept as the printer's last error, and
  // only the first field's text can be read from the picture.
  EXPECT_EQ(pipeline.printer().lastError(), ziva::preview::barcode_error::kInvalidData);
  EXPECT_EQ(t::zbarRead(picture), "GOOD");
}

TEST(BarcodePreview, TwentyFirstFieldIsLeftOut) {
  std::string format = command("FMANY");
  for (int i = 0; i < 21; ++i) {
    // For i = 3 the numbers are 0640 and 0120 and the text is F04: the first number alternates
    // between 40 and 640, and the second grows by 90 every two fields.
    char field[64];
    // Two columns of fields, each its own Code 39 number.
    std::snprintf(field, sizeof field, "B05%04d%04d0060023000F%02d", 40 + (i % 2) * 600, 30 + (i / 2) * 90,
                  i + 1);
    format += command(field);
  }
  format += command("K");
  PreviewPipeline pipeline;
  std::string picture = t::tempPath("preview_many.bmp");
  ASSERT_EQ(pipeline.runBytes(format, picture, true).code, ziva::preview::kPreviewOk);
  // Only the first twenty fields reach the picture; the twenty-first sets kErrTooManyBarcodes
  // without failing the run.
  EXPECT_EQ(pipeline.printer().lastError(), ziva::preview::kErrTooManyBarcodes);
  std::vector<std::string> expected;
  // The names are zero-padded like the %02d above, so byte order and numeric order agree and the
  // sort keeps F01 to F20 in sequence.
  for (int i = 1; i <= 20; ++i) expected.push_back((i < 10 ? "F0" : "F") + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines(t::zbarRead(picture)), expected);
}

}  // namespace
