// The emulated print head's dot matrix: one bit per dot, rows of 16-bit words,
// the most significant bit of a word is its leftmost dot, a set bit is black.
#pragma once

#include <cstdint>
#include <vector>

namespace ziva::preview {

class Canvas {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 2000;

  explicit Canvas(int width = kWidth, int height = kHeight);

  int width() const { return width_; }
  int height() const { return height_; }
  int wordsPerRow() const { return wordsPerRow_; }

  // Clears what was drawn since the last clear: only the rows drawn on while
  // drawn rows are kept count of (the blank rest needs no clearing), else
  // every row.
  void clear();
  // Keeping count of the drawn rows is on by default; off, every clear and
  // every look for the used rows takes the whole canvas (for comparison).
  void setTrackDrawnRows(bool on);
  // The rows drawn on since the last clear (top > bottom: none), or the
  // whole canvas when not kept count of.
  int drawnTop() const { return tracking_ ? drawnTop_ : 0; }
  int drawnBottom() const { return tracking_ ? drawnBottom_ : height_ - 1; }

  // Drawing is clipped to the canvas: dots outside it are ignored.
  void setDot(int x, int y);
  void fillRect(int x, int y, int w, int h);
  bool dot(int x, int y) const;
  // For renderers that clip themselves: (x, y) must lie on the canvas.
  void setDotInside(int x, int y) {
    drawn(y, y);
    words_[static_cast<std::size_t>(y) * wordsPerRow_ + x / 16] |= static_cast<uint16_t>(0x8000u >> (x % 16));
  }
  // ORs rowWords[first..last] into the same word columns of row y; rowWords
  // holds a whole row. Ignored off the canvas.
  void orRow(int y, const uint16_t *rowWords, int first, int last);

  // ORs a row of n packed words (16 dots each, leftmost dot in the high bit)
  // whose first dot lands at (x, y); the row's set dots must lie on the
  // canvas.
  void orPackedInside(int x, int y, const uint16_t *packed, int n) {
    drawn(y, y);
    uint16_t *line = &words_[static_cast<std::size_t>(y) * wordsPerRow_];
    const int column = x / 16, shift = x % 16;
    for (int i = 0; i < n; ++i) {
      const uint16_t w = packed[i];
      if (!w) continue;
      line[column + i] |= static_cast<uint16_t>(w >> shift);
      if (shift && column + i + 1 < wordsPerRow_)
        line[column + i + 1] |= static_cast<uint16_t>(w << (16 - shift));
    }
  }

  // True when no dot of the row is set.
  bool rowEmpty(int row) const;
  uint16_t word(int row, int column) const {
    return words_[static_cast<std::size_t>(row) * wordsPerRow_ + column];
  }
  const std::vector<uint16_t> &words() const { return words_; }

 private:
  void drawn(int top, int bottom) {
    if (top < drawnTop_) drawnTop_ = top;
    if (bottom > drawnBottom_) drawnBottom_ = bottom;
  }

  int width_;
  int height_;
  int wordsPerRow_;
  std::vector<uint16_t> words_;
  bool tracking_ = true;
  int drawnTop_;
  int drawnBottom_ = -1;
};

}  // namespace ziva::preview
