// What printer-sim needs to show a label: a painter with its canvas, and the
// canvas written as a picture. It lives in a module of its own
// (printer-sim-labels.so, with FreeType, libdmtx and libpng) that the
// simulator loads only when it is asked to keep its labels.
#pragma once

#include <string>
#include <string_view>

#include "preview/interpreter/field_events.h"

namespace printersim {

class LabelRenderer {
 public:
  virtual ~LabelRenderer() = default;
  // Paints the printer's fields onto the canvas of the label being printed.
  virtual ziva::preview::FieldPainter &painter() = 0;
  // A blank canvas for the next label.
  virtual void clear() = 0;
  // The label area (the used part of the canvas, as the preview cuts its
  // picture) as a 1-bit PNG at path, whole or not at all. Empty, or what
  // went wrong.
  virtual std::string writePng(const std::string &path) = 0;
  // Printer text (Windows-1252) as UTF-8.
  virtual std::string utf8(std::string_view text) = 0;
};

// The module's one export: a new renderer, owned by the caller.
using CreateLabelRenderer = LabelRenderer *(*)();
// In a folder of its own: a shared object right in the program folder would
// make the package call ldconfig for a module nothing links against.
inline constexpr const char *kLabelModuleFile = "modules/printer-sim-labels.so";
inline constexpr const char *kCreateLabelRenderer = "printersim_create_label_renderer";

}  // namespace printersim
