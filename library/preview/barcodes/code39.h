// Code 39, Code 39 full ASCII and HIBC; Code 93 and Code 93 full ASCII.
#pragma once

#include <string>
#include <string_view>

#include "preview/barcodes/linear_symbol.h"

namespace ziva::preview {

inline constexpr std::string_view kCode39Set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
inline constexpr std::size_t kCode39MaxData = 50;

// The standard full-ASCII pair (or single character) for a byte 0..127;
// empty above 127.
std::string_view fullAsciiPair(unsigned char c);

bool encodeCode39(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeCode39FullAscii(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeHibc(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeCode93(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeCode93FullAscii(std::string_view data, const SymbolOptions &, LinearSymbol &out);

}  // namespace ziva::preview
