#include "preview/render/dots.h"

namespace ziva::preview {

void turnedSize(const Dots &src, int rotation, int scale, int &w, int &h) {
  const bool quarter = (rotation & 1) != 0;
  w = (quarter ? src.height : src.width) * scale;
  h = (quarter ? src.width : src.height) * scale;
}

void placeDots(Canvas &canvas, const Dots &src, int x, int y, int rotation, int scale) {
  rotation &= 3;
  if (scale < 1) scale = 1;
  for (int sy = 0; sy < src.height; ++sy) {
    for (int sx = 0; sx < src.width; ++sx) {
      if (!src.at(sx, sy)) continue;
      int dx = sx, dy = sy;
      switch (rotation) {
        case 1: dx = src.height - 1 - sy; dy = sx; break;
        case 2: dx = src.width - 1 - sx; dy = src.height - 1 - sy; break;
        case 3: dx = sy; dy = src.width - 1 - sx; break;
        default: break;
      }
      long px = static_cast<long>(x) + static_cast<long>(dx) * scale;
      long py = static_cast<long>(y) + static_cast<long>(dy) * scale;
      if (px >= canvas.width() || py >= canvas.height() || px + scale <= 0 || py + scale <= 0) continue;
      if (scale == 1)
        canvas.setDot(static_cast<int>(px), static_cast<int>(py));
      else
        canvas.fillRect(static_cast<int>(px), static_cast<int>(py), scale, scale);
    }
  }
}

}  // namespace ziva::preview
