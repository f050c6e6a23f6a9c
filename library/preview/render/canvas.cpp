#include "preview/render/canvas.h"

#include <algorithm>
#include <cstring>

namespace ziva::preview {

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      wordsPerRow_((width_ + 15) / 16),
      words_(static_cast<std::size_t>(wordsPerRow_) * height_, 0),
      drawnTop_(height_) {}

void Canvas::clear() {
  if (words_.empty()) return;
  if (!tracking_) {
    std::memset(words_.data(), 0, words_.size() * sizeof(uint16_t));
  } else if (drawnTop_ <= drawnBottom_) {
    // A label covers a part of the 320,000 bytes; the rest is still blank.
    const std::size_t rows = static_cast<std::size_t>(drawnBottom_ - drawnTop_ + 1);
    std::memset(words_.data() + static_cast<std::size_t>(drawnTop_) * wordsPerRow_, 0,
                rows * wordsPerRow_ * sizeof(uint16_t));
  }
  drawnTop_ = height_;
  drawnBottom_ = -1;
}

void Canvas::setTrackDrawnRows(bool on) {
  if (on && !tracking_) {
    // Nothing is known of what was drawn while not kept count of.
    drawnTop_ = 0;
    drawnBottom_ = height_ - 1;
  }
  tracking_ = on;
}

void Canvas::setDot(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  drawn(y, y);
  words_[static_cast<std::size_t>(y) * wordsPerRow_ + x / 16] |= static_cast<uint16_t>(0x8000u >> (x % 16));
}

bool Canvas::dot(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return (words_[static_cast<std::size_t>(y) * wordsPerRow_ + x / 16] & (0x8000u >> (x % 16))) != 0;
}

bool Canvas::rowEmpty(int row) const {
  if (wordsPerRow_ == 0) return true;
  const uint16_t *line = &words_[static_cast<std::size_t>(row) * wordsPerRow_];
  // Blank when the first word is and every word equals the next: one
  // memcmp instead of a loop, as most rows of a label are empty.
  return line[0] == 0 &&
         std::memcmp(line, line + 1, (static_cast<std::size_t>(wordsPerRow_) - 1) * sizeof(uint16_t)) == 0;
}

void Canvas::orRow(int y, const uint16_t *rowWords, int first, int last) {
  if (y < 0 || y >= height_) return;
  drawn(y, y);
  first = std::max(first, 0);
  last = std::min(last, wordsPerRow_ - 1);
  uint16_t *line = &words_[static_cast<std::size_t>(y) * wordsPerRow_];
  for (int w = first; w <= last; ++w) line[w] |= rowWords[w];
}

void Canvas::fillRect(int x, int y, int w, int h) {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  if (w <= 0 || h <= 0) return;
  int x1 = static_cast<int>(std::min<long>(static_cast<long>(x) + w, width_));
  int y1 = static_cast<int>(std::min<long>(static_cast<long>(y) + h, height_));
  if (x1 <= x0 || y1 <= y0) return;
  drawn(y0, y1 - 1);
  // The row's word masks once, then the same words of every row.
  const int c0 = x0 / 16, c1 = (x1 - 1) / 16;
  const auto first = static_cast<uint16_t>(0xFFFFu >> (x0 % 16));
  const auto last = static_cast<uint16_t>(0xFFFFu << (15 - (x1 - 1) % 16));
  for (int row = y0; row < y1; ++row) {
    uint16_t *line = &words_[static_cast<std::size_t>(row) * wordsPerRow_];
    if (c0 == c1) {
      line[c0] |= static_cast<uint16_t>(first & last);
      continue;
    }
    line[c0] |= first;
    for (int c = c0 + 1; c < c1; ++c) line[c] = 0xFFFF;
    line[c1] |= last;
  }
}

}  // namespace ziva::preview
