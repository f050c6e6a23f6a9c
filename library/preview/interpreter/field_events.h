// What the emulated printer prints, as events: each field of a stored format
// with its resolved data, handed to a painter and then to a listener. The
// canvas painter draws them; a painter that draws nothing serves a printer
// that only answers commands; a listener lists what a label holds.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "preview/render/dots.h"

namespace ziva::preview {

enum class FieldKind { kText, kLineBox, kBarcode, kGraphic };

// "text", "line", "barcode", "graphic".
const char *fieldKindName(FieldKind kind);

// A box on the canvas in dots; empty (0 x 0 at the field's anchor) when the
// painter drew nothing.
struct FieldRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct FieldEvent {
  FieldKind kind = FieldKind::kText;
  int line = 0;      // number of the stored format line that made it, from 1
  std::string data;  // text after its elements, barcode data, graphic name
  FieldRect rect;    // set by the painter
  int x = 0;         // anchor
  int y = 0;
  int rotation = 0;  // quarter turns clockwise

  // Text: face bytes, sizes in points, alignment 0 start / 1 centre / 2 end
  // on the anchor, reverse = white on black.
  std::string font;
  std::string_view face;
  int heightPt = 0;
  int widthPt = 0;
  int alignment = 0;
  bool reverse = false;

  // Line or box: size (negative extends left / up), thickness, fill.
  int width = 0;
  int height = 0;
  int thickness = 0;
  int fill = 0;

  // Barcode: the stored record after its marker, the printer-wide rotation
  // and the face of the human-readable line (empty: none in the store).
  std::string_view record;
  int printerRotation = 0;
  std::string_view readableFace;

  // Graphic: the picture and its enlargement.
  const Dots *dots = nullptr;
  int scale = 1;
};

class FieldPainter {
 public:
  virtual ~FieldPainter() = default;
  // Paints the field and sets field.rect to the box it covers. Returns 0 or
  // the emulated printer's error code (then nothing of the field is drawn).
  virtual int paint(FieldEvent &field) = 0;
  // The face bytes behind a font name changed or went away.
  virtual void forgetFont(const std::string &font) {}
};

// Paints nothing: for a printer that answers commands and never shows a label.
class NullPainter : public FieldPainter {
 public:
  int paint(FieldEvent &field) override;
};

// Told of each field once it is painted, with its error (0 for none).
using FieldListener = std::function<void(const FieldEvent &field, int error)>;

}  // namespace ziva::preview
