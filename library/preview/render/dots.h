// A small upright bitmap (one byte per dot) that renderers build and then
// place onto the canvas in a quarter-turn rotation.
#pragma once

#include <cstdint>
#include <vector>

#include "preview/render/canvas.h"

namespace ziva::preview {

struct Dots {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dot;  // row-major, 1 = printed, 0 = white

  Dots() = default;
  Dots(int w, int h) : width(w), height(h), dot(static_cast<std::size_t>(w) * h, 0) {}
  uint8_t &at(int x, int y) { return dot[static_cast<std::size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return dot[static_cast<std::size_t>(y) * width + x]; }
};

// Places src turned clockwise by rotation quarter turns (taken modulo 4),
// each dot enlarged to scale x scale, so that the turned picture's bounding
// box has its top-left corner at (x, y). Dots off the canvas are dropped.
void placeDots(Canvas &canvas, const Dots &src, int x, int y, int rotation, int scale = 1);

// The same for a piece of a larger upright picture of boxWidth x boxHeight
// whose top-left corner stands at (pieceX, pieceY) in it: the piece lands
// where it would if the whole picture were placed.
void placePiece(Canvas &canvas, const Dots &piece, int pieceX, int pieceY, int boxWidth, int boxHeight, int x,
                int y, int rotation, int scale = 1);

// Width and height of src's bounding box after placeDots' turn and scale.
void turnedSize(const Dots &src, int rotation, int scale, int &w, int &h);

}  // namespace ziva::preview
