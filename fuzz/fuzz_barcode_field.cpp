// Barcode records come from format files: any bytes after the "B".
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "preview/barcodes/barcode_field.h"

using namespace ziva::preview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  // Fields only add dots to the canvas and never read it, so what earlier
  // inputs drew changes nothing; clearing it would be most of a run.
  static Canvas canvas;
  BarcodeContext context;
  context.printerRotation = data[0] % 8;
  // A text renderer that hands back strips of odd shapes, as a font might.
  context.renderText = [&](std::string_view text, int height, TextStrip &out) {
    out.width = static_cast<int>(text.size()) * 3 - (data[0] & 1);
    out.height = height % 50;
    out.dots.assign(
        static_cast<std::size_t>(out.width > 0 ? out.width : 0) * out.height / ((data[0] & 2) ? 2 : 1), 1);
    return (data[0] & 4) ? 1076 : 0;
  };
  std::string_view record(reinterpret_cast<const char *>(data + 1), size - 1);
  int rc = drawBarcodeField(canvas, record, context);
  if (rc < 0) std::abort();
  return 0;
}
