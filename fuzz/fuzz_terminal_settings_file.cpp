// The terminal's settings file: any bytes read as a settings file must
// give an object whose written file reads back to the same file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/cgen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  vastrel::CGen settings;
  settings.ReadSettingsText(std::string(reinterpret_cast<const char *>(data), size));
  const std::string written = settings.SettingsText();
  vastrel::CGen again;
  again.ReadSettingsText(written);
  if (again.SettingsText() != written) __builtin_trap();
  return 0;
}
