// "Let the user interface run" for the links' waiting loops: instead of
// spinning, a turn sleeps inside a nested event loop until something the loop
// cares about happens (data on the port or socket, a stop flag, a state
// change) or its time is up. Whatever wakes it, the caller's loop then checks
// its ends exactly as before.
#pragma once

#include <QObject>

namespace links {

class EventWait {
 public:
  // Processes pending events without sleeping.
  static void processEvents();
  // Processes events, sleeping until woken or until `maxMs` milliseconds
  // have passed (at least one pending wake returns at once).
  static void sleep(int maxMs);
  // Ends the current sleep (and the next one when nobody sleeps now).
  static void wake();
};

// Connects `signal` of `sender` to EventWait::wake for the object's life.
template <typename Sender, typename Signal>
void wakeOn(const Sender *sender, Signal signal) {
  QObject::connect(sender, signal, [] { EventWait::wake(); });
}

}  // namespace links
