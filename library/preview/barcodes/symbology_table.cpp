/*
 * Maps the numeric barcode type a format names to a display name, a kind and, for linear kinds, an
 * encoder. findSymbology scans the rows by their type field, so a row's position in the array
 * carries no meaning.
 */
#include "preview/barcodes/symbology_table.h"

#include <array>

#include "preview/barcodes/code128.h"
#include "preview/barcodes/code39.h"
#include "preview/barcodes/ean_upc.h"
#include "preview/barcodes/numeric_symbols.h"

namespace ziva::preview {
namespace {

// The array size must match the number of rows. Types 2 and 6 share the Code 128 encoder. Types 17
// to 19 have kind None and no encoder. Data Matrix has its own kind but no linear encoder, so a
// caller must check the kind before calling encode.
constexpr std::array<Symbology, 21> kSymbologies{{
    {0, "EAN-8", SymbolKind::Linear, encodeEan8},
    {1, "EAN-13", SymbolKind::Linear, encodeEan13},
    {2, "Code 128", SymbolKind::Linear, encodeCode128},
    {3, "UPC-A", SymbolKind::Linear, encodeUpcA},
    {4, "UPC-E", SymbolKind::Linear, encodeUpcEFromUpcA},
    {5, "Code 39", SymbolKind::Linear, encodeCode39},
    {6, "Code 128", SymbolKind::Linear, encodeCode128},
    {7, "Interleaved 2 of 5", SymbolKind::Linear, encodeInterleaved2of5},
    {8, "Code 39 full ASCII", SymbolKind::Linear, encodeCode39FullAscii},
    {9, "Codabar", SymbolKind::Linear, encodeCodabar},
    {10, "MSI", SymbolKind::Linear, encodeMsi},
    {11, "Code 93", SymbolKind::Linear, encodeCode93},
    {12, "Code 93 full ASCII", SymbolKind::Linear, encodeCode93FullAscii},
    {13, "GS1-128", SymbolKind::Linear, encodeGs1_128},
    {14, "HIBC", SymbolKind::Linear, encodeHibc},
    {15, "UPC-E number system 0", SymbolKind::Linear, encodeUpcESystem0},
    {16, "UPC-E number system 1", SymbolKind::Linear, encodeUpcESystem1},
    {17, "", SymbolKind::None, nullptr},
    {18, "", SymbolKind::None, nullptr},
    {19, "", SymbolKind::None, nullptr},
    {kDataMatrixType, "Data Matrix", SymbolKind::DataMatrix, nullptr},
}};

}  // namespace

// A linear scan returns the first row with a matching type. A type with no row, such as 21 or −1,
// gives nullptr.
const Symbology *findSymbology(int type) {
  for (const Symbology &s : kSymbologies)
    if (s.type == type) return &s;
  return nullptr;
}

}  // namespace ziva::preview
