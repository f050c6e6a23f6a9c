// Converting a 4800 x 6000 two-colour bitmap (a 3.6 MB file) into a graphic
// command file, beside copying the same file: the conversion should take at
// most three times as long as the copy.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/last_error.h"
#include "graphics/bmp_convert.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 4800;
constexpr std::uint32_t kHeight = 6000;

void put32(std::vector<char> &b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Files {
  Files() {
    std::string tmpl = (fs::temp_directory_path() / "ziva-bench-XXXXXX").string();
    folder = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::temp_directory_path();
    source = folder / "big.bmp";
    const std::uint32_t stride = (kWidth + 31) / 32 * 4;
    std::vector<char> b(62 + std::size_t{stride} * kHeight);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, 62);
    put32(b, 14, 40);
    put32(b, 18, kWidth);
    put32(b, 22, kHeight);
    b[26] = 1;
    b[28] = 1;
    b[58] = b[59] = b[60] = static_cast<char>(0xFF);
    std::uint32_t x = 12345;  // a busy picture, not runs of one colour
    for (std::size_t i = 62; i < b.size(); ++i) {
      x = x * 1103515245u + 12345u;
      b[i] = static_cast<char>(x >> 24);
    }
    std::ofstream(source, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
    size = b.size();
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder, source;
  std::size_t size = 0;
};

Files &files() {
  static Files f;
  return f;
}

// Every run writes a new file: overwriting the last run's output would make
// the file system wait for that output to reach the disk first.
void removeUntimed(benchmark::State &state, const fs::path &file) {
  state.PauseTiming();
  std::error_code ec;
  fs::remove(file, ec);
  state.ResumeTiming();
}

void BM_ConvertBitmap(benchmark::State &state) {
  const std::string destination = (files().folder / "big.bin").string();
  for (auto _ : state) {
    removeUntimed(state, destination);
    const auto code = ziva::graphics::convertFile(files().source.string(), destination,
                                                  ziva::graphics::PrinterGeneration::New);
    if (code != ziva::kNoError) state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().size));
}

void BM_CopyFile(benchmark::State &state) {
  const fs::path destination = files().folder / "copy.bmp";
  for (auto _ : state) {
    removeUntimed(state, destination);
    fs::copy_file(files().source, destination);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().size));
}

// The copy a program does itself: read and write blocks through user memory.
void BM_CopyFileByBlocks(benchmark::State &state) {
  const std::string destination = (files().folder / "copy.bmp").string();
  std::vector<char> block(64 * 1024);
  for (auto _ : state) {
    removeUntimed(state, destination);
    std::FILE *in = std::fopen(files().source.c_str(), "rb");
    std::FILE *out = std::fopen(destination.c_str(), "wb");
    if (!in || !out) state.SkipWithError("open failed");
    std::size_t n;
    while (in && out && (n = std::fread(block.data(), 1, block.size(), in)) > 0)
      std::fwrite(block.data(), 1, n, out);
    if (in) std::fclose(in);
    if (out) std::fclose(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().size));
}

BENCHMARK(BM_ConvertBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFileByBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
