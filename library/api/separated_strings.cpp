// The list separator export.
#include "Ziva_XDQ.h"
#include "common/export_guard.h"
#include "text/separator.h"

// The result is the separator's byte count without the NUL, so `out` must hold one more byte.
extern "C" XDQ_API int32_t XDQ_GetSeparatedStringsVC_VB(char *out) {
  const ziva::ExportLock lock;
  return ziva::guarded<int32_t>(0, [&]() -> int32_t {
    if (out == nullptr) return 0;
    return static_cast<int32_t>(ziva::copyOut(ziva::text::kListSeparator, out));
  });
}
