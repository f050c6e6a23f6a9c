// A test's step that must follow something the code under test does while
// it runs its own event loop (a wait for a reply, a connection): checked on
// every turn of the event loop, never after a guessed delay.
#pragma once

#include <QTimer>

#include <functional>
#include <utility>

namespace testsupport {

class WhenReady {
 public:
  WhenReady(std::function<bool()> ready, std::function<void()> act)
      : ready_(std::move(ready)), act_(std::move(act)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!ready_()) return;
      timer_.stop();
      act_();
    });
    timer_.start();
  }
  // Whether the step has been taken.
  bool done() const { return !timer_.isActive(); }

 private:
  std::function<bool()> ready_;
  std::function<void()> act_;
  QTimer timer_;
};

}  // namespace testsupport
