/*
 * Keeps the text lookup, message sink and stop flags in function-local statics, so each exists on
 * first use whatever order static objects start in. Each flag setter changes its flag, then wakes
 * any waiting loop through EventWait so the change is seen at once.
 */
#include "link/link_globals.h"

#include "link/event_wait.h"

#include <cstdio>

namespace links {

namespace {
TextLookup &lookupSlot() {
  static TextLookup lookup;
  return lookup;
}
MessageSink &sinkSlot() {
  static MessageSink sink;
  return sink;
}
}  // namespace

void setTextLookup(TextLookup lookup) { lookupSlot() = std::move(lookup); }

QString languageText(int textNumber) {
  if (lookupSlot()) return lookupSlot()(textNumber);
  return QStringLiteral("??") + QString::number(textNumber);
}

void setMessageSink(MessageSink sink) { sinkSlot() = std::move(sink); }

void showMessage(const QString &line1, const QString &line2) {
  if (sinkSlot()) {
    sinkSlot()(line1, line2);
    return;
  }
  std::fprintf(stderr, "%s\n%s\n", line1.toLocal8Bit().constData(), line2.toLocal8Bit().constData());
}

WaitFlags &waitFlags() {
  static WaitFlags flags;
  return flags;
}

void setGlobWaitClicked(bool on) {
  waitFlags().GlobWaitClicked = on;
  EventWait::wake();
}

void setCancelFlag(bool on) {
  waitFlags().theCancelFlag = on;
  EventWait::wake();
}

void setStopToSend(bool on) {
  waitFlags().StopToSendGlobal = on;
  EventWait::wake();
}

bool WaitCancelled() { return waitFlags().theCancelFlag; }

}  // namespace links
