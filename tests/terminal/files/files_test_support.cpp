/*
 * Builds an in-memory Windows BMP file for the tests: a 1-bit image with a two-entry palette, and
 * every pixel bit set, so all pixels take the second, white entry.
 */
#include "files_test_support.h"

namespace filestest {

namespace {
void put32(QByteArray &b, int at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}
void put16(QByteArray &b, int at, int16_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char((v >> 8) & 0xFF);
}
}  // namespace

QByteArray TwoColourBitmap(int width, int height) {
  // Rows are padded to whole 32-bit words. A width of 16 gives (16+31)/32*4 = 4 bytes per row.
  const int stride = (width + 31) / 32 * 4;
  QByteArray b(62 + stride * height, '\0');
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, int32_t(b.size()));
  put32(b, 10, 62);
  put32(b, 14, 40);
  put32(b, 18, width);
  put32(b, 22, height);
  put16(b, 26, 1);
  put16(b, 28, 1);
  put32(b, 34, stride * height);
  // Palette: black, white.
  b[58] = char(0xFF);
  b[59] = char(0xFF);
  b[60] = char(0xFF);
  for (int i = 62; i < b.size(); ++i) b[i] = char(0xFF);
  return b;
}

}  // namespace filestest
