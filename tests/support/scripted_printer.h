// A printer on a loopback port (port 0) that follows a small script, run by
// the test's own event loop: it answers "OK" and a line feed to every line,
// keeps an error list that it gives for "ZZ", and can refuse chosen lines,
// stall at a line, hang up after a number of lines, or hold off reading.
// Every piece it receives is kept with the time it came.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <set>
#include <vector>

namespace testsupport {

class ScriptedPrinter : public QObject {
 public:
  struct Script {
    // Hangs up once this many command lines are acknowledged; -1 never.
    qint64 hangUpAfter = -1;
    // Before answering this line (1 = first), falls silent for stallMs.
    qint64 stallAt = -1;
    int stallMs = 0;
    // Lines (1 = first, "ZZ" requests not counted) refused with `refusal`:
    // acknowledged like the others, their error joins the list.
    std::set<qint64> refuse;
    int refusal = 1034;
    // Answers at most one line per this many milliseconds; 0 at once.
    int lineEveryMs = 0;
    // Reads nothing until read() is called: what is sent waits in the
    // system's queues.
    bool holdOff = false;
  };

  struct Piece {
    qint64 atMs;
    int connection;
    QByteArray bytes;
  };

  explicit ScriptedPrinter(Script script) : script_(std::move(script)) {
    clock_.start();
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *s = server_.nextPendingConnection()) {
        peer_ = s;
        ++connections;
        if (script_.holdOff) s->setReadBufferSize(1);
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
          if (!script_.holdOff) take(s);
        });
      }
    });
  }

  quint16 port() const { return server_.serverPort(); }

  // Starts reading what is held off.
  void read() {
    script_.holdOff = false;
    if (peer_) {
      peer_->setReadBufferSize(0);
      take(peer_);
    }
  }

  // Runs the event loop for `ms`.
  static void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }

  QByteArray received() const {
    QByteArray all;
    for (const Piece &p : pieces) all += p.bytes;
    return all;
  }

  std::vector<Piece> pieces;
  int connections = 0;
  qint64 lines = 0;  // command lines answered
  bool hungUp = false;

 private:
  void take(QTcpSocket *s) {
    const QByteArray bytes = s->readAll();
    if (bytes.isEmpty()) return;
    pieces.push_back({clock_.elapsed(), connections, bytes});
    pending_ += bytes;
    answer();
  }

  void answer() {
    while (!hungUp && !stalled_ && peer_) {
      const qsizetype end = pending_.indexOf('\n');
      if (end < 0) return;
      const QByteArray line = pending_.left(end);
      if (line.trimmed().endsWith("ZZ")) {
        pending_.remove(0, end + 1);
        QByteArray reply;
        for (int n : errors_) reply += "\x1bZ" + QByteArray::number(n) + "\n";
        if (errors_.isEmpty()) reply += "\x1bZ00\n";
        peer_->write(reply + "OK\n");
        continue;
      }
      const qint64 number = lines + 1;
      if (number == script_.stallAt && script_.stallMs > 0) {
        script_.stallAt = -1;
        stalled_ = true;
        QTimer::singleShot(script_.stallMs, this, [this] {
          stalled_ = false;
          answer();
        });
        return;
      }
      pending_.remove(0, end + 1);
      lines = number;
      if (script_.refuse.count(number)) {
        errors_.append(script_.refusal);
        // The printer's list keeps its sixteen newest errors.
        if (errors_.size() > 16) errors_.removeFirst();
      }
      peer_->write("OK\n");
      if (script_.lineEveryMs > 0) {
        stalled_ = true;
        QTimer::singleShot(script_.lineEveryMs, this, [this] {
          stalled_ = false;
          answer();
        });
      }
      if (lines == script_.hangUpAfter) {
        // It stops talking and closes its side, but goes on reading: a
        // close with unread data would be a reset, which may cost the far
        // end the acknowledgements it has not read yet.
        hungUp = true;
        peer_->flush();
        ::shutdown(int(peer_->socketDescriptor()), SHUT_WR);
        server_.close();
      }
    }
  }

  Script script_;
  QTcpServer server_;
  QTcpSocket *peer_ = nullptr;
  QElapsedTimer clock_;
  QByteArray pending_;
  QList<int> errors_;
  bool stalled_ = false;
};

}  // namespace testsupport
