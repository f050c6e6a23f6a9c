// Barcode fields of the emulated printer: one stored "B" record in, dots on
// the canvas and the printer's error code out.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "preview/barcodes/datamatrix.h"
#include "preview/render/canvas.h"

namespace ziva::preview {

// Error codes a barcode field records as the emulated printer's last error.
namespace barcode_error {
inline constexpr int kOk = 0;
inline constexpr int kNoSymbology = 1048;
inline constexpr int kInvalidData = 1054;
inline constexpr int kSymbolTooWide = 1128;
// 1075..1078 come from the human-readable text renderer unchanged;
// a Data Matrix failure is 2000 + the encoder's code (1990..1999).
inline constexpr int kDataMatrixBase = 2000;
}  // namespace barcode_error

inline constexpr int kMaxBarcodeWidthDots = 2560;

// An upright 1-bit picture of the human-readable line; one byte per dot,
// row-major, top row first, non-zero = black.
struct TextStrip {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;
};

// Renders `text` upright with the "_ZELBARL" face at about `heightDots` dot
// rows into `out`. Returns 0, or the font failure 1075..1078. The field
// rotates and places the strip itself.
using HumanReadableRenderer = std::function<int(std::string_view text, int heightDots, TextStrip &out)>;

struct BarcodeContext {
  // Sum of the printer-wide rotation settings, in quarter turns (any integer).
  int printerRotation = 0;
  // Empty: the human-readable line is left out (no error).
  HumanReadableRenderer renderText;
  // Null: every Data Matrix symbol is encoded afresh.
  DataMatrixMemo *dataMatrix = nullptr;
};

// The canvas box a field covers, before clipping: [left, right) x [top, bottom).
struct BarcodeBox {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  void add(int x, int y, int w, int h);
};

// Prints one stored barcode record. `record` is the stored format line, with
// or without its leading "B" marker, without the line end. Returns 0 or the
// emulated printer's error code; on error nothing of the field is drawn.
// When box is given, it receives the box the field covers.
int drawBarcodeField(Canvas &canvas, std::string_view record, const BarcodeContext &context,
                     BarcodeBox *box = nullptr);

}  // namespace ziva::preview
