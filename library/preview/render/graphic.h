// Graphics: the raster of a graphic command file, drawn onto the canvas.
#pragma once

#include <optional>
#include <string_view>

#include "preview/render/dots.h"

namespace ziva::preview {

// The width in dots that a graphic header gives: the digits width, height,
// "0" and data size of a graphic command file, in 4 or 3 digits per size;
// 0 when the text is no such header.
int graphicHeaderWidth(std::string_view header);

// Reads the raster part of a graphic download: optionally the text header
// (width, height, "0", data size, CR LF), an optional ESC, then rows of a
// 16-bit big-endian byte count followed by that many bytes, set bits black.
// Stops at the first incomplete row; nullopt when no row is whole.
// The picture is as wide as widthLimit when > 0, else as the header says,
// else as the widest row's bytes; the rows' padding is not part of it.
std::optional<Dots> parseGraphic(std::string_view bytes, int widthLimit = 0);

}  // namespace ziva::preview
