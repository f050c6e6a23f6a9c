/*
 * Draws an L record's rectangle through fillRect, either as one filled box or as four bands that
 * form a frame.
 */
#include "preview/render/line_box.h"

#include <algorithm>

namespace ziva::preview {

void drawLineBox(Canvas &canvas, int x, int y, int w, int h, int thickness, int fill) {
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  const int t = std::max(thickness, 1);
  // When the two borders would meet or overlap, the frame is drawn solid.
  if (fill == 1 || 2 * t >= w || 2 * t >= h) {
    canvas.fillRect(x, y, w, h);
    return;
  }
  canvas.fillRect(x, y, w, t);
  canvas.fillRect(x, y + h - t, w, t);
  canvas.fillRect(x, y + t, t, h - 2 * t);
  canvas.fillRect(x + w - t, y + t, t, h - 2 * t);
}

}  // namespace ziva::preview
