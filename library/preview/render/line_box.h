// "L" records: lines and boxes.
#pragma once

#include "preview/render/canvas.h"

namespace ziva::preview {

// A rectangle of width w and height h with its top-left corner at (x, y),
// drawn as a frame of the given thickness (below 1 counts as 1), or filled
// when fill is 1. A line is a box whose height (or width) is not more than
// its thickness. Negative sizes extend left / up from (x, y).
void drawLineBox(Canvas &canvas, int x, int y, int w, int h, int thickness, int fill);

}  // namespace ziva::preview
