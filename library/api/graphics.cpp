// Bitmap conversion and graphics record exports.
#include "Ziva_XDQ.h"
#include "common/export_guard.h"
#include "graphics/bmp_convert.h"
#include "graphics/graphics_record.h"

// The result code comes straight from bmpToCommandFile, run under the export lock with 0 as
// guarded's fallback value.
extern "C" XDQ_API int16_t BMP_TO_XDQCommandFile(const char *source, const char *destination,
                                                 int32_t printerVersion) {
  const ziva::ExportLock lock;
  return ziva::guarded<int16_t>(
      0, [&] { return ziva::graphics::bmpToCommandFile(source, destination, printerVersion); });
}

extern "C" XDQ_API int16_t XDQ_DeleteGlobalGraphicsFile(const char *graphicName, uint16_t number) {
  const ziva::ExportLock lock;
  // Same pattern as the bitmap export: deleteGlobalGraphicsFile decides the result, and 0 is what
  // guarded falls back on.
  return ziva::guarded<int16_t>(
      0, [&] { return ziva::graphics::deleteGlobalGraphicsFile(graphicName, number); });
}
