// Shared helpers of the link tests: a Qt application for the event loop, a
// captured message window, and scripted printers on the far end of a
// pseudo-terminal and of a loopback connection.
#pragma once

#include "link/link_globals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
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

// A printer on a loopback port, served by the event loop the link's waits
// run: collects what it receives and answers by script, each step once its
// received total reaches `after`.
class TcpPrinter : public QObject {
 public:
  struct Step {
    int after;
    int pauseMs;
    QByteArray send;
    bool closeAfter = false;
  };

  TcpPrinter() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
      peer = server.nextPendingConnection();
      ++connections;
      if (!greeting.isEmpty()) peer->write(greeting);
      QObject::connect(peer, &QTcpSocket::readyRead, this, [this] {
        received += peer->readAll();
        advance();
      });
      advance();
    });
  }
  quint16 port() const { return server.serverPort(); }
  void run(std::vector<Step> steps) {
    script = std::move(steps);
    next = 0;
    advance();
  }

  QByteArray greeting;
  QByteArray received;
  int connections = 0;
  QPointer<QTcpSocket> peer;

 private:
  void advance() {
    if (!peer || scheduled || next >= script.size() || received.size() < script[next].after) return;
    scheduled = true;
    QTimer::singleShot(script[next].pauseMs, this, [this] {
      scheduled = false;
      if (!peer) return;
      const Step step = script[next++];
      peer->write(step.send);
      if (step.closeAfter) peer->disconnectFromHost();
      advance();
    });
  }

  QTcpServer server;
  std::vector<Step> script;
  std::size_t next = 0;
  bool scheduled = false;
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
