/*
 * Checks that the preview drawing code puts the expected dots on a Canvas for line boxes, placed
 * graphics and rendered text. region reads a canvas window back as rows of '#' and '.', and inkOf
 * finds the bounding box of all set dots, so tests can state results as small pictures or as
 * extents. Graphics go through parseGraphic into Dots and then placeDots, which turns them by
 * quarter turns and scales them; one test compares this with a dot-by-dot reference at offsets on
 * and past every canvas edge. Text tests render with the built-in font through a TextRenderer and
 * check proportions, rotation, clipping and glyph-cache results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/pipeline/builtin_font.h"
#include "preview/render/dots.h"
#include "preview/render/graphic.h"
#include "preview/render/line_box.h"
#include "preview/render/text.h"
#include "preview_helpers.h"

namespace ziva::preview {
namespace {

// The canvas region as rows of '#' and '.'.
std::vector<std::string> region(const Canvas &c, int x, int y, int w, int h) {
  // Rows run from top to bottom, and each string runs from left to right, so rows[r][c] is the dot
  // at (x + c, y + r).
  std::vector<std::string> rows;
  for (int r = y; r < y + h; ++r) {
    std::string s;
    for (int col = x; col < x + w; ++col) s.push_back(c.dot(col, r) ? '#' : '.');
    rows.push_back(s);
  }
  return rows;
}

struct Ink {
  // The extremes start past any real coordinate so the first set dot replaces all four; on a blank
  // canvas they stay as they are and width() comes out as -1 - (1 << 30) + 1, a negative value.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Ink inkOf(const Canvas &c) {
  Ink ink;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.dot(x, y)) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

// Each row draws one box on a fresh canvas and compares the 6x5 window at the origin; t is the
// line thickness and a nonzero fill paints the inside. In the clipped case the box spans -3..1 on
// both axes, so only its right column 1 and bottom row 1 reach the canvas, giving ".#" above "##".
TEST(LineBox, ExactDots) {
  struct Row {
    const char *what;
    int x, y, w, h, t, fill;
    std::vector<std::string> expected;  // region (0,0) 6x5
  };
  const std::vector<Row> rows = {
      {"frame", 0, 0, 5, 4, 1, 0, {"#####.", "#...#.", "#...#.", "#####.", "......"}},
      {"filled", 1, 1, 3, 2, 1, 1, {"......", ".###..", ".###..", "......", "......"}},
      {"horizontal line", 0, 2, 6, 1, 1, 0, {"......", "......", "######", "......", "......"}},
      {"thick frame becomes solid", 0, 0, 4, 4, 2, 0, {"####..", "####..", "####..", "####..", "......"}},
      {"negative sizes extend up and left",
       3,
       3,
       -2,
       -2,
       1,
       1,
       {"......", ".##...", ".##...", "......", "......"}},
      {"zero thickness draws one dot", 0, 0, 4, 3, 0, 0, {"####..", "#..#..", "####..", "......", "......"}},
      {"off the canvas is clipped", -3, -3, 5, 5, 1, 0, {".#....", "##....", "......", "......", "......"}},
  };
  for (const Row &r : rows) {
    Canvas c;
    drawLineBox(c, r.x, r.y, r.w, r.h, r.t, r.fill);
    EXPECT_EQ(region(c, 0, 0, 6, 5), r.expected) << r.what;
  }
  // A box far larger than the canvas, starting near its far corner, must be clipped rather than
  // dropped; (1279, 1999) is the last dot the other tests treat as on the canvas.
  Canvas far;
  drawLineBox(far, 1270, 1990, 9999, 9999, 1, 1);
  EXPECT_TRUE(far.dot(1279, 1999));
}

// The table shows a 3x2 picture, but parseGraphic yields a raster 32 dots wide, as the row
// comments say; only the two dots at (0,0) and (1,0) are set. At rotation 1, dx = height-1-y = 1
// and dy = x, which puts them at (1,0) and (1,1), the ".#" column. At scale 2, each dot becomes a
// 2x2 square, which fills columns 0..3 of rows 0..1.
TEST(Graphic, RasterPlacedInEachQuarterTurn) {
  const std::vector<std::string> art = {"##.", "..."};
  // The raster bytes follow a single ESC byte, with no header line before it.
  auto dots = parseGraphic("\x1b" + testing::raster(art));
  ASSERT_TRUE(dots);
  EXPECT_EQ(dots->height, 2);
  struct Row {
    int rotation, scale;
    std::vector<std::string> expected;  // region (10,10) 4x4
  };
  const std::vector<Row> rows = {
      {0, 1, {"##..", "....", "....", "...."}},
      {1, 1, {".#..", ".#..", "....", "...."}},  // 32 wide raster: turned box is 2 wide
      {2, 1, {"....", "....", "....", "...."}},  // ink ends up at the far end of the 32-dot row
      {0, 2, {"####", "####", "....", "...."}},
  };
  for (const Row &r : rows) {
    Canvas c;
    placeDots(c, *dots, 10, 10, r.rotation, r.scale);
    EXPECT_EQ(region(c, 10, 10, 4, 4), r.expected) << r.rotation << " x" << r.scale;
  }
  Canvas c;
  placeDots(c, *dots, 10, 10, 2, 1);
  // Rotation 2 mirrors both axes within the 32 x 2 box.
  EXPECT_TRUE(c.dot(10 + 31, 11));
  // At rotation 2, dx = 31 - x and dy = 1 - y, so source dots (0,0) and (1,0) land at columns 31
  // and 30 of row 1.
  EXPECT_TRUE(c.dot(10 + 30, 11));
}

// Every rotation and scale is placed at offsets below zero, across the right and bottom edges, and
// well inside. The whole canvas must equal one built by filling a scale x scale square for each
// source dot at its turned position.
TEST(Graphic, PlacementAtTheEdgesMatchesDotByDotPlacement) {
  Dots src(7, 5);
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) src.at(x, y) = ((x * 3 + y * 5) % 4 == 0) ? 1 : 0;
  const int offsets[][2] = {{-20, -12}, {-3, 5},    {1275, 1990}, {1279, 1999},
                            {-6, 1996}, {600, 700}, {1272, -4}};
  for (int rotation = 0; rotation < 4; ++rotation)
    for (int scale = 1; scale <= 3; ++scale)
      for (const auto &o : offsets) {
        Canvas placed, reference;
        placeDots(placed, src, o[0], o[1], rotation, scale);
        int w = 0, h = 0;
        turnedSize(src, rotation, 1, w, h);
        for (int y = 0; y < src.height; ++y)
          for (int x = 0; x < src.width; ++x) {
            if (!src.at(x, y)) continue;
            int dx = x, dy = y;
            // A quarter turn sends source column x to row x and source row y to column height-1-y;
            // rotation 3 is the opposite turn.
            if (rotation == 1) {
              dx = src.height - 1 - y;
              dy = x;
            }
            if (rotation == 2) {
              dx = src.width - 1 - x;
              dy = src.height - 1 - y;
            }
            if (rotation == 3) {
              dx = y;
              dy = src.width - 1 - x;
            }
            reference.fillRect(o[0] + dx * scale, o[1] + dy * scale, scale, scale);
          }
        // words() compares the canvas's full storage, so stray dots anywhere, including any
        // wrapped in from outside the edges, also fail the test.
        EXPECT_EQ(placed.words(), reference.words())
            << rotation << " x" << scale << " at " << o[0] << "," << o[1];
      }
}

TEST(Graphic, HeaderAndBadRasters) {
  // A text header line ended by CR LF may come before the ESC and raster; the dots are read as if
  // it were absent.
  auto withHeader = parseGraphic("000300010000006\r\n\x1b" + testing::raster({"#.#"}));
  ASSERT_TRUE(withHeader);
  EXPECT_EQ(withHeader->at(0, 0), 1);
  EXPECT_EQ(withHeader->at(1, 0), 0);
  EXPECT_EQ(withHeader->at(2, 0), 1);
  EXPECT_FALSE(parseGraphic(""));
  EXPECT_FALSE(parseGraphic(std::string("\x1b\x00\x08\x01", 4)));  // row shorter than its count
  auto cut = parseGraphic("\x1b" + testing::raster({"#", "#"}) + std::string("\x00\x04\xff", 3));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->height, 2);  // the incomplete third row is left out
}

// The render arguments are taken as font name, face bytes, size, width and text, and 0 means
// success. The three renders double the width, then both size and width, to show which argument
// drives which extent.
TEST(Text, SizeScaleAndRotationOfTheInk) {
  TextRenderer text;
  std::string_view face = builtinFont();
  Dots upright;
  ASSERT_EQ(text.render("ZELCON", face, 24, 24, "HHHH", upright), 0);
  Dots wide;
  ASSERT_EQ(text.render("ZELCON", face, 24, 48, "HHHH", wide), 0);
  Dots big;
  ASSERT_EQ(text.render("ZELCON", face, 48, 48, "HHHH", big), 0);
  // Width follows the width scale, height follows the size.
  EXPECT_NEAR(static_cast<double>(wide.width) / upright.width, 2.0, 0.1);
  EXPECT_NEAR(static_cast<double>(big.height) / upright.height, 2.0, 0.1);
  EXPECT_NEAR(static_cast<double>(big.width) / upright.width, 2.0, 0.1);

  struct Row {
    int rotation;
    bool tall;  // ink taller than wide
  };
  // Rotations 1 and 3 turn the wide "HHHH" ink on end, so it becomes taller than it is wide.
  for (const Row r : {Row{0, false}, Row{1, true}, Row{2, false}, Row{3, true}}) {
    Canvas c;
    placeDots(c, upright, 200, 300, r.rotation);
    Ink ink = inkOf(c);
    int w = 0, h = 0;
    turnedSize(upright, r.rotation, 1, w, h);
    EXPECT_EQ(ink.height() > ink.width(), r.tall) << r.rotation;
    // Wherever it is turned, the ink must stay inside the box of width w and height h that
    // turnedSize reports at the placement point (200, 300).
    EXPECT_GE(ink.left, 200);
    EXPECT_GE(ink.top, 300);
    EXPECT_LT(ink.right, 200 + w);
    EXPECT_LT(ink.bottom, 300 + h);
  }
  // Text running off the canvas is clipped: what stays on it is the same
  // text's part there, as placed well inside.
  struct Edge {
    int rotation;
    bool bottomRight;  // else the top left
  };
  for (const Edge e : {Edge{0, true}, Edge{1, true}, Edge{2, false}, Edge{3, false}}) {
    int w = 0, h = 0;
    turnedSize(big, e.rotation, 1, w, h);
    // Half of the text lies off the canvas.
    const int x = e.bottomRight ? 1280 - w / 2 : -w / 2, y = e.bottomRight ? 2000 - h / 2 : -h / 2;
    Canvas inside, edge;
    placeDots(inside, big, 300, 300, e.rotation);
    placeDots(edge, big, x, y, e.rotation);
    int ink = 0, wrong = 0;
    for (int row = 0; row < edge.height(); ++row)
      for (int col = 0; col < edge.width(); ++col) {
        ink += edge.dot(col, row);
        // The dot at (col, row) on the edge canvas must match the dot at the same place relative
        // to the text on the inside canvas, shifted by (300 - x, 300 - y).
        wrong += edge.dot(col, row) != inside.dot(col - x + 300, row - y + 300);
      }
    // Requiring some ink keeps the zero-mismatch check from passing on a canvas where nothing was
    // drawn.
    EXPECT_GT(ink, 0) << e.rotation;
    EXPECT_EQ(wrong, 0) << e.rotation;
  }
}

TEST(Text, RepeatedTextRendersTheSame) {
  // The second rendering comes from the glyph cache; a new size does not.
  TextRenderer text;
  struct Row {
    int height, width;
  };
  // The last row repeats the first size after two other sizes, so its glyphs come from entries
  // cached at the start of the loop.
  for (const Row r : {Row{20, 20}, Row{20, 30}, Row{31, 20}, Row{20, 20}}) {
    Dots first, again;
    ASSERT_EQ(text.render("ZELCON", builtinFont(), r.height, r.width, "Ab 12.", first), 0);
    ASSERT_EQ(text.render("ZELCON", builtinFont(), r.height, r.width, "Ab 12.", again), 0);
    EXPECT_EQ(first.width, again.width);
    EXPECT_EQ(first.dot, again.dot);
    // A new renderer starts with an empty cache, so its output is the reference for what an
    // uncached render gives.
    TextRenderer fresh;
    Dots reference;
    ASSERT_EQ(fresh.render("ZELCON", builtinFont(), r.height, r.width, "Ab 12.", reference), 0);
    EXPECT_EQ(again.dot, reference.dot);
  }
}

TEST(Text, UnreadableFontIsAnError) {
  TextRenderer text;
  Dots out;
  // Face bytes that cannot be read, an empty face and a size of 0 each give their own error code.
  EXPECT_EQ(text.render("BAD", "not a font", 12, 12, "x", out), kFontUnreadable);
  EXPECT_EQ(text.render("NONE", "", 12, 12, "x", out), kFontNotFound);
  EXPECT_EQ(text.render("ZELCON", builtinFont(), 0, 12, "x", out), kFontSizeRefused);
}

}  // namespace
}  // namespace ziva::preview
