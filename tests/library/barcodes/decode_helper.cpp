/*
 * Turns a canvas into a 1-bit BMP file and runs the command-line decoders zbarimg, ZXingReader and
 * dmtxread on such files, returning what they print. writeCanvasBmp first finds the bounding box
 * of every set dot, then writes a 62-byte header followed by bottom-up rows of that box widened by
 * the margin. Each reader builds a shell command, passes it to commandOutput and strips the
 * trailing line end. All files live in one temporary folder shared by the whole process.
 */
#include "library/barcodes/decode_helper.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/temp_folder.h"

namespace ziva::testing {
namespace {

// Little-endian, the byte order of every BMP header field.
void put16(std::vector<unsigned char> &b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void put32(std::vector<unsigned char> &b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// Only trailing CR and LF are removed, so the line breaks between several decoded texts stay in
// place.
std::string trimEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string quoted(const std::string &s) { return "'" + s + "'"; }

}  // namespace

bool writeCanvasBmp(const preview::Canvas &c, const std::string &path, int margin) {
  int left = c.width(), right = -1, top = c.height(), bottom = -1;
  // Zero words are skipped whole, and top and bottom move only on rows that hold a non-zero word.
  for (int y = 0; y < c.height(); ++y)
    for (int w = 0; w < c.wordsPerRow(); ++w) {
      if (!c.word(y, w)) continue;
      for (int b = 0; b < 16; ++b)
        if (c.dot(w * 16 + b, y)) {
          left = std::min(left, w * 16 + b);
          right = std::max(right, w * 16 + b);
        }
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  // right is still -1 only when no dot was found anywhere.
  if (right < 0) return false;
  int width = right - left + 1 + 2 * margin, height = bottom - top + 1 + 2 * margin;
  // Each row is padded to whole 4-byte units: a width of 81 gives (81+31)/32 = 3 units, so 12
  // bytes.
  int stride = ((width + 31) / 32) * 4;
  std::vector<unsigned char> b;
  b.push_back('B');
  b.push_back('M');
  // 62 is the 14-byte file header, the 40-byte info header and two 4-byte palette entries.
  put32(b, 62 + stride * height);
  put32(b, 0);
  put32(b, 62);
  put32(b, 40);
  put32(b, width);
  put32(b, height);
  put16(b, 1);
  put16(b, 1);
  // Compression, image size and both resolutions are 0, while colours used and colours important
  // are both 2.
  for (int k = 0; k < 6; ++k) put32(b, k == 4 || k == 5 ? 2 : 0);
  put32(b, 0);           // black
  put32(b, 0x00FFFFFF);  // white
  // A positive height stores rows bottom first, hence the reverse loop.
  for (int row = height - 1; row >= 0; --row) {
    // Rows start white (palette index 1); clearing a bit, most significant bit first, makes that
    // dot black.
    std::vector<unsigned char> line(stride, 0xFF);
    for (int x = 0; x < width; ++x) {
      int cx = left - margin + x, cy = top - margin + row;
      if (c.dot(cx, cy)) line[x / 8] &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(f);
}

std::string commandOutput(const std::string &command) {
  std::string out;
  // Output is empty when popen fails, and the exit status from pclose is never checked.
  FILE *p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string zbarRead(const std::string &path, const std::string &options) {
  return trimEnd(commandOutput("zbarimg -q --raw " + options + " " + quoted(path)));
}

std::string zxingRead(const std::string &path, const std::string &format) {
  return trimEnd(commandOutput("ZXingReader -format " + format + " -bytes " + quoted(path)));
}

std::string dmtxRead(const std::string &path) { return trimEnd(commandOutput("dmtxread " + quoted(path))); }

std::string tempPath(const std::string &name) {
  // One folder per process (each test runs in its own), removed at exit.
  static testsupport::TempFolder folder;
  return (folder / name).string();
}

}  // namespace ziva::testing
