#include "preview/render/picture_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace ziva::preview {
namespace {

std::vector<uint8_t> readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t> &b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t le16(const std::vector<uint8_t> &b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// A file in a folder of this process alone (each test runs in its own), removed at exit.
std::string tempPath(const char *name) {
  static testsupport::TempFolder folder;
  return (folder / name).string();
}

TEST(UsedArea, WordColumnsAndDotRows) {
  struct Row {
    int x, y, w, h;
    UsedArea expected;
  };
  const Row rows[] = {
      {0, 0, 1, 1, {0, 0, 0, 0}},
      {15, 7, 2, 1, {0, 1, 7, 7}},
      {1279, 1999, 1, 1, {79, 79, 1999, 1999}},
      {32, 100, 40, 50, {2, 4, 100, 149}},
  };
  for (const Row &r : rows) {
    Canvas c;
    c.fillRect(r.x, r.y, r.w, r.h);
    UsedArea a = findUsedArea(c);
    EXPECT_EQ(a.left, r.expected.left);
    EXPECT_EQ(a.right, r.expected.right);
    EXPECT_EQ(a.top, r.expected.top);
    EXPECT_EQ(a.bottom, r.expected.bottom);
  }
  Canvas empty;
  EXPECT_TRUE(findUsedArea(empty).empty());
}

// Dots scattered so that later rows reach further left or right than the
// earlier ones, or not: the area is every word column and row holding one.
TEST(UsedArea, ScatteredDotsWidenTheArea) {
  std::mt19937 random(12345);
  for (int round = 0; round < 50; ++round) {
    Canvas c;
    UsedArea expected{c.wordsPerRow() * 16, 0, c.height(), 0};
    const int dots = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < dots; ++i) {
      const int x = static_cast<int>(random() % 1280), y = static_cast<int>(random() % 2000);
      c.setDot(x, y);
      expected.left = std::min(expected.left, x / 16);
      expected.right = std::max(expected.right, x / 16);
      expected.top = std::min(expected.top, y);
      expected.bottom = std::max(expected.bottom, y);
    }
    const UsedArea a = findUsedArea(c);
    EXPECT_EQ(a.left, expected.left) << round;
    EXPECT_EQ(a.right, expected.right) << round;
    EXPECT_EQ(a.top, expected.top) << round;
    EXPECT_EQ(a.bottom, expected.bottom) << round;
  }
}

TEST(PictureWriter, HeadersPaddingInversionAndRowOrder) {
  struct Row {
    int words;   // used word columns
    int stride;  // expected bytes per row
  };
  for (const Row r : {Row{1, 4}, Row{2, 4}, Row{3, 8}, Row{80, 160}}) {
    Canvas c;
    // A dot at the top-left of the area and a full bottom row.
    c.setDot(0, 10);
    c.fillRect(0, 12, r.words * 16, 1);
    UsedArea a = findUsedArea(c);
    std::string path = tempPath("ziva_writer_test.bmp");
    ASSERT_EQ(writePicture(c, a, path), kPreviewOk);
    auto b = readFile(path);
    const int height = 3;
    ASSERT_EQ(b.size(), static_cast<std::size_t>(62 + r.stride * height));
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), static_cast<uint32_t>(62 + r.stride * height));
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 62u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), static_cast<uint32_t>(r.stride * 8));
    EXPECT_EQ(le32(b, 22), static_cast<uint32_t>(height));
    EXPECT_EQ(le16(b, 26), 1);
    EXPECT_EQ(le16(b, 28), 1);
    EXPECT_EQ(le32(b, 30), 0u);
    EXPECT_EQ(le32(b, 34), 0u);
    EXPECT_EQ(le32(b, 46), 2u);
    EXPECT_EQ(le32(b, 50), 2u);
    const std::vector<uint8_t> palette = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 62), palette);
    // First stored row is the bottom one: all black over the used words, white padding.
    for (int i = 0; i < r.stride; ++i) EXPECT_EQ(b[62 + i], i < r.words * 2 ? 0x00 : 0xFF) << i;
    // Middle row is white.
    for (int i = 0; i < r.stride; ++i) EXPECT_EQ(b[62 + r.stride + i], 0xFF);
    // Last stored row is the top one: only its first dot black.
    EXPECT_EQ(b[62 + 2 * r.stride], 0x7F);
    std::filesystem::remove(path);
  }
}

TEST(PictureWriter, EmptyAreaDeletesAnOlderPicture) {
  std::string path = tempPath("ziva_writer_old.bmp");
  std::ofstream(path) << "old picture";
  Canvas c;
  EXPECT_EQ(writePicture(c, findUsedArea(c), path), kPreviewNothingPrinted);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PictureWriter, UncreatableFileIsAnError) {
  Canvas c;
  c.setDot(3, 3);
  EXPECT_EQ(writePicture(c, findUsedArea(c), "/nonexistent-folder/x.bmp"), kPreviewCannotCreate);
}

}  // namespace
}  // namespace ziva::preview
