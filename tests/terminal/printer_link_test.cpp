// The link objects (TcpLink, SerialLink, LinkSession) against a printer on a
// loopback socket served from its own thread, and on a pseudo-terminal.
#include "link/class_comm.h"
#include "link/link_session.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "link/event_wait.h"
#include "link/reply_end.h"
#include "link_test_support.h"
#include "support/bound_port.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace links;

namespace {

// A printer on a loopback port, in its own thread with plain blocking
// sockets: it reads `pieceSize` bytes at a time with `pauseMs` between
// reads, answers "OK" LF to every LF it reads, and closes once the peer has
// half-closed. It accepts one connection.
class ThreadPrinter {
 public:
  explicit ThreadPrinter(int pieceSize = 65536, int pauseMs = 0, bool answer = true, qint64 closeAfter = -1)
      : pieceSize_(pieceSize), pauseMs_(pauseMs), answer_(answer), closeAfter_(closeAfter) {
    start();
  }
  // Answers the first read with `script`: each piece after its pause.
  explicit ThreadPrinter(std::vector<std::pair<int, std::string>> script)
      : pieceSize_(65536), pauseMs_(0), answer_(false), closeAfter_(-1), script_(std::move(script)) {
    start();
  }
  void start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listener_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ThreadPrinter() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  quint16 port() const { return port_; }
  // Bytes read by the printer plus those waiting in its receive queue.
  qint64 arrived() const {
    int inQueue = 0;
    const int fd = peer_.load();
    if (fd >= 0) ::ioctl(fd, FIONREAD, &inQueue);
    return read_.load() + inQueue;
  }
  qint64 bytesRead() const { return read_.load(); }
  bool sawCleanEnd() const { return cleanEnd_.load(); }
  bool finished() const { return finished_.load(); }

 private:
  void serve() {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    peer_ = fd;
    std::string buffer(size_t(pieceSize_), '\0');
    while (true) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got <= 0) {
        cleanEnd_ = got == 0;
        break;
      }
      if (!script_.empty()) {
        for (const auto &[pause, piece] : script_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(pause));
          ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        }
        script_.clear();
      }
      if (answer_) {
        std::string acks;
        for (ssize_t i = 0; i < got; ++i)
          if (buffer[size_t(i)] == '\n') acks += "OK\n";
        if (!acks.empty()) ::send(fd, acks.data(), acks.size(), MSG_NOSIGNAL);
      }
      read_ += got;
      if (closeAfter_ >= 0 && read_.load() >= closeAfter_) {
        cleanEnd_ = true;
        break;
      }
      if (pauseMs_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
    }
    peer_ = -1;
    ::close(fd);
    finished_ = true;
  }

  int pieceSize_;
  int pauseMs_;
  bool answer_;
  qint64 closeAfter_;
  std::vector<std::pair<int, std::string>> script_;
  int listener_ = -1;
  quint16 port_ = 0;
  std::thread thread_;
  std::atomic<int> peer_{-1};
  std::atomic<qint64> read_{0};
  std::atomic<bool> cleanEnd_{false};
  std::atomic<bool> finished_{false};
};

ClassTcpIp loopback(quint16 port) {
  ClassTcpIp t;
  t.SetValues(port, QStringLiteral("127.0.0.1"));
  return t;
}

QByteArray lines(int count, int length = 40) {
  QByteArray out;
  for (int i = 0; i < count; ++i)
    out += "\x1b,0L" + QByteArray::number(i).rightJustified(length - 6, '0') + "\n";
  return out;
}

bool waitFor(const std::function<bool()> &condition, int maxMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!condition() && t.elapsed() < maxMs) EventWait::sleep(10);
  return condition();
}

class Links : public ::testing::Test {
 protected:
  linktest::AppFirst appFirst;
};

