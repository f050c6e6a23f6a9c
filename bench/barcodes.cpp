// Twenty barcodes of mixed types: our fields drawn onto the print-head
// canvas (alone, and as a whole format preview), beside the same twenty
// symbols encoded and rendered by zint when it is installed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "preview/barcodes/barcode_field.h"
#include "preview/barcodes/linear_symbol.h"
#include "preview/pipeline/preview_pipeline.h"

#ifdef ZIVA_HAVE_ZINT
#include <zint.h>
#endif

namespace {

struct Sample {
  int type;           // our barcode type
  std::string data;   // our field's data
  int zintSymbology;  // the same symbol for zint
  std::string zintData;
};

// Our GS1-128 field appends its check digit to the digits it is given; zint
// takes the same digits as one element string with no check of its own (AI 10).
std::string zintGs1(const std::string &digits) {
  return "[" + digits.substr(0, 2) + "]" + digits.substr(2) +
         static_cast<char>('0' + ziva::preview::gs1CheckDigit(digits));
}

// zint numbers (from its public header) kept as plain numbers so the table
// compiles without it.
const std::vector<Sample> kSamples{
    {1, "590123412345", 13, "590123412345"},
    {0, "1234567", 13, "1234567"},
    {3, "03600029145", 34, "03600029145"},
    {15, "123456", 37, "0123456"},
    {2, "Best before 05/27", 20, "Best before 05/27"},
    {6, "LOT 4711-A", 20, "LOT 4711-A"},
    {2, "AB12345678cd", 20, "AB12345678cd"},
    {13, "1012345678", 16, zintGs1("1012345678")},
    {5, "LOT-42 A", 8, "LOT-42 A"},
    {8, "Lower a-z!", 9, "Lower a-z!"},
    {14, "A123BJC5D6E71", 99, "A123BJC5D6E71"},
    {7, "1234567890", 3, "1234567890"},
    {7, "98765432109876", 3, "98765432109876"},
    {9, "A40156B", 18, "A40156B"},
    {10, "80523", 47, "80523"},
    {11, "CODE 93-TEST", 25, "CODE 93-TEST"},
    {12, "Code93 a!", 25, "Code93 a!"},
    {20, "Lot 4711 best before 2027-05", 71, "Lot 4711 best before 2027-05"},
    {20, "0123456789", 71, "0123456789"},
    {20, "https://example.com/p/4711", 71, "https://example.com/p/4711"},
};

std::string record(const Sample &s, int index) {
  char head[64];
  int x = 20 + (index % 2) * 620, y = 20 + (index / 2) * 190;
  if (s.type == 20) {
    // Modules of 2 dots, as zint draws them at its default scale.
    std::snprintf(head, sizeof head, "B20%04d%04d00000002000000", x, y);
  } else {
    std::snprintf(head, sizeof head, "B%02d%04d%04d%04d023000", s.type, x, y, 120);
  }
  return head + s.data;
}

void BM_OurFieldsOnCanvas(benchmark::State &state) {
  std::vector<std::string> records;
  for (std::size_t i = 0; i < kSamples.size(); ++i)
    records.push_back(record(kSamples[i], static_cast<int>(i)));
  ziva::preview::Canvas canvas;
  ziva::preview::BarcodeContext context;
  for (auto _ : state) {
    canvas.clear();
    int errors = 0;
    for (const std::string &r : records) errors += ziva::preview::drawBarcodeField(canvas, r, context) != 0;
    if (errors) state.SkipWithError("a field was refused");
    benchmark::DoNotOptimize(canvas.words().data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(BM_OurFieldsOnCanvas)->Unit(benchmark::kMicrosecond);

void BM_OurFormatPreview(benchmark::State &state) {
  std::string format =
      "\x1B"
      "0FBENCH\r\n";
  for (std::size_t i = 0; i < kSamples.size(); ++i)
    format +=
        "\x1B"
        "0" +
        record(kSamples[i], static_cast<int>(i)) + "\r\n";
  format +=
      "\x1B"
      "0K\r\n";
  std::string picture =
      (std::filesystem::temp_directory_path() / ("bench_barcodes_" + std::to_string(getpid()) + ".bmp"))
          .string();
  ziva::preview::PreviewPipeline pipeline;
  for (auto _ : state) {
    auto result = pipeline.runBytes(format, picture, true);
    if (result.code != 1000) state.SkipWithError("preview failed");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSamples.size()));
  std::filesystem::remove(picture);
}
BENCHMARK(BM_OurFormatPreview)->Unit(benchmark::kMicrosecond);

#ifdef ZIVA_HAVE_ZINT
void BM_ZintSameSymbols(benchmark::State &state) {
  for (auto _ : state) {
    for (const Sample &s : kSamples) {
      zint_symbol *symbol = ZBarcode_Create();
      symbol->symbology = s.zintSymbology;
      symbol->show_hrt = 0;
      symbol->height = 60;  // 120 dots at 2 dots a module
      int rc = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(s.zintData.data()),
                                          static_cast<int>(s.zintData.size()), 0);
      if (rc >= ZINT_ERROR) state.SkipWithError(symbol->errtxt);
      benchmark::DoNotOptimize(symbol->bitmap);
      ZBarcode_Delete(symbol);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSamples.size()));
}
BENCHMARK(BM_ZintSameSymbols)->Unit(benchmark::kMicrosecond);
#else
void BM_ZintSameSymbols(benchmark::State &state) {
  for (auto _ : state) {
  }
  state.SkipWithError("zint is not installed (Debian package libzint-dev)");
}
BENCHMARK(BM_ZintSameSymbols);
#endif

}  // namespace
