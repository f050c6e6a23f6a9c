// Code 128 data export.
#include "Ziva_XDQ.h"
#include "common/export_guard.h"
#include "preview/barcodes/code128_data.h"

using ziva::preview::Code128Notation;

extern "C" XDQ_API int32_t XDQ_GetBC128Data(const char *text, char *out, int32_t notation) {
  const ziva::ExportLock lock;
  return ziva::guarded<int32_t>(0, [&]() -> int32_t {
    if (text == nullptr || out == nullptr || text[0] == '\0') return 0;
    const std::string data = ziva::preview::convertCode128Data(
        text, notation != 0 ? Code128Notation::At : Code128Notation::Backslash);
    // Never longer than the text, so a buffer sized for the text holds it.
    return static_cast<int32_t>(ziva::copyOut(data, out));
  });
}
