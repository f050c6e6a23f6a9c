#include "common/messages.h"

#include "platform/message_box.h"

namespace ziva {
namespace {

const MessageHandler kDefaultHandler = &platform::showMessageBox;
MessageHandler g_handler = kDefaultHandler;

}  // namespace

void setMessageHandler(MessageHandler handler) { g_handler = handler ? handler : kDefaultHandler; }

void showMessage(const std::string &caption, const std::string &text) {
  // A client's handler is foreign code; whatever it does, it gets plain C strings.
  g_handler(caption.c_str(), text.c_str());
}

}  // namespace ziva
