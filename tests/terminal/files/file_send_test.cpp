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
#include "support/scripted_printer.h"
#include "user_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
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
  // This printer acknowledges nothing: the end waits one time-out for it.
  g.cCommGeneral.iTimeOutInSeconds = 2;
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
  g.cCommGeneral.iTimeOutInSeconds = 2;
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
  g.cCommGeneral.iTimeOutInSeconds = 2;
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

QByteArray numberedLines(int count) {
  QByteArray file;
  for (int i = 1; i <= count; ++i) file += "XSYSTIMEOFF " + QByteArray::number(i) + "\r\n";
  return file;
}

// The same file framed as the sender frames it, for the unchanged form.
QByteArray framedLines(int count) {
  QByteArray file;
  for (int i = 1; i <= count; ++i) file += "\x1bXSYSTIMEOFF " + QByteArray::number(i) + "\r\n";
  return file;
}

// Lines the printer refuses are acknowledged like the others; the send's
// end message counts them apart, with their errors in words, from the
// printer's error list read before and after.
TEST_F(FileSend, RefusalsAreToldPerFile) {
  testsupport::ScriptedPrinter printer({.refuse = {10, 50, 90}});
  // An error from before the send stays out of its count.
  testsupport::ScriptedPrinter stale({.refuse = {1}});
  useTcp(printer.port());
  SessionFileLink link(session, g);
  env.link = &link;
  env.errorCheck = true;
  std::vector<vastrel::LogEntry> logged;
  env.logged = [&](const vastrel::LogEntry &e) { logged.push_back(e); };
  SendReport report;
  env.report = &report;
  put("hundred.cmd", numberedLines(100));
  QByteArray box;
  EXPECT_EQ(SendAFileTo(dir.path(), "hundred.cmd", kFormInterpreted, box, env), SendOutcome::Sent);
  ASSERT_TRUE(report.refusals) << report.text(SendOutcome::Sent).toStdString();
  EXPECT_EQ(report.refusals->size(), 3u);
  EXPECT_EQ(report.tally.acknowledged, 100);
  const QString text = report.text(SendOutcome::Sent);
  EXPECT_TRUE(text.contains("100 lines delivered, 97 acknowledged without error, 3 refused: 1034"))
      << text.toStdString();
  EXPECT_FALSE(text.contains("100 acknowledged")) << text.toStdString();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].printerErrors);
  EXPECT_TRUE(logged[0].errors.startsWith("1034")) << logged[0].errors.toStdString();
  EXPECT_TRUE(QString::fromLatin1(logged[0].sent).contains("hundred.cmd (interpreted)"));

  // A second send to a printer that holds an earlier error: none of this
  // file's lines is refused.
  useTcp(stale.port());
  put("one.cmd", numberedLines(1));
  EXPECT_EQ(SendAFileTo(dir.path(), "one.cmd", kFormInterpreted, box, env), SendOutcome::Sent);
  EXPECT_EQ(SendAFileTo(dir.path(), "hundred.cmd", kFormInterpreted, box, env), SendOutcome::Sent);
  ASSERT_TRUE(report.refusals);
  EXPECT_TRUE(report.refusals->empty()) << report.text(SendOutcome::Sent).toStdString();
}

// A printer that hangs up after acknowledging 99 of 200 lines: the send
// fails on every path, with or without the error check.
TEST_F(FileSend, APrinterThatGoesAwayIsAFailure) {
  for (const bool unchanged : {false, true}) {
    for (const bool check : {false, true}) {
      SCOPED_TRACE(std::string(unchanged ? "unchanged" : "interpreted") + (check ? ", checked" : ""));
      testsupport::ScriptedPrinter printer({.hangUpAfter = 99});
      useTcp(printer.port());
      SessionFileLink link(session, g);
      env.link = &link;
      env.errorCheck = check;
      std::vector<vastrel::LogEntry> logged;
      env.logged = [&](const vastrel::LogEntry &e) { logged.push_back(e); };
      SendReport report;
      env.report = &report;
      put("two.cmd", unchanged ? framedLines(200) : numberedLines(200));
      QByteArray box;
      EXPECT_EQ(SendAFileTo(dir.path(), "two.cmd", unchanged ? kFormUnchanged : kFormInterpreted, box, env),
                SendOutcome::LinkFailed);
      const QString text = report.text(SendOutcome::LinkFailed);
      static const QRegularExpression gone("the printer went away after acknowledging 99 of (\\d+) lines");
      const auto m = gone.match(text);
      ASSERT_TRUE(m.hasMatch()) << text.toStdString();
      EXPECT_GT(m.captured(1).toInt(), 99);
      ASSERT_EQ(logged.size(), 1u);
      EXPECT_EQ(logged[0].end, vastrel::ExchangeEnd::PeerClosed);
      session.close();
    }
  }
}

