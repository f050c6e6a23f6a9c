// Previews of a reference format: ten text fields in all four rotations,
// ten lines and boxes, one graphic and five elements, each a whole preview
// with reset (store made, built-in font downloaded, picture written); wall
// time (the side-by-side figures are bench_preview_paired's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "preview/pipeline/preview_pipeline.h"

namespace {

std::string cmd(const std::string &body) {
  return "\x1b"
         "0" +
         body + "\r\n";
}

std::string num(long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, v);
  return buf;
}

std::string referenceFormat() {
  // 64 x 64 graphic: a frame with a diagonal.
  std::string raster;
  for (int y = 0; y < 64; ++y) {
    raster += std::string("\x00\x08", 2);
    std::string row(8, '\0');
    for (int x = 0; x < 64; ++x)
      if (x == 0 || y == 0 || x == 63 || y == 63 || x == y)
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    raster += row;
  }
  std::string graphic = "\x1b" + raster;
  std::string f = cmd("FREFERENCE");
  f += cmd("EDAY 510");
  f += cmd("EMON 710");
  f += cmd("EYEAR 630");
  f += cmd("ETIME 310");
  f += cmd("EBEST 5130");
  for (int i = 0; i < 10; ++i) {
    int rotation = i % 4;
    f += cmd("T" + std::string("ANYFONT   ") + num(100 + i * 90, 4) + num(100 + i * 150, 4) +
             num(12 + i * 2, 2) + std::to_string(rotation) + "00" +
             (i % 3 == 0 ? "Made {DAY}.{MON}.{YEAR} {TIME}" : "Best before {BEST}"));
  }
  for (int i = 0; i < 10; ++i)
    f += cmd("L" + num(20 + i * 40, 4) + num(1500 + i * 30, 4) + num(400, 4) + num(i % 2 ? 3 : 200, 4) +
             num(3, 4) + num(i % 3 == 0 ? 1 : 0, 4));
  f += cmd("V" + std::string("LOGO      ") + "006400640" + num(static_cast<long>(graphic.size()) - 1, 6)) +
       graphic;
  f += cmd("W" + std::string("LOGO      ") + num(900, 4) + num(1800, 4) + "12");
  f += cmd("K");
  return f;
}

void BM_PreviewReferenceFormat(benchmark::State &state) {
  ziva::preview::PreviewPipeline pipeline;
  const std::string format = referenceFormat();
  const std::string picture =
      (std::filesystem::temp_directory_path() / ("ziva_bench_preview_" + std::to_string(getpid()) + ".bmp"))
          .string();
  for (auto _ : state) {
    auto r = pipeline.runBytes(format, picture, true);
    if (r.code != ziva::preview::kPreviewOk) state.SkipWithError("preview failed");
    benchmark::DoNotOptimize(r);
  }
  std::filesystem::remove(picture);
}
BENCHMARK(BM_PreviewReferenceFormat)->UseRealTime()->Unit(benchmark::kMillisecond);

// The format language page's example file, read from disk each time, with reset.
void BM_PreviewExampleFormat(benchmark::State &state) {
  ziva::preview::PreviewPipeline pipeline;
  const std::string example = ZIVA_SOURCE_DIR "/docs/example-format.txt";
  const std::string picture =
      (std::filesystem::temp_directory_path() / ("ziva_bench_example_" + std::to_string(getpid()) + ".bmp"))
          .string();
  for (auto _ : state) {
    auto r = pipeline.run(example, picture, true);
    if (r.code != ziva::preview::kPreviewOk) state.SkipWithError("preview failed");
    benchmark::DoNotOptimize(r);
  }
  std::filesystem::remove(picture);
}
BENCHMARK(BM_PreviewExampleFormat)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
