// EAN-8, EAN-13, UPC-A and UPC-E with their 2- and 5-digit add-ons.
#pragma once

#include <string>
#include <string_view>

#include "preview/barcodes/linear_symbol.h"

namespace ziva::preview {

bool encodeEan8(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeEan13(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeUpcA(std::string_view data, const SymbolOptions &, LinearSymbol &out);
// From the 11-digit UPC-A number (number system 0 or 1, zero-suppressible).
bool encodeUpcEFromUpcA(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeUpcESystem0(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeUpcESystem1(std::string_view data, const SymbolOptions &, LinearSymbol &out);

// The 6 UPC-E digits of an 11-digit UPC-A number without check digit, or
// empty when the number cannot be zero-suppressed.
std::string compressUpcE(std::string_view upcA11);
// The 10 digits after the number system that 6 UPC-E digits stand for.
std::string expandUpcE(std::string_view upcE6);

}  // namespace ziva::preview
