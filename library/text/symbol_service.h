// Selector ")" of the one-string service: a Data Matrix symbol made from a
// parameter string and written to a file, into the caller's buffer, or only
// measured.
//
// Parameter string (positions from 0, numbers read as atoi reads them):
//   0 symbol data kind: 2 = kind 2, anything else kind 1
//   1 destination: 1 file, 2 buffer, 3 size only
//   2..3 symbol size, 4 encodation, 5 rotation, 6 human-readable flag,
//   7 ignored, 8..9 module width in dots, 10..11 module height in dots,
//   12..13 quiet zone in modules, 14..15 not used (see
//   preview/barcodes/datamatrix.h for the values); 16.. the data.
//
// Symbol data, both kinds made of the symbol's dots: every module is module
// width x module height dots (height 0 = width), the quiet zone is white,
// the rotation is applied; the human-readable line is not part of it.
//   kind 1, dot rows: width in dots (2 bytes, little-endian), height in dots
//     (2 bytes), then the rows top first, each (width + 7) / 8 bytes, the
//     most significant bit the leftmost dot, a set bit dark.
//   kind 2, bitmap file: a complete uncompressed 1-bit Windows bitmap (14-byte
//     file header, 40-byte information header, palette black then white,
//     rows bottom-up padded to 4 bytes, a clear bit dark).
// A negative quiet zone is refused like a module width out of range (-5).
// A symbol wider or taller than 2560 dots, or whose data would pass 32767
// bytes (the result is 16-bit), is refused with encoder code -9.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ziva::text {

// Failure classes of the symbol mode.
inline constexpr int kSymbolShortParameters = 2100;
inline constexpr int kSymbolBadMode = 1051;
inline constexpr int kSymbolEncoderFailed = 2000;
inline constexpr int kSymbolNoMemory = 2200;
inline constexpr int kSymbolFileFailed = 1050;
inline constexpr int kSymbolBadModeDetail = 2300;

// The service: `buffer` is the destination on entry (a path, the capacity
// as text, or anything else for the size only) and the answer on return;
// nullptr is a missing destination.
int16_t dataMatrixSymbol(const char *parameters, char *buffer);

// Where a file that cannot be created at its own path goes instead.
std::string symbolFallbackPath();

}  // namespace ziva::text
