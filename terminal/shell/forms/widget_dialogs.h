// Puts the terminal's messages on screen: the Remark window for the shared
// dialogs, the links' messages and the library's message boxes.
#pragma once

namespace vastrel {

// Installs the window layer's dialogs and hooks; call once a QApplication
// exists. Library hooks are installed only when the library is present.
void InstallWidgetDialogs();

}  // namespace vastrel
