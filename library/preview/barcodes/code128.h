// Code 128 symbols from a field's data bytes (code-set, FNC and SHIFT bytes
// as the format language writes them), and GS1-128.
#pragma once

#include <string_view>
#include <vector>

#include "preview/barcodes/linear_symbol.h"

namespace ziva::preview {

inline constexpr std::size_t kCode128MaxData = 50;

// The symbol values from the start character to the check character (the
// stop pattern is implied), or false when the data cannot be encoded.
bool code128Values(std::string_view data, std::vector<int> &values);

bool encodeCode128(std::string_view data, const SymbolOptions &, LinearSymbol &out);
bool encodeGs1_128(std::string_view data, const SymbolOptions &, LinearSymbol &out);

}  // namespace ziva::preview
