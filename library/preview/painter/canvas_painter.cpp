/*
 * Draws one field event onto canvas_ by its kind (text, line or box, barcode, graphic) and records
 * in field.rect the canvas area it covers. The rect starts as a zero-size box at the field's
 * position and is widened only when something is drawn. Text and a barcode's readable text both go
 * through text_, and a render error code is returned to the caller, 0 otherwise.
 */
#include "preview/painter/canvas_painter.h"

#include <algorithm>
#include <cstdlib>

#include "preview/barcodes/barcode_field.h"
#include "preview/render/dots.h"
#include "preview/render/line_box.h"

namespace ziva::preview {

int CanvasPainter::paint(FieldEvent &field) {
  field.rect = FieldRect{field.x, field.y, 0, 0};
  switch (field.kind) {
    case FieldKind::kText: return paintText(field);
    case FieldKind::kLineBox: {
      drawLineBox(canvas_, field.x, field.y, field.width, field.height, field.thickness, field.fill);
      // A negative width or height draws back from the position: x=100, width=-30 gives a rect at
      // x 70, 30 wide; each side is at least 1 dot.
      field.rect = FieldRect{field.width < 0 ? field.x + field.width : field.x,
                             field.height < 0 ? field.y + field.height : field.y,
                             std::max(std::abs(field.width), 1), std::max(std::abs(field.height), 1)};
      return 0;
    }
    case FieldKind::kBarcode: return paintBarcode(field);
    case FieldKind::kGraphic: {
      // A graphic with no dots draws nothing and keeps the zero-size rect.
      if (!field.dots) return 0;
      placeDots(canvas_, *field.dots, field.x, field.y, field.rotation, field.scale);
      turnedSize(*field.dots, field.rotation, field.scale, field.rect.width, field.rect.height);
      return 0;
    }
  }
  return 0;
}

int CanvasPainter::paintText(FieldEvent &field) {
  TextRun run;
  if (int e = text_.render(field.font, field.face, field.heightPt, field.widthPt, field.data, run)) return e;
  if (run.width == 0) return 0;
  int x = field.x, y = field.y;
  // Alignment: the turned box starts at (0), is centred on (1) or ends at (2)
  // the field's position, along the direction the text runs.
  int shift = field.alignment == 1 ? run.width / 2 : field.alignment == 2 ? run.width : 0;
  // Odd rotations are quarter turns, so the text runs along y, and width and height swap. For
  // alignment 1 and a run 80 wide, the shift is 40.
  if (field.rotation & 1)
    y -= shift;
  else
    x -= shift;
  const bool quarter = (field.rotation & 1) != 0;
  field.rect = FieldRect{x, y, quarter ? run.height : run.width, quarter ? run.width : run.height};
  if (!field.reverse) {
    run.place(canvas_, x, y, field.rotation);
    return 0;
  }
  // Reverse text inverts every dot of the strip, background included, and places it at scale 1.
  Dots strip = run.strip();
  for (auto &d : strip.dot) d = d ? 0 : 1;
  placeDots(canvas_, strip, x, y, field.rotation, 1);
  return 0;
}

int CanvasPainter::paintBarcode(FieldEvent &field) {
  BarcodeContext context;
  context.printerRotation = field.printerRotation;
  // Without caches, no DataMatrix memo is passed, so each symbol is built afresh.
  if (caches_) context.dataMatrix = &dataMatrix_;
  context.renderText = [this, &field](std::string_view text, int heightDots, TextStrip &out) {
    static const std::string kFace = "_ZELBARL";
    // With no readable face, kFontNotFound goes back to the barcode code.
    if (field.readableFace.empty()) return kFontNotFound;
    Dots strip;
    // Sizes in dots: one point per dot at 72 dots per inch.
    int e = text_.render(kFace, field.readableFace, heightDots, heightDots, text, strip, 72);
    out.width = strip.width;
    out.height = strip.height;
    out.dots = std::move(strip.dot);
    return e;
  };
  BarcodeBox box;
  int e = drawBarcodeField(canvas_, field.record, context, &box);
  // The rect changes only on success with a box where right >= left.
  if (e == 0 && box.right >= box.left)
    field.rect = FieldRect{box.left, box.top, box.right - box.left, box.bottom - box.top};
  return e;
}

}  // namespace ziva::preview
