// Shared helpers of the link tests: a Qt application for the event loop, a
// captured message window, and a scripted printer on the far end of a
// pseudo-terminal.
#pragma once

#include "link/link_globals.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

inline QCoreApplication &app() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "terminal_tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }
  return *QCoreApplication::instance();
}

// The first member of a fixture whose other members need the event loop.
struct AppFirst {
  AppFirst() { app(); }
};

// Collects what the links show in the message window.
class MessageCapture {
 public:
  MessageCapture() {
    links::setMessageSink([this](const QString &a, const QString &b) { lines << a << b; });
  }
  ~MessageCapture() { links::setMessageSink({}); }
  QStringList lines;
};

// A step of the printer's script: wait until it has received `after` bytes
// in total, pause, then write `send`.
struct Step {
  std::size_t after = 0;
  int pauseMs = 0;
  std::string send;
};

// The printer end of a pseudo-terminal pair; the link opens `device()`.
class PtyPrinter {
 public:
  PtyPrinter();
  ~PtyPrinter();
  std::string device() const { return slavePath; }
  void run(std::vector<Step> script);
  // Writes at once from the test's thread.
  void write(const std::string &bytes);
  // Everything received so far.
  std::string received();
  // Waits (up to `maxMs`) until at least `count` bytes have been received.
  bool waitReceived(std::size_t count, int maxMs = 20000);
  // Closes the printer end: the link sees the device vanish.
  void hangUp();

 private:
  void readerLoop();
  int master = -1;
  int slaveKeep = -1;
  std::string slavePath;
  std::thread reader;
  std::thread writer;
  std::mutex mutex;
  std::condition_variable changed;
  std::string inbox;
  std::atomic<bool> stopping{false};
};

// A [SerialPorts] file mapping COM ports to devices, installed for the test.
class PortMap {
 public:
  PortMap();
  ~PortMap();
  void map(int port, const std::string &device);

 private:
  std::string path;
};

}  // namespace linktest
