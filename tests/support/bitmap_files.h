// Test bitmaps built pixel by pixel, and the graphic command file each should
// become, worked out bit by bit from the same pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace testbmp {

// rows[y][x], y = 0 the top image row; true marks a dot the printer burns,
// which a two-colour bitmap stores as a 0 bit (its first palette colour).
using Pixels = std::vector<std::vector<bool>>;

inline Pixels pattern(int width, int height, int seed = 0) {
  Pixels rows(height, std::vector<bool>(width));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[y][x] = (x * 7 + y * 13 + x * y + seed) % 5 < 2;
  return rows;
}

struct Form {
  std::uint32_t headerSize = 40;
  bool topDown = false;
  std::uint16_t bitsPerPixel = 1;
  std::uint32_t compression = 0;
  // 0: the pixel data follows the two palette entries.
  std::uint32_t dataOffsetField = 0;
  // Bytes of padding between the palette and the pixel data.
  std::uint32_t gap = 0;
};

inline void putU16(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
inline void putU32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A bitmap file of the pixels. The padding bits and alignment bytes of each
// stored row are 0, which inverted would be burnt dots: the conversion must
// clear them.
inline std::vector<std::uint8_t> bitmapFile(const Pixels &rows, const Form &form = {}) {
  const std::uint32_t height = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t width = height ? static_cast<std::uint32_t>(rows[0].size()) : 0;
  const std::uint32_t stride = (width + 31) / 32 * 4;
  const bool core = form.headerSize == 12;
  const std::uint32_t palette = 2 * (core ? 3 : 4);
  const std::uint32_t dataOffset = 14 + form.headerSize + palette + form.gap;
  std::vector<std::uint8_t> b(dataOffset + std::size_t{stride} * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  putU32(b, 2, static_cast<std::uint32_t>(b.size()));
  putU32(b, 10, form.dataOffsetField ? form.dataOffsetField : dataOffset);
  putU32(b, 14, form.headerSize);
  if (core) {
    putU16(b, 18, width);
    putU16(b, 20, height);
    putU16(b, 22, 1);
    putU16(b, 24, form.bitsPerPixel);
  } else {
    putU32(b, 18, width);
    putU32(b, 22, form.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)) : height);
    putU16(b, 26, 1);
    putU16(b, 28, form.bitsPerPixel);
    if (form.headerSize >= 40) {
      putU32(b, 30, form.compression);
      putU32(b, 46, 2);  // colours used
    }
  }
  // Palette: black, then white.
  const std::size_t whiteAt = 14 + form.headerSize + palette / 2;
  for (std::size_t i = 0; i < 3; ++i) b[whiteAt + i] = 0xFF;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t stored = form.topDown ? y : height - 1 - y;
    std::uint8_t *row = b.data() + dataOffset + std::size_t{stored} * stride;
    for (std::uint32_t x = 0; x < width; ++x)
      if (!rows[y][x]) row[x / 8] |= 0x80 >> (x % 8);
  }
  return b;
}

// The command file the pixels should become: `digits` is 3 for the older
// printer generation and 4 for the newer.
inline std::string commandFile(const Pixels &rows, int digits) {
  const std::uint32_t height = static_cast<std::uint32_t>(rows.size());
  const std::uint32_t width = static_cast<std::uint32_t>(rows[0].size());
  const std::uint32_t stride = (width + 31) / 32 * 4;
  char head[64];
  std::snprintf(head, sizeof head, "%0*u%0*u0%06u\r\n\x1b", digits, width, digits, height,
                (stride + 2) * height);
  std::string out = head;
  for (const auto &row : rows) {
    out += static_cast<char>(stride >> 8);
    out += static_cast<char>(stride & 0xFF);
    for (std::uint32_t byte = 0; byte < stride; ++byte) {
      unsigned v = 0;
      for (std::uint32_t bit = 0; bit < 8; ++bit) {
        const std::uint32_t x = byte * 8 + bit;
        if (x < width && row[x]) v |= 0x80 >> bit;
      }
      out += static_cast<char>(v);
    }
  }
  return out;
}

inline void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeFile(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using testsupport::TempFolder;

}  // namespace testbmp