TEST_F(Links, ConnectionFailuresNameReasonAndAddress) {
  const testsupport::BoundPort closed;
  const quint16 port = closed.port();
  TcpLink refused(loopback(port), 2);
  const LinkFailure f = refused.open({});
  EXPECT_EQ(f.code, kLinkOpenFailed);
  EXPECT_EQ(f.detail, QStringLiteral("connection refused by 127.0.0.1:%1").arg(port));
  EXPECT_FALSE(refused.isOpen());

  // A stop ends the connect phase like any wait: a listener whose queue
  // is full leaves the next connection pending.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(listener, 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    fillers.push_back(fd);
  }
  TcpLink stopped(loopback(ntohs(a.sin_port)), 8);
  QElapsedTimer t;
  t.start();
  const LinkFailure s = stopped.open([&] { return t.elapsed() > 300; });
  EXPECT_EQ(s.code, kLinkStopped);
  EXPECT_EQ(s.detail, QStringLiteral("stopped while connecting to 127.0.0.1:%1").arg(ntohs(a.sin_port)));
  for (const int fd : fillers) ::close(fd);
  ::close(listener);

  TcpLink notOpen(loopback(port), 2);
  const ExchangeResult r = notOpen.exchange("ZS", kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::Failed);
  EXPECT_TRUE(r.failure.detail.contains(QStringLiteral("127.0.0.1:%1").arg(port)));
}

TEST_F(Links, TcpExchangeEndsOnOkAndTheLinkCountsAcknowledgements) {
  ThreadPrinter printer;
  TcpLink link(loopback(printer.port()), 8);
  ASSERT_FALSE(link.open({}));
  const ExchangeResult r = link.exchange("\x1b,0ZS\n", kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::Complete);
  EXPECT_EQ(r.reply, "OK\n");
  EXPECT_EQ(link.acknowledgements().acknowledged(), 1);
  link.close();
  EXPECT_TRUE(waitFor([&] { return printer.finished(); }));
  EXPECT_TRUE(printer.sawCleanEnd());
}

// The printer answers every line; the link closes at once after handing
// on 20,000 of them: close reads every reply and the printer sees a clean
// end of data, never a reset, with every byte read.
TEST_F(Links, TcpCloseLosesNothing) {
  ThreadPrinter printer(4096);
  TcpLink link(loopback(printer.port()), 8);
  ASSERT_FALSE(link.open({}));
  const QByteArray data = lines(20000);
  const Delivery d = link.send(data, {}, 20000);
  EXPECT_FALSE(d.failure) << d.failure.detail.toStdString();
  link.close();
  EXPECT_TRUE(waitFor([&] { return printer.finished(); }));
  EXPECT_TRUE(printer.sawCleanEnd());
  EXPECT_EQ(printer.bytesRead(), data.size());
  EXPECT_EQ(link.acknowledgements().acknowledged(), 20000);
  EXPECT_EQ(link.takeReceived().count("OK\n"), 20000);
}

// A printer that talks without end: the close still lets go, within the
// reply time-out, with what came kept.
TEST_F(Links, TcpCloseEndsWhileThePrinterNeverFallsQuiet) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(listener, 1);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
  std::atomic<bool> gone{false};
  std::thread talker([&] {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    const std::string line = "\x1bSTATUS 0\n";
    while (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::close(fd);
    gone = true;
  });
  TcpLink link(loopback(ntohs(a.sin_port)), 1);
  ASSERT_FALSE(link.open({}));
  // Its lines unknown, the close listens until the printer is quiet.
  EXPECT_FALSE(link.send("\x1b,0ZS\n", {}, -1).failure);
  link.close();
  EXPECT_FALSE(link.isOpen());
  EXPECT_TRUE(link.takeReceived().contains("STATUS 0"));
  EXPECT_TRUE(waitFor([&] { return gone.load(); }));
  talker.join();
  ::close(listener);
}

