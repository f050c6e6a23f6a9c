// The TCP/IP link and the link front against a printer on a loopback server.
#include "link/comm_all_devices.h"
#include "link/comm_serial.h"
#include "link/comm_tcpip.h"
#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link_test_support.h"
#include "support/bound_port.h"
#include "support/when_ready.h"
#include "user_store.h"
#include "winsock_control.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace links;
using platform::WinsockControl;

namespace {

// A printer on a loopback port: collects what it receives and answers by
// script, each step once its received total reaches `after`.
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

qint64 timed(const std::function<void()> &f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.elapsed();
}

// A loopback port nobody listens on, kept bound until the program ends so
// that no other test's server is given it.
quint16 closedPort() {
  static testsupport::BoundPort closed;
  return closed.port();
}

class TcpLink : public ::testing::Test {
 protected:
  void SetUp() override {
    linktest::app();
    platform::setUserStoreFolder(store.path());
    waitFlags() = {};
    GlobErrorCode = 0;
    general.iTimeOutInSeconds = 20;
    client = std::make_unique<WinsockControl>();
    ASSERT_TRUE(AllDevices_Initialise(kLinkTcpIp, &general, &comm, client.get()));
    comm.cCommTcpIpPort.SetValues(printer.port(), "127.0.0.1");
  }
  void TearDown() override {
    AllDevices_End();
    AllDevices_Release();
    waitFlags() = {};
  }
  bool open() { return AllDevices_Open(&comm, &general, {}, nullptr, 0); }

  linktest::AppFirst appFirst;
  QTemporaryDir store;
  linktest::MessageCapture messages;
  TcpPrinter printer;
  ClassGeneralComm general;
  ClassComm comm;
  std::unique_ptr<WinsockControl> client;
};

}  // namespace

TEST_F(TcpLink, InitialiseHandsTheControlOver) {
  EXPECT_EQ(comm.GlobTypeCommunication, kLinkTcpIp);
  EXPECT_EQ(commTcpIp().TcpIp_ClientWinsock, client.get());
  // Nothing stored: the class's own default address.
  EXPECT_EQ(commTcpIp().TcpIp_ClientSettings->Name, "2101:192.168.1.20");
}

