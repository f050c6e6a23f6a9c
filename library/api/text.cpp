// Exports of the text services: network printer names, the one-string
// service and the language texts.
#include <string>
#include <string_view>

#include "Ziva_XDQ.h"
#include "common/export_guard.h"
#include "text/language_file.h"
#include "text/network_names.h"
#include "text/one_string.h"

namespace {

// Null text reads as an empty view, so the text services below never receive a null pointer.
std::string_view in(const char *text) { return text ? std::string_view(text) : std::string_view(); }

// Narrows a byte count to the 16-bit result type by plain conversion, without clamping.
int16_t length16(std::size_t n) { return static_cast<int16_t>(n); }

}  // namespace

extern "C" XDQ_API int16_t XDQ_GetNetworkNames(const char *folder, int32_t /*unused*/, const char *section,
                                               char *names) {
  // The lock is taken before the null check, so even a refused call waits for any running export.
  const ziva::ExportLock lock;
  if (!names) return 0;
  return ziva::guarded<int16_t>(0, [&] {
    // The whole list is built in the library's own string before any byte reaches `names`, which
    // must hold 3466 bytes.
    const std::string list = ziva::text::networkNameList(in(folder), in(section));
    ziva::copyOut(list, names);
    // The result is the fixed printer count, not the number of bytes written into `names`.
    return static_cast<int16_t>(ziva::text::kNetworkNameCount);
  });
}

extern "C" XDQ_API int16_t XDQ_GetOneString(int16_t selector, const char *text, char *buffer) {
  const ziva::ExportLock lock;
  // The symbol mode answers without a buffer too: it only measures then.
  if (!buffer && selector != ')') return 0;
  // Any exception from the service becomes 0, the same result as a refusal.
  return ziva::guarded<int16_t>(0, [&] { return ziva::text::oneString(selector, text, buffer); });
}

extern "C" XDQ_API int16_t XDQ_Language_GetCurrentFileLanguage(const char *listPath, char *fileName) {
  const ziva::ExportLock lock;
  if (!fileName) return 0;
  // An exception from the lookup comes before copyOut runs, so the buffer stays untouched and 0 is
  // returned.
  return ziva::guarded<int16_t>(
      0, [&] { return length16(ziva::copyOut(ziva::text::currentFileLanguage(in(listPath)), fileName)); });
}

extern "C" XDQ_API int16_t XDQ_Language_GetCurrentLanguageSection(const char *listPath, char *name) {
  const ziva::ExportLock lock;
  if (!name) return 0;
  return ziva::guarded<int16_t>(
      0, [&] { return length16(ziva::copyOut(ziva::text::currentLanguageSection(in(listPath)), name)); });
}

extern "C" XDQ_API int16_t XDQ_Language_GetAllLanguageSection(const char *listPath, char *names) {
  const ziva::ExportLock lock;
  if (!names) return 0;
  return ziva::guarded<int16_t>(
      0, [&] { return length16(ziva::copyOut(ziva::text::allLanguageSections(in(listPath)), names)); });
}

extern "C" XDQ_API void XDQ_Language_SetLanguageSection(const char *listPath, const char *name) {
  const ziva::ExportLock lock;
  // guarded needs a result type, so the body returns a dummy 0; an exception while setting the
  // choice goes unreported.
  ziva::guarded<int>(0, [&] {
    ziva::text::setLanguageSection(in(listPath), in(name));
    return 0;
  });
}

extern "C" XDQ_API int16_t XDQ_Language_GetStringInLanguage(const char *listPath, const char *name,
                                                            const char *key, char *text) {
  const ziva::ExportLock lock;
  if (!text) return 0;
  return ziva::guarded<int16_t>(0, [&] {
    // The buffer holds the default on entry; keep a copy before it is overwritten.
    const std::string def(text);
    return length16(ziva::copyOut(ziva::text::stringInLanguage(in(listPath), in(name), in(key), def), text));
  });
}
