// The painter that draws the emulated printer's fields onto the canvas:
// TrueType text, lines and boxes, barcodes and graphics.
#pragma once

#include <string>

#include "preview/barcodes/datamatrix.h"
#include "preview/interpreter/field_events.h"
#include "preview/render/canvas.h"
#include "preview/render/text.h"

namespace ziva::preview {

class CanvasPainter : public FieldPainter {
 public:
  explicit CanvasPainter(Canvas &canvas) : canvas_(canvas) {}

  int paint(FieldEvent &field) override;
  void forgetFont(const std::string &font) override { text_.forget(font); }

  Canvas &canvas() { return canvas_; }
  // Off, every symbol is made afresh (for comparison).
  void setCaches(bool on) { caches_ = on; }

 private:
  int paintText(FieldEvent &field);
  int paintBarcode(FieldEvent &field);

  Canvas &canvas_;
  TextRenderer text_;
  bool caches_ = true;
  DataMatrixMemo dataMatrix_;
};

}  // namespace ziva::preview
