#include "common/messages.h"

#include <cstdio>

namespace ziva {
namespace {

void writeToStandardError(const char *caption, const char *text) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

MessageHandler g_handler = &writeToStandardError;

}  // namespace

void setMessageHandler(MessageHandler handler) {
  g_handler = handler ? handler : &writeToStandardError;
}

void showMessage(const std::string &caption, const std::string &text) {
  // A client's handler is foreign code; whatever it does, it gets plain C strings.
  g_handler(caption.c_str(), text.c_str());
}

}  // namespace ziva
