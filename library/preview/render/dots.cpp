#include "preview/render/dots.h"

#include <cstring>

namespace ziva::preview {

void turnedSize(const Dots &src, int rotation, int scale, int &w, int &h) {
  const bool quarter = (rotation & 1) != 0;
  w = (quarter ? src.height : src.width) * scale;
  h = (quarter ? src.width : src.height) * scale;
}

void placeDots(Canvas &canvas, const Dots &src, int x, int y, int rotation, int scale) {
  placePiece(canvas, src, 0, 0, src.width, src.height, x, y, rotation, scale);
}

void placePiece(Canvas &canvas, const Dots &src, int pieceX, int pieceY, int boxWidth, int boxHeight, int x, int y,
                int rotation, int scale) {
  rotation &= 3;
  if (scale < 1) scale = 1;
  // Box dot (u, v) lands at (dx0 + ax*u + bx*v, dy0 + ay*u + by*v) before
  // scaling; piece dot (sx, sy) is box dot (pieceX + sx, pieceY + sy).
  long dx0 = 0, ax = 1, bx = 0, dy0 = 0, ay = 0, by = 1;
  switch (rotation) {
    case 1: dx0 = boxHeight - 1; ax = 0; bx = -1; dy0 = 0; ay = 1; by = 0; break;
    case 2: dx0 = boxWidth - 1; ax = -1; bx = 0; dy0 = boxHeight - 1; ay = 0; by = -1; break;
    case 3: dx0 = 0; ax = 0; bx = 1; dy0 = boxWidth - 1; ay = -1; by = 0; break;
    default: break;
  }
  dx0 += ax * pieceX + bx * pieceY;
  dy0 += ay * pieceX + by * pieceY;
  const long cw = canvas.width(), ch = canvas.height();
  for (int sy = 0; sy < src.height; ++sy) {
    const uint8_t *row = src.dot.data() + static_cast<std::size_t>(sy) * src.width;
    const uint8_t *end = row + src.width;
    for (const uint8_t *p = row; p < end; ++p) {
      // Text and graphics are mostly white: skip to the next printed dot.
      p = static_cast<const uint8_t *>(std::memchr(p, 1, static_cast<std::size_t>(end - p)));
      if (!p) break;
      const int sx = static_cast<int>(p - row);
      const long px = x + (dx0 + ax * sx + bx * sy) * scale;
      const long py = y + (dy0 + ay * sx + by * sy) * scale;
      if (scale == 1) {
        if (px >= 0 && py >= 0 && px < cw && py < ch) canvas.setDotInside(static_cast<int>(px), static_cast<int>(py));
      } else if (px < cw && py < ch && px + scale > 0 && py + scale > 0) {
        canvas.fillRect(static_cast<int>(px), static_cast<int>(py), scale, scale);
      }
    }
  }
}

}  // namespace ziva::preview
