// Previews side by side with their yardstick: a realistic label (texts in
// the built-in face with date and counter elements, a second-mode text,
// boxes, Code 128, EAN-13 with its digits, Data Matrix, a graphic) previewed
// with reset, against writing the same picture's bytes to the same path;
// and formats of many global elements, whose time must grow with their
// length only. Wall time throughout.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "paired.h"
#include "preview/pipeline/preview_pipeline.h"

namespace {

std::string cmd(const std::string &body) {
  return "\x1b"
         "0" +
         body + "\r\n";
}

std::string graphicBlock() {
  // 64 x 64: a frame with a diagonal; rows of a 16-bit count and 8 bytes.
  std::string raster;
  for (int y = 0; y < 64; ++y) {
    raster += std::string("\x00\x08", 2);
    std::string row(8, '\0');
    for (int x = 0; x < 64; ++x)
      if (x == 0 || y == 0 || x == 63 || y == 63 || x == y)
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    raster += row;
  }
  return "\x1b" + raster;
}

std::string realisticLabel() {
  const std::string graphic = graphicBlock();
  char size[8];
  std::snprintf(size, sizeof size, "%06zu", graphic.size() - 1);
  std::string f = cmd("FLABEL");
  f += cmd("EDAY 510");
  f += cmd("EMON 710");
  f += cmd("EYEAR 630");
  f += cmd("EBDAY 5130");
  f += cmd("ELOT 40001,1");
  f += cmd("TARIAL     0040004014000PACKED {DAY}.{MON}.{YEAR}");
  f +=
      cmd("TARIAL     0040011012000\x01"
          "080 BEST BEFORE {BDAY}.{MON}");
  f += cmd("TARIAL     1000003010100LOT {LOT}");
  f += cmd("Y10ARIAL     0640020012000Net 500 g");
  f += cmd("L0020002010500260000300000");
  f += cmd("L0040018009800004000400001");
  f += cmd("B020040030001000210000LOT4711-{LOT}");
  f += cmd("B0106000300010002101004006381333931");
  f += cmd("B2009000300000000050000000001040063813339311715");
  f += cmd("VLOGO      006400640" + std::string(size)) + graphic;
  f += cmd("WLOGO      0900001003");
  f += cmd("K");
  return f;
}

std::string globalElements(int count) {
  std::string f;
  char line[40];
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "GEV%05d 40001,1", i);
    f += cmd(line);
  }
  f += cmd("FGE") + cmd("TARIAL     0040004014000{V00001}") + cmd("K");
  return f;
}

std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// With "--previews N": only N previews of the label, for a profiler.
int main(int argc, char **argv) {
  const std::string picture =
      (std::filesystem::temp_directory_path() / ("ziva_bench_label_" + std::to_string(getpid()) + ".bmp"))
          .string();
  ziva::preview::PreviewPipeline pipeline;
  const std::string label = realisticLabel();
  if (pipeline.runBytes(label, picture, true).code != ziva::preview::kPreviewOk) {
    std::printf("the realistic label did not preview\n");
    return 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--previews") {
    for (int i = std::stoi(argv[2]); i > 0; --i) pipeline.runBytes(label, picture, true);
    std::filesystem::remove(picture);
    return 0;
  }
  const std::string bytes = readAll(picture);
  std::printf("realistic label: %zu format bytes, picture %zu bytes\n", label.size(), bytes.size());

  constexpr int kBatch = 200;
  auto previews = [&](int) {
    const double t = paired::now();
    for (int i = 0; i < kBatch; ++i) pipeline.runBytes(label, picture, true);
    return (paired::now() - t) / kBatch;
  };
  auto writes = [&](int) {
    const double t = paired::now();
    for (int i = 0; i < kBatch; ++i) {
      std::filesystem::remove(picture);
      std::FILE *out = std::fopen(picture.c_str(), "wb");
      if (!out) return 0.0;
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    return (paired::now() - t) / kBatch;
  };
  const paired::Figures f = paired::run(9, previews, writes);
  paired::print("preview of the realistic label vs its picture written", f);
  const paired::Spread per = paired::spread(f.ours);
  std::printf("%-52s %.0f previews/s (median)\n", "", per.median > 0 ? 1 / per.median : 0.0);

  // What the kept work saves: the same previews with and without it.
  ziva::preview::PreviewPipeline uncached;
  uncached.setCaches(false);
  auto uncachedPreviews = [&](int) {
    const double t = paired::now();
    for (int i = 0; i < kBatch; ++i) uncached.runBytes(label, picture, true);
    return (paired::now() - t) / kBatch;
  };
  paired::print("preview with kept work vs without", paired::run(9, previews, uncachedPreviews));

  // Global elements: 1,000 against 20,000; linear time keeps the second at
  // twenty times the first.
  for (int count : {1000, 20000}) {
    const std::string format = globalElements(count);
    const double t = paired::now();
    const int code = pipeline.runBytes(format, picture, true).code;
    std::printf("%-52s %.3f s (result %d)\n", ("format of " + std::to_string(count) + " GE lines").c_str(),
                paired::now() - t, code);
  }
  std::filesystem::remove(picture);
  return 0;
}
