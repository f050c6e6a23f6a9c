#include "preview/render/dots.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ziva::preview {

void turnedSize(const Dots &src, int rotation, int scale, int &w, int &h) {
  const bool quarter = (rotation & 1) != 0;
  w = (quarter ? src.height : src.width) * scale;
  h = (quarter ? src.width : src.height) * scale;
}

void placeDots(Canvas &canvas, const Dots &src, int x, int y, int rotation, int scale) {
  placePiece(canvas, src, 0, 0, src.width, src.height, x, y, rotation, scale);
}

namespace {

// Sets dots [from, from + count) of a packed row (16 dots a word, the
// leftmost in the high bit).
void setDots(uint16_t *row, long from, long count) {
  while (count > 0) {
    const long shift = from % 16;
    const long n = std::min(count, 16 - shift);
    row[from / 16] |= static_cast<uint16_t>((0xFFFFu >> (16 - n)) << (16 - shift - n));
    from += n;
    count -= n;
  }
}

// A piece wholly on the canvas at (left, top): its turned, scaled rows are
// put together packed, a run of dots at a time, then each goes on a word
// at a time, scale times. Source dot (sx, sy) lands on turned row
// dy0 + ay*sx + by*sy and column dx0 + ax*sx + bx*sy.
void placeInside(Canvas &canvas, const Dots &src, long dx0, long ax, long bx, long dy0, long ay, long by,
                 int scale, long left, long top, long width) {
  // Upright or upside down a source row is a turned row, else a column is.
  const bool quarter = ax == 0;
  const int outerCount = quarter ? src.width : src.height;
  const int innerCount = quarter ? src.height : src.width;
  const long rowStep = quarter ? ay : by;
  const long columnStep = quarter ? bx : ax;
  const std::size_t outerStride = quarter ? 1 : static_cast<std::size_t>(src.width);
  const std::size_t innerStride = quarter ? static_cast<std::size_t>(src.width) : 1;
  const long words = (width + 15) / 16;
  std::vector<uint16_t> packed(static_cast<std::size_t>(outerCount * words), 0);
  std::vector<uint8_t> used(static_cast<std::size_t>(outerCount), 0);
  for (int o = 0; o < outerCount; ++o) {
    const uint8_t *line = src.dot.data() + o * outerStride;
    const long row = dy0 + rowStep * o;
    uint16_t *out = packed.data() + row * words;
    for (int i = 0; i < innerCount; ++i) {
      if (innerStride == 1) {
        // Blank stretches, most of a picture, pass eight dots at a look.
        uint64_t eight;
        while (i + 8 <= innerCount && (std::memcpy(&eight, line + i, sizeof eight), eight == 0)) i += 8;
        if (i >= innerCount) break;
      }
      if (!line[i * innerStride]) continue;
      int end = i;
      while (end + 1 < innerCount && line[(end + 1) * innerStride]) ++end;
      const long first = dx0 + columnStep * (columnStep > 0 ? i : end);
      setDots(out, first * scale, static_cast<long>(end - i + 1) * scale);
      used[static_cast<std::size_t>(row)] = 1;
      i = end;
    }
  }
  for (long r = 0; r < outerCount; ++r) {
    if (!used[static_cast<std::size_t>(r)]) continue;
    for (int k = 0; k < scale; ++k)
      canvas.orPackedInside(static_cast<int>(left), static_cast<int>(top + r * scale + k),
                            packed.data() + r * words, static_cast<int>(words));
  }
}

}  // namespace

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
  if (inside && src.width > 0 && src.height > 0) {
    placeInside(canvas, src, dx0 - (minX - x) / scale, ax, bx, dy0 - (minY - y) / scale, ay, by, scale, minX,
                minY, maxX - minX);
    return;
  }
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
