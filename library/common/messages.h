// Every message box the library raises goes to one handler: by default the
// platform's message box (a line on standard error where there is none).
#pragma once

#include <string>

namespace ziva {

using MessageHandler = void (*)(const char *caption, const char *text);

// nullptr restores the default handler.
void setMessageHandler(MessageHandler handler);

// Stands in for MessageBoxA(nullptr, text, caption, ...).
void showMessage(const std::string &caption, const std::string &text);

}  // namespace ziva