// A printer that reads slowly: progress moves, and it says "all delivered"
// only when every byte has left this side. The link sees no further than
// its own send queue, and the printer holds up to one read piece between
// reading it and counting it, so a count may run ahead of the printer's by
// that much and no more; once told "whole", the printer gets every byte
// without another being sent.
TEST_F(Links, TcpProgressCountsOnlyDeliveredBytes) {
  constexpr int kPiece = 16384;
  ThreadPrinter printer(kPiece, 5, false);
  TcpLink link(loopback(printer.port()), 8);
  ASSERT_FALSE(link.open({}));
  const QByteArray data(6 * 1024 * 1024, 'x');
  ASSERT_FALSE(link.send(data, {}).failure);
  std::vector<qint64> seen;
  qint64 mostAhead = 0;
  const Delivery d = link.flush({}, [&](qint64 delivered, qint64) {
    seen.push_back(delivered);
    mostAhead = std::max(mostAhead, delivered - printer.arrived());
  });
  EXPECT_TRUE(d.complete());
  EXPECT_EQ(d.delivered, data.size());
  EXPECT_LE(mostAhead, kPiece);
  EXPECT_TRUE(waitFor([&] { return printer.arrived() >= data.size(); }));
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(seen.front(), data.size());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(Links, TcpStopDuringASendSaysHowFarItGot) {
  ThreadPrinter printer(4096, 5, false);
  TcpLink link(loopback(printer.port()), 8);
  ASSERT_FALSE(link.open({}));
  const QByteArray data(8 * 1024 * 1024, 'x');
  QElapsedTimer t;
  t.start();
  const StopToken stop = [&] { return t.elapsed() > 200; };
  const Delivery sent = link.send(data, stop);
  ASSERT_FALSE(sent.failure);
  EXPECT_TRUE(sent.stopped);
  const Delivery d = link.flush(stop);
  EXPECT_TRUE(d.stopped);
  EXPECT_GT(d.delivered, 0);
  EXPECT_LT(d.delivered, data.size());
  link.close();
}

// "OK" and its line feed in different pieces still end the wait; each
// piece is seen as it comes; what comes after the end is not the reply.
TEST_F(Links, TcpReplyInPieces) {
  ThreadPrinter printer({{0, "AB O"}, {200, "K\n"}, {200, "late"}});
  TcpLink link(loopback(printer.port()), 8);
  ASSERT_FALSE(link.open({}));
  QByteArray shown;
  const ExchangeResult r =
      link.exchange("ZS\r\n", kReplyOkLf, {}, [&](const QByteArray &piece) { shown += piece; });
  EXPECT_EQ(r.end, ExchangeEnd::Complete);
  EXPECT_EQ(r.reply, "AB OK\n");
  EXPECT_EQ(shown, "AB OK\n");
  // Without the request form the exchange does not wait.
  QElapsedTimer t;
  t.start();
  const ExchangeResult now = link.exchange("ZV", kReplyAtOnce | kReplyWhileEmpty, {});
  EXPECT_EQ(now.end, ExchangeEnd::Complete);
  EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(Links, TcpPeerThatClosesIsALinkFailureNamingIt) {
  ThreadPrinter printer(4096, 0, false, 2);
  TcpLink link(loopback(printer.port()), 8);
  ASSERT_FALSE(link.open({}));
  const ExchangeResult r = link.exchange("ZS", kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::PeerClosed);
  EXPECT_EQ(r.failure.detail,
            QStringLiteral("the printer closed the connection (127.0.0.1:%1)").arg(printer.port()));
}

TEST_F(Links, AckCounterKeepsOtherReplies) {
  AckCounter c;
  c.feed("OK\n\x1bS0,Line ON\nO");
  c.feed("K\n\x1bZ12\r\nOK\n");
  EXPECT_EQ(c.acknowledged(), 3);
  EXPECT_EQ(c.otherReplies(), QStringList({"S0,Line ON", "Z12"}));
}

TEST_F(Links, SessionRunsOneThingAtATime) {
  LinkSession session;
  auto first = session.begin(QStringLiteral("waiting for the reply to ZS"));
  ASSERT_TRUE(first);
  EXPECT_TRUE(session.busy());
  EXPECT_FALSE(session.begin(QStringLiteral("sending a file")));
  EXPECT_EQ(session.refusal(), "waiting for the reply to ZS - Esc stops it");
  const StopToken stop = session.stopToken();
  EXPECT_FALSE(stop());
  session.requestStop();
  EXPECT_TRUE(stop());
  first.reset();
  EXPECT_FALSE(session.busy());
  auto second = session.begin(QStringLiteral("sending a file"));
  ASSERT_TRUE(second);
  EXPECT_FALSE(stop());
}

// The line's polls give way: an operator's operation stops them and runs
// once the poll has ended; one that was refused holds them off a while; an
// operation of the operator is never stopped so.
TEST_F(Links, SessionBackgroundOperationsGiveWay) {
  LinkSession session;
  QStringList notes;
  session.setRefusalNotice([&](const QString &note) { notes << note; });
  int ran = 0;
  {
    auto poll = session.beginBackground(QStringLiteral("polling printer 05"));
    ASSERT_TRUE(poll);
    EXPECT_TRUE(session.background());
    EXPECT_TRUE(session.yieldTo([&] { ++ran; }));
    EXPECT_TRUE(session.stopRequested());
    // One waiting operation is enough.
    EXPECT_FALSE(session.yieldTo([&] { ran += 10; }));
  }
  EXPECT_FALSE(session.busy());
  EXPECT_EQ(ran, 0) << "not from inside the ending poll";
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 1);

  {
    auto send = session.begin(QStringLiteral("waiting for the reply to ZS"));
    EXPECT_FALSE(session.background());
    EXPECT_FALSE(session.yieldTo([&] { ++ran; }));
    EXPECT_FALSE(session.stopRequested());
  }
  {
    auto poll = session.beginBackground(QStringLiteral("polling printer 09"));
    ASSERT_TRUE(poll);
    session.refuse();
    EXPECT_TRUE(session.stopRequested());
    EXPECT_EQ(notes, QStringList{"polling printer 09 gave way - start again"});
  }
  EXPECT_TRUE(session.backgroundHeld());
  EXPECT_FALSE(session.beginBackground(QStringLiteral("polling printer 01")));
  // The operator's second try is not held.
  EXPECT_TRUE(session.begin(QStringLiteral("sending a command file")));
}

TEST_F(Links, SessionChoosesTheLinkOfItsSettings) {
  ThreadPrinter printer;
  LinkSettings s;
  s.choice = kLinkTcpIp;
  s.tcp = loopback(printer.port());
  LinkSession session(s);
  EXPECT_EQ(session.link().address(), QStringLiteral("127.0.0.1:%1").arg(printer.port()));
  ASSERT_FALSE(session.link().open({}));
  // Other settings close the open link first.
  s.choice = kLinkSerial;
  session.setSettings(s);
  EXPECT_TRUE(waitFor([&] { return printer.finished(); }));
  EXPECT_TRUE(session.link().address().startsWith("COM"));
}

// Serial over a pseudo-terminal.
class SerialLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    ports.map(kPort, printer.device());
    port.NumPort = kPort;
    general.iTimeOutInSeconds = 2;
  }
  static constexpr int16_t kPort = 7;
  linktest::AppFirst appFirst;
  linktest::PtyPrinter printer;
  linktest::PortMap ports;
  ClassSerialHigh port;
  ClassGeneralComm general;
};

