#include "platform/message_box.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace platform {

void showMessageBox(const char *caption, const char *text) {
#if defined(_WIN32)
  // Task-modal and topmost: the caller may have no window to own the box.
  ::MessageBoxA(nullptr, text ? text : "", caption ? caption : "",
                MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
#else
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
#endif
}

}  // namespace platform
