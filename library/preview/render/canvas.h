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

  void clear();

  // Drawing is clipped to the canvas: dots outside it are ignored.
  void setDot(int x, int y);
  void fillRect(int x, int y, int w, int h);
  bool dot(int x, int y) const;
  // For renderers that clip themselves: (x, y) must lie on the canvas.
  void setDotInside(int x, int y) {
    words_[static_cast<std::size_t>(y) * wordsPerRow_ + x / 16] |= static_cast<uint16_t>(0x8000u >> (x % 16));
  }
  // ORs rowWords[first..last] into the same word columns of row y; rowWords
  // holds a whole row. Ignored off the canvas.
  void orRow(int y, const uint16_t *rowWords, int first, int last);

  // True when no dot of the row is set.
  bool rowEmpty(int row) const;
  uint16_t word(int row, int column) const {
    return words_[static_cast<std::size_t>(row) * wordsPerRow_ + column];
  }
  const std::vector<uint16_t> &words() const { return words_; }

 private:
  int width_;
  int height_;
  int wordsPerRow_;
  std::vector<uint16_t> words_;
};

}  // namespace ziva::preview
