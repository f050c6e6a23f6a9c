// The barcode types a format can name.
#pragma once

#include <string_view>

#include "preview/barcodes/linear_symbol.h"

namespace ziva::preview {

using LinearEncoder = bool (*)(std::string_view data, const SymbolOptions &, LinearSymbol &out);

enum class SymbolKind { None, Linear, DataMatrix };

struct Symbology {
  int type;
  std::string_view name;
  SymbolKind kind;
  LinearEncoder encode;  // linear kinds only
};

inline constexpr int kDataMatrixType = 20;

// The row of a type, or nullptr when the type is outside the table.
const Symbology *findSymbology(int type);

}  // namespace ziva::preview
