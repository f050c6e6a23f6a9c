// The TCP/IP link and the link session against a printer on a loopback
// server served by the same event loop the link's waits run.
#include "link/class_comm.h"
#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "link/tcp_link.h"
#include "link_test_support.h"
#include "support/when_ready.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace links;
using linktest::TcpPrinter;

namespace {

ClassTcpIp at(quint16 port, const QString &host = QStringLiteral("127.0.0.1")) {
  ClassTcpIp t;
  t.SetValues(port, host);
  return t;
}

bool waitFor(const std::function<bool()> &condition) {
  QElapsedTimer t;
  t.start();
  while (!condition() && t.elapsed() < 20000) EventWait::sleep(10);
  return condition();
}

// A loopback listener whose queue is full: a connection to it stays pending.
class FullListener {
 public:
  FullListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listener_, 0);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    for (int i = 0; i < 4; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
      fillers_.push_back(fd);
    }
  }
  ~FullListener() {
    for (const int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  quint16 port() const { return port_; }

 private:
  int listener_ = -1;
  quint16 port_ = 0;
  std::vector<int> fillers_;
};

class TcpLinkLoopback : public ::testing::Test {
 protected:
  linktest::AppFirst appFirst;
  TcpPrinter printer;
};

}  // namespace

// Every failure to connect names what went wrong and host:port.
TEST_F(TcpLinkLoopback, OpenFailuresNameTheAddress) {
  struct Row {
    QString host;
    QString detail;
  } rows[] = {
      {"no-such-printer.invalid", "host not found: no-such-printer.invalid:2101"},
      {"", ":2101"},
  };
  for (const Row &row : rows) {
    TcpLink link(at(2101, row.host), 1);
    const LinkFailure f = link.open({});
    EXPECT_EQ(f.code, kLinkOpenFailed) << row.host.toStdString();
    EXPECT_EQ(f.textNumber, kTextOpenFailed);
    EXPECT_TRUE(f.detail.endsWith(row.detail)) << f.detail.toStdString();
    EXPECT_FALSE(link.isOpen());
    const Delivery d = link.send("ZS", {});
    EXPECT_TRUE(d.failure);
    EXPECT_TRUE(d.failure.detail.contains(link.address())) << d.failure.detail.toStdString();
  }
}

TEST_F(TcpLinkLoopback, PeerClosingMidReplyKeepsWhatCameAndNamesIt) {
  TcpLink link(at(printer.port()), 30);
  ASSERT_FALSE(link.open({}));
  printer.run({{2, 0, "par", true}});
  const ExchangeResult r = link.exchange("ZS", kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::PeerClosed);
  EXPECT_EQ(r.reply, "par");
  EXPECT_EQ(r.failure.code, kLinkLost);
  EXPECT_EQ(r.failure.detail,
            QStringLiteral("the printer closed the connection (127.0.0.1:%1)").arg(printer.port()));
  EXPECT_FALSE(link.isOpen());
}

// What the printer said before the command is no part of its reply.
TEST_F(TcpLinkLoopback, InputWaitingBeforeAnExchangeIsNotItsReply) {
  printer.greeting =
      "hello\x1b"
      "DONE\n";
  TcpLink link(at(printer.port()), 8);
  ASSERT_FALSE(link.open({}));
  ASSERT_TRUE(waitFor([&] { return !link.acknowledgements().otherReplies().isEmpty(); }));
  printer.run({{2, 0, "fresh OK\n"}});
  const ExchangeResult r = link.exchange("ZS", kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::Complete);
  EXPECT_EQ(r.reply, "fresh OK\n");
}

// The operator's stop reaches the connect phase through the session.
TEST_F(TcpLinkLoopback, SessionStopEndsTheConnectPhase) {
  FullListener full;
  LinkSettings s;
  s.choice = kLinkTcpIp;
  s.tcp = at(full.port());
  s.general.iTimeOutInSeconds = 30;
  LinkSession session(s);
  const auto activity = session.begin(QStringLiteral("waiting for the reply to ZS"));
  ASSERT_TRUE(activity);
  QTimer::singleShot(0, [&] { session.requestStop(); });
  const LinkFailure f = session.link().open(session.stopToken());
  EXPECT_EQ(f.code, kLinkStopped);
  EXPECT_EQ(f.detail, QStringLiteral("stopped while connecting to 127.0.0.1:%1").arg(full.port()));
  EXPECT_FALSE(session.link().isOpen());
}

// The session's link follows its settings: the same settings keep the open
// link, new ones close it (the printer sees the end) and the next use opens
// the link they name.
TEST_F(TcpLinkLoopback, SessionKeepsItsLinkUntilTheSettingsChange) {
  TcpPrinter other;
  LinkSettings s;
  s.choice = kLinkTcpIp;
  s.tcp = at(printer.port());
  LinkSession session(s);
  ASSERT_FALSE(session.link().open({}));
  session.setSettings(s);
  EXPECT_TRUE(session.link().isOpen());
  EXPECT_EQ(printer.connections, 1);

  s.tcp = at(other.port());
  session.setSettings(s);
  EXPECT_TRUE(
      waitFor([&] { return !printer.peer || printer.peer->state() != QAbstractSocket::ConnectedState; }));
  EXPECT_EQ(session.link().address(), QStringLiteral("127.0.0.1:%1").arg(other.port()));
  ASSERT_FALSE(session.link().open({}));
  other.run({{2, 0, "OK\n"}});
  EXPECT_EQ(session.link().exchange("ZS", kReplyOkLf, {}).reply, "OK\n");
  EXPECT_EQ(other.received, "ZS");
  EXPECT_EQ(printer.received, "");
}

// Settings that choose neither link send nothing anywhere and say why.
TEST_F(TcpLinkLoopback, SessionWithNoLinkChosenSendsNothingAndSaysSo) {
  LinkSettings s;
  s.choice = 999;
  s.tcp = at(printer.port());
  LinkSession session(s);
  PrinterLink &link = session.link();
  const LinkFailure f = link.open({});
  EXPECT_EQ(f.code, kLinkOpenFailed);
  EXPECT_EQ(f.detail, "no link chosen (communication setting 999)");
  EXPECT_FALSE(link.isOpen());
  EXPECT_EQ(link.exchange("ZS", kReplyOkLf, {}).end, ExchangeEnd::Failed);
  EXPECT_TRUE(link.send("ZS", {}).failure);
  link.close();
  EXPECT_EQ(printer.connections, 0);
}
