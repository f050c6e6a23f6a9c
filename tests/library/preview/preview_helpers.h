// Small builders of printer commands and graphic rasters for the preview tests.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace ziva::preview::testing {

// ESC "0" body CR LF.
inline std::string cmd(const std::string &body) {
  return "\x1b"
         "0" +
         body + "\r\n";
}

inline std::string padded(const std::string &s, std::size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

inline std::string num(long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, v);
  return buf;
}

// A raster as the graphic command file holds it: rows of a 16-bit stride and
// the row's bytes; rows given as strings of '#' (black) and '.'.
inline std::string raster(const std::vector<std::string> &rows) {
  std::size_t width = rows.empty() ? 0 : rows[0].size();
  std::size_t stride = (width + 31) / 32 * 4;
  std::string out;
  for (const auto &r : rows) {
    out.push_back(static_cast<char>(stride >> 8));
    out.push_back(static_cast<char>(stride & 0xFF));
    std::string bytes(stride, '\0');
    for (std::size_t x = 0; x < r.size(); ++x)
      if (r[x] == '#') bytes[x / 8] = static_cast<char>(bytes[x / 8] | (0x80 >> (x % 8)));
    out += bytes;
  }
  return out;
}

// Text field: font, X, Y, size, rotation, switch, flag, text.
inline std::string textField(const std::string &font, int x, int y, int size, int rotation,
                             const std::string &text, int sw = 0, int flag = 0) {
  return "T" + padded(font, 10) + num(x, 4) + num(y, 4) + num(size, 2) + std::to_string(rotation) +
         std::to_string(sw) + std::to_string(flag) + text;
}

inline std::string lineBox(int x, int y, int w, int h, int t, int fill) {
  return "L" + num(x, 4) + num(y, 4) + num(w, 4) + num(h, 4) + num(t, 4) + num(fill, 4);
}

// Splits bytes into random chunks (fixed seed per call site).
inline std::vector<std::string> chunks(const std::string &bytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> size(1, 37);
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t n = std::min(size(rng), bytes.size() - pos);
    out.push_back(bytes.substr(pos, n));
    pos += n;
  }
  return out;
}

}  // namespace ziva::preview::testing
