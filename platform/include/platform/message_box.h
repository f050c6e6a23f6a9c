// MessageBoxA(nullptr, text, caption, MB_OK) for a library without a window
// of its own: a real message box on Windows, one line on standard error
// where there is no window system to ask.
#pragma once

namespace platform {

void showMessageBox(const char *caption, const char *text);

}  // namespace platform
