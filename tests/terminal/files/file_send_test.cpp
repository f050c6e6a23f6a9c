// Whole sends through the link front: a command file over a pseudo-terminal
// and over loopback TCP to a peer that checks the bytes, the unchanged form,
// the editor's temporary file and a link that drops in the middle.
#include "files/command_text.h"
#include "files/file_sender.h"
#include "files_test_support.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "terminal/link_test_support.h"
#include "settings/cgen.h"
#include "user_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace vastrel::files;

namespace {

// A printer on a loopback port that keeps what it receives; it may hang up
// once it has a given number of bytes.
class TcpPeer : public QObject {
 public:
  TcpPeer() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
      peer = server.nextPendingConnection();
      QObject::connect(peer, &QTcpSocket::readyRead, this, [this] {
        received += peer->readAll();
        if (hangUpAfter > 0 && received.size() >= hangUpAfter) {
          peer->abort();
          server.close();
        }
      });
    });
  }
  bool waitReceived(qsizetype count, int maxMs = 30000) {
    QElapsedTimer t;
    t.start();
    while (received.size() < count && t.elapsed() < maxMs)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return received.size() >= count;
  }
  QTcpServer server;
  QTcpSocket *peer = nullptr;
  QByteArray received;
  qsizetype hangUpAfter = 0;
};

// The command file of the whole sends and the bytes a printer must see.
struct Job {
  QByteArray command;
  QByteArray expected;
};

Job makeJob(const QString &folder) {
  QFile font(QDir(folder).filePath("f.TTF"));
  font.open(QIODevice::WriteOnly);
  QByteArray fontBytes;
  for (int i = 0; i < 3000; ++i) fontBytes += char(i * 7);
  font.write(fontBytes);
  font.close();
  Job job;
  job.command = QByteArray(
      "REM the font f.ttf\r\nZS\r\n0AFONTNAME01TT\r\n"
      "0B05HEADER-OF-22-CHARSDATA\\0X\r\n0X\\1\r\nZM");
  job.expected = QByteArray(
                     "\x1b"
                     "ZS\r\n") +
                 "\x1b"
                 "AFONTNAME01TT003000\r\n" +
                 "\x1b" + fontBytes +
                 "\x1b"
                 "0B05HEADER-OF-22-CHARS" +
                 QByteArray("DATA\0X", 6) + "\r\n" + "\x1b" + QByteArray("0X\x01\r\n") +
                 "\x1b"
                 "ZM\r\n";
  return job;
}

