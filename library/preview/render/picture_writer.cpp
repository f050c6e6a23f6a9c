#include "preview/render/picture_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace ziva::preview {

namespace {

// True when the n words from w on are all 0: one memcmp, not a loop.
bool blank(const uint16_t *w, int n) {
  return n <= 0 ||
         (w[0] == 0 && std::memcmp(w, w + 1, (static_cast<std::size_t>(n) - 1) * sizeof(uint16_t)) == 0);
}

}  // namespace

UsedArea findUsedArea(const Canvas &canvas) {
  UsedArea a;
  const int wordsPerRow = canvas.wordsPerRow();
  a.left = wordsPerRow * 16;
  a.top = canvas.height();
  a.right = 0;
  a.bottom = 0;
  // Rows never drawn on are blank without a look; runs of rows are passed
  // over with one look while they are blank, as most of a label is.
  constexpr int kRun = 64;
  const int end = std::min(canvas.drawnBottom() + 1, canvas.height());
  for (int row = std::max(canvas.drawnTop(), 0); row < end; ++row) {
    if (row % kRun == 0) {
      const int rows = std::min(kRun, end - row);
      if (blank(canvas.words().data() + static_cast<std::size_t>(row) * wordsPerRow, rows * wordsPerRow)) {
        row += rows - 1;
        continue;
      }
    }
    if (canvas.rowEmpty(row)) continue;
    if (row < a.top) a.top = row;
    a.bottom = row;
    // Only words outside the columns found so far can widen the area.
    const uint16_t *line = canvas.words().data() + static_cast<std::size_t>(row) * wordsPerRow;
    const int left = std::min(a.left, wordsPerRow);
    if (!blank(line, left))
      for (int col = 0; col < left; ++col)
        if (line[col] != 0) {
          a.left = col;
          break;
        }
    if (!blank(line + a.right + 1, wordsPerRow - a.right - 1))
      for (int col = wordsPerRow - 1; col > a.right; --col)
        if (line[col] != 0) {
          a.right = col;
          break;
        }
  }
  return a;
}

namespace {
void put16(char *at, uint32_t v) {
  at[0] = static_cast<char>(v);
  at[1] = static_cast<char>(v >> 8);
}
void put32(char *at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at + 2, v >> 16);
}

// One row's words as the file's bytes: high byte first, inverted (a set
// dot is black, palette entry 0). Four words at a time, swapped within
// their 16-bit lanes.
void putRow(char *at, const uint16_t *line, int words) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
#if defined(__GNUC__)
    // Eight words at a time where the compiler has vectors.
    using Lanes = uint16_t __attribute__((vector_size(16)));
    for (; i + 8 <= words; i += 8) {
      Lanes v;
      std::memcpy(&v, line + i, sizeof v);
      v = ~v;
      v = (v << 8) | (v >> 8);
      std::memcpy(at + 2 * i, &v, sizeof v);
    }
#endif
    constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
    for (; i + 4 <= words; i += 4) {
      uint64_t v;
      std::memcpy(&v, line + i, sizeof v);
      v = ~v;
      v = ((v & kLow) << 8) | ((v >> 8) & kLow);
      std::memcpy(at + 2 * i, &v, sizeof v);
    }
  }
  for (; i < words; ++i) {
    const uint16_t w = static_cast<uint16_t>(~line[i]);
    at[2 * i] = static_cast<char>(w >> 8);
    at[2 * i + 1] = static_cast<char>(w);
  }
}
}  // namespace

std::string encodePicture(const Canvas &canvas, const UsedArea &area) {
  const int words = area.right - area.left + 1;
  const int paddedWords = (words + 1) & ~1;
  const uint32_t stride = static_cast<uint32_t>(paddedWords) * 2;
  const uint32_t height = static_cast<uint32_t>(area.bottom - area.top + 1);

  constexpr uint32_t kHeader = 62;
  std::string out(kHeader + static_cast<std::size_t>(stride) * height, '\0');
  char *h = out.data();
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, stride * height + kHeader);
  put32(h + 10, kHeader);
  put32(h + 14, 40);
  put32(h + 18, stride * 8);
  put32(h + 22, height);
  put16(h + 26, 1);
  put16(h + 28, 1);
  put32(h + 46, 2);
  put32(h + 50, 2);
  const char palette[8] = {0, 0, 0, 0, '\xFF', '\xFF', '\xFF', 0};
  std::memcpy(h + 54, palette, sizeof palette);

  // Bottom row first; a row's padding word, when it has one, is white.
  char *at = h + kHeader;
  for (int row = area.bottom; row >= area.top; --row, at += stride) {
    const uint16_t *line = canvas.words().data() + static_cast<std::size_t>(row) * canvas.wordsPerRow();
    putRow(at, line + area.left, words);
    if (paddedWords != words) at[2 * words] = at[2 * words + 1] = '\xFF';
  }
  return out;
}

int writePicture(const Canvas &canvas, const UsedArea &area, const std::string &path) {
  if (area.empty()) {
    // An older picture must never be mistaken for this one; only a regular
    // file is ours to remove.
    return platform::removeRegularFile(path) == 0 ? kPreviewNothingPrinted : kPreviewCannotCreate;
  }
  const std::string bytes = encodePicture(canvas, area);
  const int error = platform::replaceFile(path, bytes, platform::Links::Refuse, platform::Flush::No);
  return error == 0 ? kPreviewOk : kPreviewCannotCreate;
}

}  // namespace ziva::preview
