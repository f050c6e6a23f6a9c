#include "link/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <vector>

namespace links {

namespace {
std::vector<QEventLoop *> &activeLoops() {
  static std::vector<QEventLoop *> loops;
  return loops;
}
bool pendingWake = false;
}  // namespace

void EventWait::processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void EventWait::sleep(int maxMs) {
  // Events already queued may hold the wake we are about to wait for.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (pendingWake || maxMs <= 0) {
    pendingWake = false;
    return;
  }
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(maxMs);
  activeLoops().push_back(&loop);
  loop.exec();
  std::erase(activeLoops(), &loop);
  pendingWake = false;
}

void EventWait::wake() {
  if (activeLoops().empty()) {
    pendingWake = true;
    return;
  }
  // Re-entrant waits nest; every one of them must look at its ends again.
  for (QEventLoop *loop : activeLoops()) loop->quit();
}

}  // namespace links