class FileSend : public ::testing::Test {
 protected:
  void SetUp() override {
    linktest::app();
    platform::setUserStoreFolder(store.path());
    links::waitFlags() = {};
    ClearStopToSend();
    g.StartCode1 = "<ESC>";
    g.EndCode1 = "<CR><LF>";
    g.cCommGeneral.iTimeOutInSeconds = 20;
    env.library = &library;
    env.codes = {QStringLiteral("<ESC>"), {}, {}, QStringLiteral("<CR><LF>"), {}};
    env.programFolder = programDir.path();
  }
  void TearDown() override {
    session.close();
    links::waitFlags() = {};
  }
  void useTcp(quint16 port) {
    g.CommunicationUsed = links::kLinkTcpIp;
    g.TcpIpAdress = "127.0.0.1";
    g.TcpIpPortNumberClient = std::to_string(port);
  }
  void put(const QString &name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  linktest::AppFirst appFirst;
  QTemporaryDir store;
  QTemporaryDir dir;
  QTemporaryDir programDir;
  linktest::MessageCapture linkMessages;
  filestest::RecordingDialogs dialogs;
  filestest::RecordingLibrary library;
  vastrel::CGen g;
  links::LinkSession session;
  SendEnvironment env;
};

TEST_F(FileSend, CommandFileOverAPseudoTerminal) {
  linktest::PtyPrinter printer;
  linktest::PortMap ports;
  ports.map(9, printer.device());
  g.CommunicationUsed = links::kLinkSerial;
  g.NumPort = "9";
  SessionFileLink link(session, g);
  env.link = &link;

  const Job job = makeJob(dir.path());
  put("job.cmd", job.command);
  QByteArray box;
  EXPECT_EQ(SendAFileTo(dir.path(), "job.cmd", kFormInterpreted, box, env), SendOutcome::Sent);
  EXPECT_EQ(box, job.command);  // the box holds the file sent
  ASSERT_TRUE(printer.waitReceived(std::size_t(job.expected.size())));
  EXPECT_EQ(QByteArray::fromStdString(printer.received()), job.expected);
  EXPECT_TRUE(linkMessages.lines.isEmpty()) << linkMessages.lines.join('|').toStdString();
}

TEST_F(FileSend, CommandFileOverLoopbackTcp) {
  TcpPeer peer;
  useTcp(peer.server.serverPort());
  SessionFileLink link(session, g);
  env.link = &link;

  const Job job = makeJob(dir.path());
  put("job.cmd", job.command);
  QByteArray box;
  EXPECT_EQ(SendAFileTo(dir.path(), "job.cmd", kFormInterpreted, box, env), SendOutcome::Sent);
  ASSERT_TRUE(peer.waitReceived(job.expected.size()));
  EXPECT_EQ(peer.received, job.expected);
}

TEST_F(FileSend, UnchangedFormWithProgressAndTheEditorsTemporaryFile) {
  TcpPeer peer;
  useTcp(peer.server.serverPort());
  SessionFileLink link(session, g);
  env.link = &link;
  qint64 lastSent = -1, lastTotal = -1;
  int reports = 0;
  env.progress = [&](qint64 sent, qint64 total) {
    lastSent = sent;
    lastTotal = total;
    ++reports;
  };
  env.currentPathOnly = dir.path();

  QByteArray box;
  for (int i = 0; i < 20000; ++i) box += char(i);
  const QByteArray sent = box;
  EXPECT_EQ(SendAFileTo({}, {}, kFormUnchanged, box, env), SendOutcome::Sent);
  ASSERT_TRUE(peer.waitReceived(sent.size()));
  EXPECT_EQ(peer.received, sent);
  EXPECT_EQ(lastSent, sent.size());
  EXPECT_EQ(lastTotal, sent.size());
  EXPECT_GT(reports, 1);
  EXPECT_FALSE(QFile::exists(dir.filePath(kTempCommandFile)));
}

TEST_F(FileSend, StopEndsAnUnchangedSend) {
  TcpPeer peer;
  useTcp(peer.server.serverPort());
  SessionFileLink link(session, g);
  env.link = &link;
  put("big.hex", QByteArray(1024 * 1024, 'h'));
  // The operator stops once the send has begun to move.
  env.progress = [](qint64 sent, qint64) {
    if (sent > 0) RequestStopToSend();
  };
  QByteArray box;
  EXPECT_EQ(SendAFileTo(dir.path(), "big.hex", kFormUnchanged, box, env), SendOutcome::Stopped);
  QCoreApplication::processEvents();
  EXPECT_LT(peer.received.size(), 1024 * 1024);
  EXPECT_TRUE(dialogs.lines.isEmpty());
}

TEST_F(FileSend, LinkThatDropsStopsWithAMessage) {
  TcpPeer peer;
  peer.hangUpAfter = 4096;
  useTcp(peer.server.serverPort());
  SessionFileLink link(session, g);
  env.link = &link;
  put("big.hex", QByteArray(4 * 1024 * 1024, 'h'));
  QByteArray box;
  EXPECT_EQ(SendAFileTo(dir.path(), "big.hex", kFormUnchanged, box, env), SendOutcome::LinkFailed);
  EXPECT_TRUE(dialogs.lines.join('|').contains("big.hex"));
}

TEST_F(FileSend, NothingGoesOutWhenTheLinkDoesNotOpenOrTheFileCannotBeRead) {
  filestest::RecordingLink link;
  env.link = &link;
  QByteArray box("ZS");
  link.openWorks = false;
  EXPECT_EQ(SendAFileTo(dir.path(), "job.cmd", kFormInterpreted, box, env), SendOutcome::NotOpened);
  link.openWorks = true;
  EXPECT_EQ(SendAFileTo(dir.path(), "absent.cmd", kFormInterpreted, box, env), SendOutcome::Unreadable);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_EQ(link.closes, 1);
  EXPECT_TRUE(dialogs.lines.join('|').contains("absent.cmd"));
}

TEST_F(FileSend, ProgrammingModeFirst) {
  filestest::RecordingLink link;
  env.link = &link;
  env.codes = {QStringLiteral("<ESC>"), QStringLiteral(","), QStringLiteral("0"), QStringLiteral("<CR><LF>"),
               QStringLiteral("07")};
  EXPECT_TRUE(SwitchToProgrammingMode(env, 50));
  EXPECT_EQ(link.writes, std::vector<QByteArray>{QByteArray("\x1b"
                                                            "07,0CIPROG\r\n")});
  EXPECT_EQ(link.closes, 1);

  link.failAfter = 0;
  EXPECT_FALSE(SwitchToProgrammingMode(env, 50));
  link.failAfter = -1;
  // A stop during the pause keeps the firmware back.
  env.stopRequested = [] {
    RequestStopToSend();
    return StopToSendRequested();
  };
  EXPECT_FALSE(SwitchToProgrammingMode(env, 60000));
}

}  // namespace
