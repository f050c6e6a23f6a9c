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
void put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
}  // namespace

std::string encodePicture(const Canvas &canvas, const UsedArea &area) {
  const int words = area.right - area.left + 1;
  const int paddedWords = (words + 1) & ~1;
  const uint32_t stride = static_cast<uint32_t>(paddedWords) * 2;
  const uint32_t height = static_cast<uint32_t>(area.bottom - area.top + 1);

  std::vector<uint8_t> out;
  out.reserve(62 + stride * height);
  out.push_back('B');
  out.push_back('M');
  put32(out, stride * height + 62);
  put16(out, 0);
  put16(out, 0);
  put32(out, 62);
  put32(out, 40);
  put32(out, stride * 8);
  put32(out, height);
  put16(out, 1);
  put16(out, 1);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put32(out, 2);
  put32(out, 2);
  const uint8_t palette[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
  out.insert(out.end(), palette, palette + 8);

  // The rows are written in place, their padding already white.
  const std::size_t first = out.size();
  out.resize(first + static_cast<std::size_t>(stride) * height, 0xFF);
  uint8_t *at = out.data() + first;
  for (int row = area.bottom; row >= area.top; --row, at += stride) {
    const uint16_t *line = canvas.words().data() + static_cast<std::size_t>(row) * canvas.wordsPerRow();
    for (int i = 0; i < words; ++i) {
      // High byte first, inverted: one 16-bit store a word.
      const uint16_t w = static_cast<uint16_t>(~line[area.left + i]);
      const uint16_t bytes =
          std::endian::native == std::endian::little ? static_cast<uint16_t>((w << 8) | (w >> 8)) : w;
      std::memcpy(at + 2 * i, &bytes, sizeof bytes);
    }
  }
  return std::string(reinterpret_cast<const char *>(out.data()), out.size());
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
