// The user's own profile on Windows is the system's win.ini, read through the
// system's own call so that its mapping into the registry applies.
#if defined(_WIN32)

#include "platform/profile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

std::string userProfilePath() {
  char folder[MAX_PATH + 1] = {};
  const UINT n = ::GetWindowsDirectoryA(folder, sizeof folder);
  return std::string(folder, n > 0 && n < sizeof folder ? n : 0) + "\\win.ini";
}

uint32_t GetProfileStringA(const char *section, const char *key, const char *def, char *buf, uint32_t size) {
  return ::GetProfileStringA(section, key, def, buf, size);
}

}  // namespace platform

#endif
