// Graphics: the raster of a graphic command file, drawn onto the canvas.
#pragma once

#include <optional>
#include <string_view>

#include "preview/render/dots.h"

namespace ziva::preview {

// Reads the raster part of a graphic download: optionally the text header
// (width, height, "0", data size, CR LF), an optional ESC, then rows of a
// 16-bit big-endian byte count followed by that many bytes, set bits black.
// Stops at the first incomplete row; nullopt when no row is whole.
// widthLimit > 0 drops dots at and beyond that column.
std::optional<Dots> parseGraphic(std::string_view bytes, int widthLimit = 0);

}  // namespace ziva::preview
