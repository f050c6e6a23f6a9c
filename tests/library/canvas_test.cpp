#include "preview/render/canvas.h"

#include <gtest/gtest.h>

using ziva::preview::Canvas;

TEST(Canvas, BitLayoutAndClipping) {
  Canvas c;
  EXPECT_EQ(c.wordsPerRow(), 80);
  c.setDot(0, 0);
  c.setDot(17, 1);
  c.setDot(-1, 0);
  c.setDot(1280, 0);
  c.setDot(0, 2000);
  EXPECT_EQ(c.word(0, 0), 0x8000);
  EXPECT_EQ(c.word(1, 1), 0x4000);
  c.clear();
  c.fillRect(14, 3, 20, 2);  // crosses three words
  EXPECT_EQ(c.word(3, 0), 0x0003);
  EXPECT_EQ(c.word(3, 1), 0xFFFF);
  EXPECT_EQ(c.word(4, 2), 0xC000);
  EXPECT_EQ(c.word(5, 1), 0);
  c.clear();
  c.fillRect(1270, 1995, 100, 100);  // clipped at the far corner
  EXPECT_TRUE(c.dot(1279, 1999));
  EXPECT_EQ(c.word(1999, 79), 0x03FF);
  c.fillRect(-5, -5, 6, 6);
  EXPECT_TRUE(c.dot(0, 0));
  EXPECT_FALSE(c.dot(1, 1));
}

// A row is empty only without any dot, wherever the dot lies, and on
// canvases one word wide or of no width at all.
TEST(Canvas, RowEmptyFindsADotAnywhere) {
  for (int width : {0, 1, 16, 17, 1280}) {
    Canvas c(width, 3);
    for (int x = 0; x < width; ++x) {
      c.clear();
      EXPECT_TRUE(c.rowEmpty(1)) << width << " " << x;
      c.setDot(x, 1);
      EXPECT_FALSE(c.rowEmpty(1)) << width << " " << x;
      EXPECT_TRUE(c.rowEmpty(0) && c.rowEmpty(2)) << width << " " << x;
    }
    c.clear();
    c.fillRect(0, 1, width, 1);
    EXPECT_EQ(c.rowEmpty(1), width == 0) << width;
  }
}