// A printer that falls silent for 1.5 s at line 500 of 1,000 is waited
// for: every line is acknowledged and the refusal after the pause is found.
TEST_F(FileSend, APausingPrinterIsWaitedForWithinTheReplyTimeOut) {
  testsupport::ScriptedPrinter printer({.stallAt = 500, .stallMs = 1500, .refuse = {700}});
  useTcp(printer.port());
  g.cCommGeneral.iTimeOutInSeconds = 5;
  SessionFileLink link(session, g);
  env.link = &link;
  env.errorCheck = true;
  SendReport report;
  env.report = &report;
  put("thousand.cmd", numberedLines(1000));
  QByteArray box;
  EXPECT_EQ(SendAFileTo(dir.path(), "thousand.cmd", kFormInterpreted, box, env), SendOutcome::Sent);
  EXPECT_EQ(report.tally.acknowledged, 1000);
  EXPECT_EQ(report.tally.linesDelivered, 1000);
  ASSERT_TRUE(report.refusals);
  EXPECT_EQ(*report.refusals, std::vector<int>{1034});

  // One that answers a line a second, within a time-out of two.
  testsupport::ScriptedPrinter slow({.lineEveryMs = 1000});
  useTcp(slow.port());
  g.cCommGeneral.iTimeOutInSeconds = 2;
  put("three.cmd", numberedLines(3));
  EXPECT_EQ(SendAFileTo(dir.path(), "three.cmd", kFormInterpreted, box, env), SendOutcome::Sent);
  EXPECT_EQ(report.tally.acknowledged, 3) << report.text(SendOutcome::Sent).toStdString();
  ASSERT_TRUE(report.refusals);
  EXPECT_TRUE(report.refusals->empty());
}

// Stop means stop: what waits in the queues is thrown away, the message
// counts what can have reached the printer, and the next send goes out.
TEST_F(FileSend, AfterAStopNothingMoreArrivesAndTheNextSendGoesOut) {
  testsupport::ScriptedPrinter slow({.holdOff = true});
  useTcp(slow.port());
  SessionFileLink link(session, g);
  env.link = &link;
  SendReport report;
  env.report = &report;
  put("big.hex", QByteArray(8 * 1024 * 1024, 'h'));
  env.progress = [](qint64 sent, qint64) {
    if (sent > 0) RequestStopToSend();
  };
  QByteArray box;
  EXPECT_EQ(SendAFileTo(dir.path(), "big.hex", kFormUnchanged, box, env), SendOutcome::Stopped);
  const QString text = report.text(SendOutcome::Stopped);
  static const QRegularExpression atMost("at most (\\d+) bytes reached the printer");
  const auto m = atMost.match(text);
  ASSERT_TRUE(m.hasMatch()) << text.toStdString();
  // The printer reads what it can still get, then nothing more comes.
  slow.read();
  testsupport::ScriptedPrinter::runFor(1000);
  const qsizetype arrived = slow.received().size();
  testsupport::ScriptedPrinter::runFor(1000);
  EXPECT_EQ(slow.received().size(), arrived);
  EXPECT_GE(m.captured(1).toLongLong(), arrived);
  EXPECT_LT(arrived, 8 * 1024 * 1024);

  // The stop is no part of the next sends.
  env.progress = nullptr;
  testsupport::ScriptedPrinter next({});
  useTcp(next.port());
  put("two.cmd", numberedLines(2));
  EXPECT_EQ(SendAFileTo(dir.path(), "two.cmd", kFormInterpreted, box, env), SendOutcome::Sent);
  EXPECT_EQ(next.lines, 2);
  RequestStopToSend();
  EXPECT_TRUE(SwitchToProgrammingMode(env, 10));
}

// "CIPROG" is on the wire before the pause begins, and the firmware
// follows after the whole pause, on a connection of its own.
TEST_F(FileSend, ProgrammingModeCommandLeadsTheFirmwareByThePause) {
  testsupport::ScriptedPrinter printer({});
  useTcp(printer.port());
  SessionFileLink link(session, g);
  env.link = &link;
  env.firmware = true;
  put("fw.hex", QByteArray(":020000040000FA\r\n"));
  ASSERT_TRUE(SwitchToProgrammingMode(env));
  QByteArray box;
  EXPECT_EQ(SendAFileTo(dir.path(), "fw.hex", kFormUnchanged, box, env), SendOutcome::Sent);
  testsupport::ScriptedPrinter::runFor(300);
  ASSERT_GE(printer.pieces.size(), 2u);
  const auto &command = printer.pieces.front();
  EXPECT_TRUE(command.bytes.contains("CIPROG"));
  const auto firmware = std::find_if(printer.pieces.begin(), printer.pieces.end(),
                                     [&](const auto &p) { return p.connection != command.connection; });
  ASSERT_NE(firmware, printer.pieces.end());
  // The recording may lag the delivery by a turn of the event loop.
  EXPECT_GE(firmware->atMs - command.atMs, kProgrammingModePauseMs - 100);
}

}  // namespace
