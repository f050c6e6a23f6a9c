// Data Matrix (ECC 200) behind an encoder interface of our own: data and
// option selectors in, a module matrix and a status out.
//
// Options, in the order the records and the symbol service give them:
//   1 symbol size: 0 = smallest square, 1..24 = the square sizes 10x10 ..
//     144x144 in rising order, 25..30 = the rectangles 8x18, 8x32, 12x26,
//     12x36, 16x36, 16x48, 31 = smallest rectangle
//   2 encodation: 0 or 1 ASCII (digit pairs packed), 2 C40, 3 Text, 4 X12,
//     5 EDIFACT, 6 Base 256, 7 the smallest of all (about ten times slower);
//     ECC 200 fixes the error correction itself
//   3 rotation in quarter turns, 0..3
//   4 human-readable line: non-zero prints the data under the symbol
//   5 module width in dots, 1..99
//   6 module height in dots, 0 = as wide as the module
//   7 quiet zone in modules around the symbol data of the symbol service
//   8 not used; any value is accepted
// Status codes (a field records 2000 + code):
//   0 ok, -1 no data, -2 symbol size selector out of range, -3 encodation
//   selector out of range, -4 rotation out of range, -5 module width out of
//   range, -6 the data do not fit the chosen or any symbol, -7 the
//   destination is too small, -8 out of memory, -9 the symbol is wider or
//   taller than the printer allows, -10 the encoder failed otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ziva::preview {

namespace dm_status {
inline constexpr int kOk = 0;
inline constexpr int kNoData = -1;
inline constexpr int kBadSize = -2;
inline constexpr int kBadScheme = -3;
inline constexpr int kBadRotation = -4;
inline constexpr int kBadModuleSize = -5;
inline constexpr int kDataDoNotFit = -6;
inline constexpr int kDestinationTooSmall = -7;
inline constexpr int kOutOfMemory = -8;
inline constexpr int kTooLarge = -9;
inline constexpr int kEncoderFailed = -10;
}  // namespace dm_status

struct DataMatrixOptions {
  int sizeSelector = 0;
  int scheme = 0;
  int rotation = 0;
  int humanReadable = 0;
  int moduleSize = 1;
  int moduleHeight = 0;
  int quietZone = 0;
  int reserved = 0;
};

// Modules of a symbol, top row first, left to right; 1 = dark.
struct ModuleMatrix {
  int rows = 0;
  int cols = 0;
  std::vector<uint8_t> modules;
  bool dark(int row, int col) const { return modules[static_cast<std::size_t>(row) * cols + col] != 0; }
};

// Checks the selectors and encodes upright (the caller applies rotation).
int encodeDataMatrix(std::string_view data, const DataMatrixOptions &options, ModuleMatrix &out);

// Symbols already encoded, by their data and selectors: a label printed
// again asks for the same symbols, and the encoder is the dearest part of
// a field. Its owner keeps it; the last kSymbols stay.
class DataMatrixMemo {
 public:
  static constexpr std::size_t kSymbols = 16;
  // As encodeDataMatrix, from the memo when the same symbol was asked for.
  int encode(std::string_view data, const DataMatrixOptions &options, ModuleMatrix &out);

 private:
  struct Symbol {
    std::string data;
    DataMatrixOptions options;
    int status = 0;
    ModuleMatrix modules;
  };
  std::vector<Symbol> symbols_;
  std::size_t next_ = 0;  // the slot to replace once all are used
};

// The matrix turned by quarter turns clockwise.
ModuleMatrix rotateMatrix(const ModuleMatrix &m, int quarterTurns);

}  // namespace ziva::preview