TEST_F(SerialLinks, ExchangeAndStaleInputAfterATimedOutReply) {
  general.iTimeOutInSeconds = 1;
  // The reply comes after the wait gave up: it must not pass for the
  // next command's reply.
  printer.run({{4, 1500, "late OK\n"}, {8, 0, "fresh OK\n"}});
  {
    SerialLink link(port, general);
    ASSERT_FALSE(link.open({}));
    const ExchangeResult r = link.exchange("ZS\r\n", kReplyOkLf, {});
    EXPECT_EQ(r.end, ExchangeEnd::TimedOut);
    EXPECT_TRUE(r.reply.isEmpty());
  }
  ASSERT_TRUE(printer.waitReceived(4));
  std::this_thread::sleep_for(std::chrono::milliseconds(1700));
  SerialLink link(port, general);
  ASSERT_FALSE(link.open({}));
  const ExchangeResult r = link.exchange("ZF\r\n", kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::Complete);
  EXPECT_EQ(r.reply, "fresh OK\n");
}

TEST_F(SerialLinks, SendDeliversAndCloseReadsTheReplies) {
  SerialLink link(port, general);
  ASSERT_FALSE(link.open({}));
  const QByteArray data = lines(200);
  std::string acks;
  for (int i = 0; i < 200; ++i) acks += "OK\n";
  printer.run({{size_t(data.size()), 0, acks}});
  const Delivery d = link.send(data, {}, 200);
  EXPECT_TRUE(d.complete());
  EXPECT_EQ(link.flush({}).delivered, data.size());
  link.close();
  EXPECT_EQ(link.acknowledgements().acknowledged(), 200);
  EXPECT_TRUE(printer.waitReceived(size_t(data.size())));
}

