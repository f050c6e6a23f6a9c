// Interleaved 2 of 5, Codabar and MSI (the numeric code with 8 elements per digit).
#pragma once

#include <string_view>

#include "preview/barcodes/linear_symbol.h"

namespace ziva::preview {

inline constexpr std::size_t kNumericMaxData = 50;

bool encodeInterleaved2of5(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeCodabar(std::string_view data, const SymbolOptions &, LinearSymbol &out);
// Check option 1 = modulo 10, 2 = modulo 11 (refused when it comes to 10).
bool encodeMsi(std::string_view data, const SymbolOptions &, LinearSymbol &out);

// The MSI check digit, or -1 when modulo 11 gives 10.
int msiCheckDigit(std::string_view digits, int option);

}  // namespace ziva::preview
