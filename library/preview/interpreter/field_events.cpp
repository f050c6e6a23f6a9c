/*
 * Gives each field kind its lowercase name for listings, and lets the painter that draws nothing
 * still report an empty box at the field's anchor.
 */
#include "preview/interpreter/field_events.h"

namespace ziva::preview {

const char *fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kText: return "text";
    case FieldKind::kLineBox: return "line";
    case FieldKind::kBarcode: return "barcode";
    case FieldKind::kGraphic: return "graphic";
  }
  return "?";
}

int NullPainter::paint(FieldEvent &field) {
  field.rect = FieldRect{field.x, field.y, 0, 0};
  return 0;
}

}  // namespace ziva::preview
