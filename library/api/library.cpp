// Library-wide exports.
#include "Ziva_XDQ.h"
#include "common/messages.h"

extern "C" XDQ_API void XDQ_SetMessageHandler(XDQ_MessageHandler handler) {
  ziva::setMessageHandler(handler);
}
