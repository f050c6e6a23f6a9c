// The used part of the canvas written as a monochrome bitmap file.
#pragma once

#include <cstddef>
#include <string>

#include "preview/render/canvas.h"

namespace ziva::preview {

// left/right in 16-dot word columns, top/bottom in dot rows. Empty when
// bottom < top or right < left.
struct UsedArea {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool empty() const { return bottom < top || right < left; }
};

UsedArea findUsedArea(const Canvas &canvas);

// Result codes of the preview.
constexpr int kPreviewOk = 1000;
constexpr int kPreviewNoFont = 1060;
constexpr int kPreviewNothingPrinted = 1062;
constexpr int kPreviewNotCommandFile = 1063;
// The picture file could not be written whole, or something other than a
// regular file stands at its path: distinct from 1062 so a caller can tell a
// bad path from an empty format.
constexpr int kPreviewCannotCreate = 1061;
// The caller's buffer cannot hold the picture (the preview to memory).
constexpr int kPreviewBufferTooSmall = 1066;

// The largest picture: the whole canvas, 160 bytes a row, and the 62 bytes of
// headers and palette.
constexpr std::size_t kPictureMaxBytes = 62 + 160 * 2000;

// The bitmap file's bytes for a non-empty area.
std::string encodePicture(const Canvas &canvas, const UsedArea &area);

// Writes the area as a 1-bit bitmap, printed dots black, over a regular file
// at path only once the new picture is whole; an empty area removes a regular
// file there. A folder, FIFO, device or symbolic link at path is left alone.
// Returns one of the codes above.
int writePicture(const Canvas &canvas, const UsedArea &area, const std::string &path);

}  // namespace ziva::preview