TEST_F(TcpLink, ReplyInThreePiecesCollectedWhole) {
  ASSERT_TRUE(open());
  printer.run({{4, 0, "AB"}, {4, 150, "CD"}, {4, 150, "EF OK\n"}, {4, 50, "late"}});
  const int32_t length = AllDevices_SendAndReceive("ZS\r\n", 0);
  EXPECT_EQ(AllDevices_Reply(), "ABCDEF OK\n");
  EXPECT_EQ(length, 10);
  EXPECT_EQ(printer.received, "ZS\r\n");
  EXPECT_EQ(GlobErrorCode, 0);
  AllDevices_Close();
  EXPECT_EQ(commAllDevices().comm, nullptr);
  EXPECT_EQ(client->State(), WinsockControl::sckClosed);
  EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(TcpLink, ReplyEndRules) {
  const QByteArray esc(1, 27);
  struct Row {
    int32_t flags;
    QByteArray send;
    QString reply;
    bool endsEarly;
  } rows[] = {
      {0, "xOK\nrest", "xOK\nrest", true},
      {0, "OK\r", "OK\r", false},
      {1, "abc" + esc + "READY\r", "abc\x1bREADY\r", true},
      {2, "x", "x", true},
  };
  general.iTimeOutInSeconds = 4;
  for (const Row &row : rows) {
    ASSERT_TRUE(open());
    printer.received.clear();
    printer.run({{2, 20, row.send}});
    qint64 ms = timed([&] { AllDevices_SendAndReceive("ZS", row.flags); });
    EXPECT_EQ(AllDevices_Reply(), row.reply) << row.flags;
    if (row.endsEarly) {
      EXPECT_LT(ms, 3900) << row.flags;
    } else
      EXPECT_GE(ms, 3900) << row.flags;
    AllDevices_Close();
    comm.GlobTypeCommunication = kLinkTcpIp;
  }
}

TEST_F(TcpLink, TimeOutCountsFromLastData) {
  general.iTimeOutInSeconds = 3;
  ASSERT_TRUE(open());
  printer.run({{2, 0, "A"}, {2, 1500, "B"}, {2, 1500, "C"}});
  const qint64 ms = timed([] { AllDevices_SendAndReceive("ZS", 0); });
  EXPECT_EQ(AllDevices_Reply(), "ABC");
  EXPECT_GE(ms, 6000);
}

TEST_F(TcpLink, ConnectionRefused) {
  general.iTimeOutInSeconds = 1;
  const quint16 port = closedPort();
  comm.cCommTcpIpPort.SetValues(port, "127.0.0.1");
  bool opened = true;
  const qint64 ms = timed([&] { opened = open(); });
  EXPECT_FALSE(opened);
  EXPECT_LT(ms, 10000);
  EXPECT_EQ(messages.lines, QStringList({"??1803", QStringLiteral("TcpIp: %1:127.0.0.1").arg(port)}));
  EXPECT_EQ(AllDevices_SendAndReceive("ZS", 0), 0);
}

TEST_F(TcpLink, HostThatDoesNotResolve) {
  general.iTimeOutInSeconds = 1;
  comm.cCommTcpIpPort.SetValues(2101, "no-such-printer.invalid");
  bool opened = true;
  const qint64 ms = timed([&] { opened = open(); });
  EXPECT_FALSE(opened);
  EXPECT_LT(ms, 15000);
  EXPECT_EQ(messages.lines, QStringList({"??1803", "TcpIp: 2101:no-such-printer.invalid"}));
}

TEST_F(TcpLink, NoAddressGiven) {
  general.iTimeOutInSeconds = 1;
  comm.cCommTcpIpPort.SetValues(2101, "");
  bool opened = true;
  const qint64 ms = timed([&] { opened = open(); });
  EXPECT_FALSE(opened);
  EXPECT_LT(ms, 10000);
  EXPECT_EQ(messages.lines, QStringList({"??1803", "TcpIp: 2101:"}));
}

TEST_F(TcpLink, PeerClosesInTheMiddleOfAReply) {
  general.iTimeOutInSeconds = 30;
  ASSERT_TRUE(open());
  printer.run({{2, 0, "par", true}});
  int32_t length = -1;
  const qint64 ms = timed([&] { length = AllDevices_SendAndReceive("ZS", 0); });
  EXPECT_EQ(length, 3);
  EXPECT_EQ(AllDevices_Reply(), "par");
  EXPECT_LT(ms, 20000);
  ASSERT_EQ(messages.lines.size(), 2);
  EXPECT_EQ(messages.lines[0], "??1803");
  EXPECT_TRUE(messages.lines[1].startsWith("TcpIp: "));
}

TEST_F(TcpLink, CancelEndsTheWait) {
  general.iTimeOutInSeconds = 30;
  ASSERT_TRUE(open());
  printer.run({{2, 0, "par"}});
  testsupport::WhenReady cancel([] { return commTcpIp().TcpIp_Reply == "par"; }, [] { setCancelFlag(true); });
  const qint64 ms = timed([] { AllDevices_SendAndReceive("ZS", 0); });
  EXPECT_EQ(AllDevices_Reply(), "par");
  EXPECT_EQ(GlobErrorCode, kErrCancelledByUser);
  EXPECT_LT(ms, 20000);
}

TEST_F(TcpLink, CancelWhileConnecting) {
  general.iTimeOutInSeconds = 30;
  comm.cCommTcpIpPort.SetValues(closedPort(), "127.0.0.1");
  QTimer::singleShot(300, [] { setCancelFlag(true); });
  bool opened = true;
  const qint64 ms = timed([&] { opened = open(); });
  EXPECT_FALSE(opened);
  EXPECT_LT(ms, 20000);
  ASSERT_GE(messages.lines.size(), 2);
  EXPECT_EQ(messages.lines[0], "??1812");
  EXPECT_EQ(messages.lines[1], "??1837");
}

TEST_F(TcpLink, PieceWaitsForSendCompleteOfThePrevious) {
  ASSERT_TRUE(open());
  commTcpIp().TcpIp_ReadyToSend = false;  // a piece under way
  QByteArray seenAtCompletion = "unset";
  QTimer::singleShot(400, [&] {
    seenAtCompletion = printer.received;
    TcpIp_SendComplete();
  });
  bool sent = false;
  const qint64 ms = timed([&] { sent = TcpIp_SendData("X"); });
  EXPECT_TRUE(sent);
  EXPECT_GE(ms, 350);
  EXPECT_EQ(seenAtCompletion, "");
  QElapsedTimer t;
  t.start();
  while (printer.received != "X" && t.elapsed() < 10000) EventWait::sleep(50);
  EXPECT_EQ(printer.received, "X");
}

TEST_F(TcpLink, SendFileInPieces) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  QByteArray content;
  for (int i = 0; i < 1000; ++i) content += char(i * 13);
  file.write(content);
  file.close();
  ASSERT_TRUE(open());
  AllDevices_SendFile(file.fileName());
  QElapsedTimer t;
  t.start();
  while (printer.received.size() < content.size() && t.elapsed() < 10000) EventWait::sleep(50);
  EXPECT_EQ(printer.received, content);
  EXPECT_FALSE(waitFlags().StopToSendGlobal);  // unlike the serial link
  EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(TcpLink, DrainOnOpenDiscardsWaitingBytes) {
  // The printer talks first; a flush drops what is waiting.
  printer.run({{0, 0,
                "hello\x1b"
                "DONE"}});
  ASSERT_TRUE(open());
  QElapsedTimer t;
  t.start();
  while (client->BytesReceived() == 0 && !commTcpIp().TcpIp_DataArrived && t.elapsed() < 10000)
    EventWait::sleep(50);
  TcpIp_Flush();
  EXPECT_EQ(commTcpIp().TcpIp_Reply, "");
  printer.run({{2, 0, "fresh OK\n"}});
  AllDevices_SendAndReceive("ZS", 0);
  EXPECT_EQ(AllDevices_Reply(), "fresh OK\n");
}

TEST_F(TcpLink, NoClientControl) {
  commTcpIp().TcpIp_ClientWinsock = nullptr;
  EXPECT_EQ(TcpIp_SendAndReceive("ZS", 0), 0);
  EXPECT_EQ(messages.lines, QStringList({"??1806", "??1812"}));
  messages.lines.clear();
  EXPECT_FALSE(TcpIp_SendString("ZS"));
  EXPECT_EQ(messages.lines, QStringList({"??1806", "??1812"}));
  commTcpIp().TcpIp_ClientWinsock = client.get();
  // Connected to nothing: no result and nothing shown.
  messages.lines.clear();
  EXPECT_EQ(TcpIp_SendAndReceive("ZS", 0), 0);
  EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(TcpLink, ServerGreetsEveryPeerAndListensAgain) {
  WinsockControl server;
  testsupport::BoundPort serverPort(testsupport::BoundPort::ForServer);
  TcpIp_SetServer(&server, serverPort.port(), nullptr);
  TcpIp_WireServerEvents(&server);
  commTcpIp().TcpIp_ServerBuffer.clear();
  EXPECT_EQ(TcpIp_Listen(), "Listening...");
  ASSERT_EQ(server.State(), WinsockControl::sckListening);
  const quint16 port = server.LocalPort();
  ASSERT_GT(port, 0);

  for (int round = 0; round < 2; ++round) {
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QByteArray greeting;
    QElapsedTimer t;
    t.start();
    while (greeting.size() < 15 && t.elapsed() < 10000) {
      EventWait::sleep(20);
      greeting += peer.readAll();
    }
    EXPECT_EQ(greeting, "connected...OK\n") << round;
    EXPECT_EQ(server.State(), WinsockControl::sckConnected);
    peer.write("hello");
    t.restart();
    while (!commTcpIp().TcpIp_ServerBuffer.endsWith("hello") && t.elapsed() < 10000) EventWait::sleep(20);
    EXPECT_TRUE(commTcpIp().TcpIp_ServerDataArrived);
    peer.disconnectFromHost();
    t.restart();
    while (server.State() != WinsockControl::sckListening && t.elapsed() < 10000) EventWait::sleep(20);
    EXPECT_EQ(server.State(), WinsockControl::sckListening) << round;
    EXPECT_EQ(server.LocalPort(), port);
  }
  EXPECT_EQ(commTcpIp().TcpIp_ServerBuffer, "hellohello");
  TcpIp_CloseAll();
  EXPECT_EQ(server.State(), WinsockControl::sckClosed);
}

TEST_F(TcpLink, PrepareTakesOnlyGivenPorts) {
  struct Row {
    uint16_t clientPort;
    QString address;
    uint16_t serverPort;
    QString clientName;
    uint16_t serverPortOut;
  } rows[] = {
      {9100, "10.0.0.5", 3000, "9100:10.0.0.5", 3000},
      {0, "10.9.9.9", 0, "9100:10.0.0.5", 3000},
      {0, "", 4000, "9100:10.0.0.5", 4000},
      {2101, "host", 0, "2101:host", 4000},
  };
  for (const Row &row : rows) {
    AllDevices_Prepare(&general, nullptr, row.clientPort, row.address, row.serverPort);
    EXPECT_EQ(commTcpIp().TcpIp_ClientSettings->Name, row.clientName);
    EXPECT_EQ(commTcpIp().TcpIp_ServerSettings->NumPortClient, row.serverPortOut);
  }
}

// The front with no link or an unknown one does nothing.
TEST(LinkFront, UnknownChoiceDoesNothing) {
  linktest::app();
  linktest::MessageCapture messages;
  ClassComm comm;
  ClassGeneralComm general;
  comm.GlobTypeCommunication = 999;
  AllDevices_Reply() = "kept";
  EXPECT_FALSE(AllDevices_Open(&comm, &general, {}, nullptr, 0));
  EXPECT_EQ(AllDevices_SendAndReceive("ZS", 0), 0);
  EXPECT_EQ(AllDevices_Reply(), "kept");
  EXPECT_FALSE(AllDevices_SendString("ZS"));
  AllDevices_SendFile("/no/such/file");
  AllDevices_Close();
  EXPECT_EQ(commAllDevices().comm, nullptr);
  EXPECT_FALSE(AllDevices_Open(nullptr, &general, {}, nullptr, 0));
  EXPECT_EQ(AllDevices_SendAndReceive("ZS", 0), 0);
  EXPECT_TRUE(messages.lines.isEmpty());
  AllDevices_Release();
}

TEST(LinkFront, SerialExchangeAndForwardingByCurrentChoice) {
  linktest::app();
  QTemporaryDir store;
  platform::setUserStoreFolder(store.path());
  linktest::MessageCapture messages;
  linktest::PtyPrinter printer;
  linktest::PortMap ports;
  ports.map(7, printer.device());
  waitFlags() = {};

  ClassComm comm;
  ClassGeneralComm general;
  ASSERT_TRUE(AllDevices_Initialise(kLinkSerial, &general, &comm, nullptr));
  EXPECT_EQ(comm.cCommSerialPort.NumPort, 2);  // nothing stored
  comm.cCommSerialPort.NumPort = 7;
  general.iTimeOutInSeconds = 20;
  AllDevices_Prepare(&general, &comm.cCommSerialPort, 0, {}, 0);

  ASSERT_TRUE(AllDevices_Open(&comm, &general, {}, nullptr, 0));
  printer.run({{4, 0, "READY OK\n"}});
  EXPECT_EQ(AllDevices_SendAndReceive("ZS\r\n", 0), 9);
  EXPECT_EQ(AllDevices_Reply(), "READY OK\n");
  EXPECT_TRUE(AllDevices_SendString("ZV\r\n"));
  ASSERT_TRUE(printer.waitReceived(8));
  EXPECT_EQ(printer.received(), "ZS\r\nZV\r\n");

  // The choice is read at each call: a close after switching goes to the other link.
  comm.GlobTypeCommunication = kLinkTcpIp;
  AllDevices_Close();
  EXPECT_NE(commSerial().Serial_Handle, 0);
  EXPECT_EQ(commAllDevices().comm, nullptr);
  comm.GlobTypeCommunication = kLinkSerial;
  ASSERT_FALSE(AllDevices_Open(&comm, &general, {}, nullptr, 0));  // still open: 1201
  EXPECT_EQ(GlobErrorCode, kErrPortAlreadyOpen);
  AllDevices_End();
  EXPECT_EQ(commSerial().Serial_Handle, 0);
  EXPECT_EQ(commAllDevices().comm, &comm);  // End keeps it
  AllDevices_Close();
  AllDevices_Release();
}
