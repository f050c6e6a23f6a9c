#include "preview/render/dots.h"

#include <algorithm>

namespace ziva::preview {

void turnedSize(const Dots &src, int rotation, int scale, int &w, int &h) {
  const bool quarter = (rotation & 1) != 0;
  w = (quarter ? src.height : src.width) * scale;
  h = (quarter ? src.width : src.height) * scale;
}

void placeDots(Canvas &canvas, const Dots &src, int x, int y, int rotation, int scale) {
  placePiece(canvas, src, 0, 0, src.width, src.height, x, y, rotation, scale);
}

void placePiece(Canvas &canvas, const Dots &src, int pieceX, int pieceY, int boxWidth, int boxHeight, int x,
                int y, int rotation, int scale) {
  rotation &= 3;
  if (scale < 1) scale = 1;
  // Box dot (u, v) lands at (dx0 + ax*u + bx*v, dy0 + ay*u + by*v) before
  // scaling; piece dot (sx, sy) is box dot (pieceX + sx, pieceY + sy).
  long dx0 = 0, ax = 1, bx = 0, dy0 = 0, ay = 0, by = 1;
  switch (rotation) {
    case 1:
      dx0 = boxHeight - 1;
      ax = 0;
      bx = -1;
      dy0 = 0;
      ay = 1;
      by = 0;
      break;
    case 2:
      dx0 = boxWidth - 1;
      ax = -1;
      bx = 0;
      dy0 = boxHeight - 1;
      ay = 0;
      by = -1;
      break;
    case 3:
      dx0 = 0;
      ax = 0;
      bx = 1;
      dy0 = boxWidth - 1;
      ay = -1;
      by = 0;
      break;
    default: break;
  }
  dx0 += ax * pieceX + bx * pieceY;
  dy0 += ay * pieceX + by * pieceY;
  const long cw = canvas.width(), ch = canvas.height();
  // Corners of the turned piece decide whether any dot needs clipping.
  long minX = x + std::min({dx0, dx0 + ax * (src.width - 1), dx0 + bx * (src.height - 1),
                            dx0 + ax * (src.width - 1) + bx * (src.height - 1)}) *
                      scale;
  long maxX = x + (std::max({dx0, dx0 + ax * (src.width - 1), dx0 + bx * (src.height - 1),
                             dx0 + ax * (src.width - 1) + bx * (src.height - 1)}) +
                   1) *
                      scale;
  long minY = y + std::min({dy0, dy0 + ay * (src.width - 1), dy0 + by * (src.height - 1),
                            dy0 + ay * (src.width - 1) + by * (src.height - 1)}) *
                      scale;
  long maxY = y + (std::max({dy0, dy0 + ay * (src.width - 1), dy0 + by * (src.height - 1),
                             dy0 + ay * (src.width - 1) + by * (src.height - 1)}) +
                   1) *
                      scale;
  if (maxX <= 0 || maxY <= 0 || minX >= cw || minY >= ch) return;
  const bool inside = minX >= 0 && minY >= 0 && maxX <= cw && maxY <= ch;
  for (int sy = 0; sy < src.height; ++sy) {
    // Along a source row one destination coordinate stays fixed and the other
    // moves by one scaled dot per source dot: visit only what lands on the canvas.
    const long fixed = (rotation & 1) ? x + (dx0 + bx * sy) * scale : y + (dy0 + by * sy) * scale;
    const long fixedLimit = (rotation & 1) ? cw : ch;
    if (fixed + scale <= 0 || fixed >= fixedLimit) continue;
    const long start = (rotation & 1) ? y + (dy0 + by * sy) * scale : x + (dx0 + bx * sy) * scale;
    const long step = ((rotation & 1) ? ay : ax) * scale;
    const long limit = (rotation & 1) ? ch : cw;
    long first = 0, last = src.width - 1;
    if (step > 0) {
      first = std::max(first, (-scale - start) / step + 1);
      last = std::min(last, (limit - 1 - start) / step);
    } else {
      first = std::max(first, (start - (limit - 1) + (-step) - 1) / (-step));
      last = std::min(last, (start + scale - 1) / (-step));
    }
    const uint8_t *row = src.dot.data() + static_cast<std::size_t>(sy) * src.width;
    for (long sx = first; sx <= last; ++sx) {
      if (!row[sx]) continue;
      // A run of printed dots becomes one rectangle along the run's direction.
      long end = sx;
      while (end < last && row[end + 1]) ++end;
      const long count = end - sx + 1;
      const long px = x + (dx0 + ax * sx + bx * sy) * scale;
      const long py = y + (dy0 + ay * sx + by * sy) * scale;
      if (count == 1 && scale == 1) {
        if (inside || (px >= 0 && py >= 0 && px < cw && py < ch))
          canvas.setDotInside(static_cast<int>(px), static_cast<int>(py));
      } else if (rotation & 1) {
        const long top = ay > 0 ? py : py - (count - 1) * scale;
        canvas.fillRect(static_cast<int>(px), static_cast<int>(top), scale, static_cast<int>(count * scale));
      } else {
        const long left = ax > 0 ? px : px - (count - 1) * scale;
        canvas.fillRect(static_cast<int>(left), static_cast<int>(py), static_cast<int>(count * scale), scale);
      }
      sx = end;
    }
  }
}

}  // namespace ziva::preview
