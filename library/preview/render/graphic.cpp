#include "preview/render/graphic.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace ziva::preview {

namespace {
// Rows wider than the canvas carry nothing that could be printed.
constexpr int kMaxRowBytes = 2 * Canvas::kWidth / 8;
}  // namespace

int graphicHeaderWidth(std::string_view header) {
  while (!header.empty() && (header.back() == '\r' || header.back() == '\n')) header.remove_suffix(1);
  // width, height, "0", six digits of data size
  const std::size_t digits = header.size() == 15 ? 4 : header.size() == 13 ? 3 : 0;
  if (digits == 0) return 0;
  int width = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] < '0' || header[i] > '9') return 0;
    if (i < digits) width = width * 10 + (header[i] - '0');
  }
  return width;
}

std::optional<Dots> parseGraphic(std::string_view bytes, int widthLimit) {
  std::size_t pos = 0;
  // A leading text header ends at its line end.
  if (!bytes.empty() && std::isdigit(static_cast<unsigned char>(bytes[0]))) {
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos || end > 32) return std::nullopt;
    if (widthLimit <= 0) widthLimit = graphicHeaderWidth(bytes.substr(0, end));
    pos = end + 1;
  }
  if (pos < bytes.size() && bytes[pos] == 27) ++pos;

  std::vector<std::string_view> rows;
  int widest = 0;
  while (pos + 2 <= bytes.size() && rows.size() < static_cast<std::size_t>(Canvas::kHeight)) {
    int n = (static_cast<unsigned char>(bytes[pos]) << 8) | static_cast<unsigned char>(bytes[pos + 1]);
    if (pos + 2 + n > bytes.size() || n > kMaxRowBytes) break;
    rows.push_back(bytes.substr(pos + 2, n));
    if (n > widest) widest = n;
    pos += 2 + n;
  }
  if (rows.empty()) return std::nullopt;
  int width = widest * 8;
  if (widthLimit > 0 && widthLimit < width) width = widthLimit;
  Dots d(width, static_cast<int>(rows.size()));
  for (int y = 0; y < d.height; ++y) {
    std::string_view r = rows[y];
    uint8_t *out = d.dot.data() + static_cast<std::size_t>(y) * width;
    // A byte at a time: most bytes of a graphic are blank and cost one test.
    const int bytesUsed = std::min(static_cast<int>(r.size()), (width + 7) / 8);
    for (int b = 0; b < bytesUsed; ++b) {
      const auto bits = static_cast<unsigned char>(r[b]);
      if (!bits) continue;
      const int end = std::min(8, width - 8 * b);
      for (int i = 0; i < end; ++i)
        if (bits & (0x80 >> i)) out[8 * b + i] = 1;
    }
  }
  return d;
}

}  // namespace ziva::preview
