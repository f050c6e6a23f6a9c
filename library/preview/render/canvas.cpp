#include "preview/render/canvas.h"

#include <algorithm>
#include <cstring>

namespace ziva::preview {

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      wordsPerRow_((width_ + 15) / 16),
      words_(static_cast<std::size_t>(wordsPerRow_) * height_, 0) {}

void Canvas::clear() { std::fill(words_.begin(), words_.end(), 0); }

void Canvas::setDot(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  words_[static_cast<std::size_t>(y) * wordsPerRow_ + x / 16] |= static_cast<uint16_t>(0x8000u >> (x % 16));
}

bool Canvas::dot(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return (words_[static_cast<std::size_t>(y) * wordsPerRow_ + x / 16] & (0x8000u >> (x % 16))) != 0;
}

bool Canvas::rowEmpty(int row) const {
  const uint16_t *line = &words_[static_cast<std::size_t>(row) * wordsPerRow_];
  // Whole 64-bit pieces first: most rows of a label are empty.
  int w = 0;
  for (; w + 4 <= wordsPerRow_; w += 4) {
    uint64_t piece;
    std::memcpy(&piece, line + w, sizeof piece);
    if (piece) return false;
  }
  for (; w < wordsPerRow_; ++w)
    if (line[w]) return false;
  return true;
}

void Canvas::orRow(int y, const uint16_t *rowWords, int first, int last) {
  if (y < 0 || y >= height_) return;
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
  for (int row = y0; row < y1; ++row) {
    uint16_t *line = &words_[static_cast<std::size_t>(row) * wordsPerRow_];
    for (int col = x0; col < x1;) {
      int bit = col % 16;
      int n = std::min(16 - bit, x1 - col);
      uint16_t mask =
          static_cast<uint16_t>((0xFFFFu >> bit) & ~(n + bit >= 16 ? 0u : (0xFFFFu >> (bit + n))));
      line[col / 16] |= mask;
      col += n;
    }
  }
}

}  // namespace ziva::preview
