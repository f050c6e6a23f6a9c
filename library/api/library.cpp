// Library-wide exports.
#include "Ziva_XDQ.h"
#include "common/export_guard.h"
#include "common/messages.h"

extern "C" XDQ_API void XDQ_SetMessageHandler(XDQ_MessageHandler handler) {
  const ziva::ExportLock lock;
  // Set under the same export lock the other exports take.
  ziva::setMessageHandler(handler);
}