TEST_F(SerialLinks, ReplyInPiecesAndAStopEndsTheWait) {
  general.iTimeOutInSeconds = 30;
  printer.run({{4, 0, "AB"}, {4, 200, "C O"}, {4, 200, "K\nrest"}});
  SerialLink link(port, general);
  ASSERT_FALSE(link.open({}));
  QByteArray shown;
  const ExchangeResult r =
      link.exchange("ZS\r\n", kReplyOkLf, {}, [&](const QByteArray &piece) { shown += piece; });
  EXPECT_EQ(r.end, ExchangeEnd::Complete);
  EXPECT_EQ(r.reply, "ABC OK\nrest");
  EXPECT_EQ(shown, r.reply);
  EXPECT_EQ(printer.received(), "ZS\r\n");
  QElapsedTimer t;
  t.start();
  const ExchangeResult stopped = link.exchange("ZS", kReplyOkLf, [&] { return t.elapsed() > 300; });
  EXPECT_EQ(stopped.end, ExchangeEnd::Stopped);
  EXPECT_LT(t.elapsed(), 20000);
}

// RTS/CTS chosen once (1003, 1004) or left on the device by another program
// never stays on when 1001 or 1002 is chosen.
TEST_F(SerialLinks, FlowControlFlagsDoNotStick) {
  auto crtscts = [&] {
    struct termios tio {};
    const int fd = ::open(printer.device().c_str(), O_RDWR | O_NOCTTY);
    ::tcgetattr(fd, &tio);
    ::close(fd);
    return (tio.c_cflag & CRTSCTS) != 0;
  };
  struct Row {
    int32_t before;
    int32_t after;
    bool expected;
  };
  for (const Row row : {Row{kFlowRts, kFlowDefault, false}, Row{kFlowXonXoffRts, kFlowDsr, false},
                        Row{kFlowDefault, kFlowRts, true}}) {
    general.DataControl = row.before;
    {
      SerialLink link(port, general);
      ASSERT_FALSE(link.open({}));
    }
    general.DataControl = row.after;
    SerialLink link(port, general);
    ASSERT_FALSE(link.open({}));
    EXPECT_EQ(crtscts(), row.expected) << row.before << " then " << row.after;
  }
  // Left on by someone else before the port opens.
  {
    const int fd = ::open(printer.device().c_str(), O_RDWR | O_NOCTTY);
    struct termios tio {};
    ::tcgetattr(fd, &tio);
    tio.c_cflag |= CRTSCTS;
    ::tcsetattr(fd, TCSANOW, &tio);
    ::close(fd);
  }
  ASSERT_TRUE(crtscts());
  general.DataControl = kFlowDefault;
  SerialLink link(port, general);
  ASSERT_FALSE(link.open({}));
  EXPECT_FALSE(crtscts());
}

TEST_F(SerialLinks, OpenFailureNamesThePort) {
  port.NumPort = 8;
  ports.map(8, "/nonexistent/tty");
  SerialLink link(port, general);
  const LinkFailure f = link.open({});
  EXPECT_EQ(f.code, kLinkOpenFailed);
  EXPECT_TRUE(f.detail.contains("COM8 (/nonexistent/tty)")) << f.detail.toStdString();
}

}  // namespace
