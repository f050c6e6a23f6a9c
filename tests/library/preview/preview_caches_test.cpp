// What a preview keeps for the next one only saves work: with and without
// it, every picture, area, result and report is the same, byte for byte, for
// the example formats, the saved fuzzing inputs and generated labels, each
// run in a sequence with and without reset so that what one label left
// behind meets the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "preview/pipeline/preview_pipeline.h"
#include "preview_helpers.h"
#include "support/temp_folder.h"

namespace ziva::preview {
namespace {

using testing::cmd;
using testing::lineBox;
using testing::num;
using testing::textField;

std::string readFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A label of random fields, some of them running off the canvas.
std::string generatedLabel(std::mt19937 &rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::string f = cmd("FGEN" + std::to_string(pick(0, 99)));
  f += cmd("EDAY 510") + cmd("ELOT 4000" + std::to_string(pick(1, 9)) + ",1");
  const int fields = pick(0, 12);
  for (int i = 0; i < fields; ++i) {
    const int x = pick(0, 1400), y = pick(0, 2100);
    switch (pick(0, 6)) {
      case 0:
        f += cmd(textField("ANY", x, y, pick(4, 40), pick(0, 3), "LOT {LOT} {DAY} " + std::to_string(i),
                           pick(0, 1)));
        break;
      case 1:
        f += cmd(
            "Y" + std::to_string(pick(0, 2)) + std::to_string(pick(0, 1)) +
            textField("ANY", x, y, pick(4, 30), pick(0, 3), "Net " + std::to_string(pick(1, 999))).substr(1));
        break;
      case 2: f += cmd(lineBox(x, y, pick(1, 900), pick(1, 600), pick(0, 12), pick(0, 1))); break;
      case 3:
        f += cmd("B02" + num(x, 4) + num(y, 4) + num(pick(10, 200), 4) + std::to_string(pick(0, 3)) +
                 std::to_string(pick(1, 4)) + "0" + std::to_string(pick(0, 1)) + "00LOT" +
                 std::to_string(pick(0, 99999)));
        break;
      case 4:
        f += cmd("B01" + num(x, 4) + num(y, 4) + num(pick(10, 200), 4) + std::to_string(pick(0, 3)) +
                 std::to_string(pick(1, 3)) + "0" + std::to_string(pick(0, 1)) + "00400638133393");
        break;
      case 5:
        f += cmd("B20" + num(x, 4) + num(y, 4) + "0000" + std::to_string(pick(0, 3)) + "00" +
                 num(pick(1, 9), 2) + "000000DATA" + std::to_string(pick(0, 99999)));
        break;
      default: {
        std::vector<std::string> rows;
        const int w = pick(1, 40), h = pick(1, 40);
        for (int r = 0; r < h; ++r) {
          std::string row(static_cast<std::size_t>(w), '.');
          for (char &c : row) c = pick(0, 2) ? '#' : '.';
          rows.push_back(row);
        }
        const std::string block = "\x1b" + testing::raster(rows);
        const std::string stride = num(static_cast<long>((w + 31) / 32 * 4 * 8), 4);
        f += cmd("VG" + std::to_string(i) + std::string(8 - std::to_string(i).size(), ' ') + stride +
                 num(h, 4) + "0" + num(static_cast<long>(block.size()) - 1, 6)) +
             block;
        f += cmd("WG" + std::to_string(i) + std::string(8 - std::to_string(i).size(), ' ') + num(x, 4) +
                 num(y, 4) + std::to_string(pick(0, 3)) + std::to_string(pick(1, 4)));
      }
    }
  }
  return f + cmd("K");
}

TEST(PreviewCaches, PicturesMatchWithAndWithout) {
  std::vector<std::string> formats{
      readFile(std::string(ZIVA_TEST_DATA_DIR) + "/../../docs/example-format.txt")};
  std::vector<std::filesystem::path> saved;
  for (const auto &entry :
       std::filesystem::directory_iterator(std::string(ZIVA_TEST_DATA_DIR) + "/../../fuzz/corpus/preview"))
    saved.push_back(entry.path());
  std::sort(saved.begin(), saved.end());
  // Every seventh saved input: a spread of odd formats at a test's cost.
  for (std::size_t i = 0; i < saved.size(); i += 7) formats.push_back(readFile(saved[i]));
  std::mt19937 rng(20261213);
  for (int i = 0; i < 300; ++i) formats.push_back(generatedLabel(rng));

  testsupport::TempFolder folder;
  const std::string withPath = (folder / "with.bmp").string(),
                    withoutPath = (folder / "without.bmp").string();
  PreviewPipeline with, without;
  without.setCaches(false);
  int pictures = 0;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // Mostly with reset, now and then on top of what the last one left.
    const bool reset = i % 5 != 4;
    const PreviewResult a = with.runBytes(formats[i], withPath, reset);
    const PreviewResult b = without.runBytes(formats[i], withoutPath, reset);
    ASSERT_EQ(a.code, b.code) << "format " << i;
    ASSERT_EQ(a.area.left, b.area.left) << "format " << i;
    ASSERT_EQ(a.area.right, b.area.right) << "format " << i;
    ASSERT_EQ(a.area.top, b.area.top) << "format " << i;
    ASSERT_EQ(a.area.bottom, b.area.bottom) << "format " << i;
    ASSERT_EQ(with.report().text(), without.report().text()) << "format " << i;
    ASSERT_EQ(std::filesystem::exists(withPath), std::filesystem::exists(withoutPath)) << "format " << i;
    if (a.code == kPreviewOk) {
      ASSERT_EQ(readFile(withPath), readFile(withoutPath)) << "format " << i;
      ++pictures;
    }
  }
  // The comparison is worth something only if most of them drew.
  EXPECT_GT(pictures, 250);
}

}  // namespace
}  // namespace ziva::preview
