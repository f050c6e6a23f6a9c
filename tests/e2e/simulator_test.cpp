// The terminal core's link front against the printer simulator, over
// loopback TCP and over a pseudo-terminal.
#include "simulator_support.h"

#include "files/file_link.h"
#include "files/file_sender.h"
#include "link/link_session.h"
#include "protocol/status.h"
#include "settings/cgen.h"

#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <random>
#include <signal.h>

using namespace e2e;

namespace {

// Replies that carry data open with this escape character; a bare acknowledgement is only "OK\n".
const QString kEsc(QChar(27));

// Runs each test over both links. The simulator member is declared before the terminal, so it is
// built first and destroyed last, because TerminalLink keeps a reference to it. The Pty case adds
// "--pty" to the simulator's arguments.
class OverLink : public ::testing::TestWithParam<Link> {
 protected:
  void SetUp() override {
    // The simulator's log goes into the failure message, so a failed start shows its reason.
    ASSERT_TRUE(simulator.started()) << simulator.log().toStdString();
    ASSERT_TRUE(terminal.open());
  }

  SimulatorProcess simulator{GetParam() == Link::Pty ? QStringList{"--pty"} : QStringList{}};
  TerminalLink terminal{GetParam(), simulator};
};

TEST_P(OverLink, RequestsAreAnsweredAndAcknowledged) {
  const QString today = QDate::currentDate().toString("dd/MM/yyyy");
  struct Row {
    QString command;
    QString reply;
  };
  const Row rows[] = {
      {"ZXSYSREEL", kEsc + "XSYSREEL 500\nOK\n"},
      {"ZXNOSUCH", kEsc + "XNOSUCH ???\nOK\n"},
      {"ZS", kEsc + "S0,Line ON\nOK\n"},
      {"CC", "OK\n"},
      {"ZS", kEsc + "S1,Break\nOK\n"},
      {"CR", "OK\n"},
      {"ZQ", kEsc + "XQUANTITY 000000\nOK\n"},
      {"ZZ", kEsc + "Z00\nOK\n"},
  };
  for (const Row &r : rows) EXPECT_EQ(terminal.exchange(r.command), r.reply) << r.command.toStdString();

  // The clock is read before and after the request, and either date is accepted, so a run across
  // midnight still passes.
  const QString date = terminal.exchange("ZXSYSDATE");
  const QString later = QDate::currentDate().toString("dd/MM/yyyy");  // in case midnight passed
  EXPECT_TRUE(date == kEsc + "XSYSDATE " + today + "\nOK\n" || date == kEsc + "XSYSDATE " + later + "\nOK\n")
      << date.toStdString();
}

// Each row sends a state-changing command, then ZS, and passes the reply to classifyStatus. The
// last row repeats CR to show that the code comes back when the state does.
TEST_P(OverLink, StatusReplyIsClassified) {
  struct Row {
    const char *before;
    int16_t status;
  } rows[] = {{"CR", 6108}, {"CC", 6113}, {"CR", 6108}};
  for (const Row &r : rows) {
    // Only the acknowledgement of the state change comes back here, and it is not checked.
    terminal.exchange(r.before);
    const QByteArray reply = terminal.exchange("ZS").toLatin1();
    EXPECT_EQ(ziva::protocol::classifyStatus(reply.toStdString()), r.status) << r.before;
  }
}

// Assignments are acknowledged with "OK" whether they are taken or not, so only the read-back
// shows a refusal. Sending 99 after 750 shows that a refusal keeps the last value taken, not the
// first one.
TEST_P(OverLink, RefusedValueLeavesTheOldOne) {
  const QString before = terminal.exchange("ZXSYSREEL");
  ASSERT_EQ(before, kEsc + "XSYSREEL 500\nOK\n");
  struct Row {
    const char *assignment;
    const char *value;
  } rows[] = {
      {"XSYSREEL 99", "500"},    // below its range: refused
      {"XSYSREEL 1001", "500"},  // above it
      {"XSYSREEL 750", "750"},   // taken
      {"XSYSREEL 99", "750"},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(terminal.exchange(r.assignment), "OK\n");
    EXPECT_EQ(terminal.exchange("ZXSYSREEL"), kEsc + "XSYSREEL " + r.value + "\nOK\n") << r.assignment;
  }
  // The refusals are in the printer's error list.
  EXPECT_NE(terminal.exchange("ZZ"), kEsc + "Z00\nOK\n");
  // The simulator logs the refused command with its escape written as a token and the error after
  // the arrow.
  ASSERT_TRUE(simulator.waitForLog("<ESC>,0XSYSREEL 99  -> error"));
}

// F names a format, the T line adds a field and K closes it; the adjacent literals join into one T
// line. The listing gives each format a number that is not fixed, so the pattern accepts any
// digits.
TEST_P(OverLink, FormatsDefinedAreListed) {
  for (const char *line : {"FFIRST",
                           "T"
                           "ZELCON    0001000102000Hello",
                           "K", "FSECOND", "K"})
    EXPECT_EQ(terminal.exchange(line), "OK\n") << line;
  const QString listed = terminal.exchange("ZF");
  EXPECT_TRUE(listed.contains(QRegularExpression("\x1bS\\d+,FIRST\n"))) << listed.toStdString();
  EXPECT_TRUE(listed.contains(QRegularExpression("\x1bS\\d+,SECOND\n"))) << listed.toStdString();
  EXPECT_TRUE(listed.endsWith("OK\n"));
}

// A command file as the editor sends it: interpreted line by line, framed
// with the main window's codes, over the link front with the settings'
// link.
TEST_P(OverLink, FormatFileSentByTheEditorIsListed) {
  // The fixture's link is closed first. The simulator serves one client at a time (see
  // OneClientAtATime), so otherwise the sender's own session would wait behind it.
  terminal.close();
  vastrel::CGen settings;
  if (GetParam() == Link::Tcp) {
    settings.CommunicationUsed = links::kLinkTcpIp;
    settings.TcpIpAdress = "127.0.0.1";
    settings.TcpIpPortNumberClient = std::to_string(simulator.port());
  } else {
    settings.CommunicationUsed = links::kLinkSerial;
    // Over a pseudo-terminal the settings reuse the port number the fixture's link was given, so
    // the sender opens the same device.
    settings.NumPort = std::to_string(terminal.comm.cCommSerialPort.NumPort);
  }
  links::LinkSession session;
  vastrel::files::SessionFileLink link(session, settings);
  vastrel::files::SendEnvironment env;
  env.link = &link;
  env.codes = {"<ESC>", ",", "0", "<CR><LF>", ""};  // the main window's defaults
  QTemporaryDir folder;
  env.programFolder = env.currentPathOnly = folder.path();
  // With those codes a file's lines carry the device digit themselves.
  QByteArray box =
      "REM a format for the simulator\r\n"
      "0FFILEFMT\r\n"
      "0TZELCON    0001000102000Hello\r\n"
      "0L000100010100010000010000\r\n"
      "0K\r\n";
  ASSERT_EQ(vastrel::files::SendAFileTo({}, {}, "TTForm", box, env), vastrel::files::SendOutcome::Sent);
  // The closing K line in the log shows that the whole file reached the simulator.
  ASSERT_TRUE(simulator.waitForLog("<ESC>,0K\n")) << simulator.log().toStdString();
  const QString logged = simulator.log();
  EXPECT_TRUE(logged.contains("<ESC>,0FFILEFMT\n")) << logged.toStdString();
  EXPECT_FALSE(logged.contains("-> error")) << logged.toStdString();

  // The file's own acknowledgements may still be on their way: the
  // listing is the reply that names the format.
  ASSERT_TRUE(terminal.open());
  QString listed;
  // Up to eight requests are sent. A reply read here may still be a late acknowledgement of the
  // file's lines, so the loop stops once a reply names FILEFMT.
  for (int i = 0; i < 8 && !listed.contains(",FILEFMT\n"); ++i) listed = terminal.exchange("ZF");
  // The listing must end with the format followed by OK, which shows it is the ZF reply and not a
  // stray acknowledgement.
  EXPECT_TRUE(listed.contains(QRegularExpression("\x1bS\\d+,FILEFMT\nOK\n$"))) << listed.toStdString();
}

// The log writes control and non-ASCII bytes as tokens: byte 12 as <FF>, and bytes 1 and 0xE9 in
// hexadecimal. A command that fails is logged with its error on the same line.
TEST_P(OverLink, EachCommandIsLoggedWithItsEscapesAsTokens) {
  struct Row {
    QString command;
    QString logged;
  };
  const Row rows[] = {
      {"ZXSYSREEL", "<ESC>,0ZXSYSREEL\n"},
      {"ZK", "<ESC>,0ZK  -> error 1030\n"},
      {QString("ZXA") + QChar(12) + "B", "<ESC>,0ZXA<FF>B\n"},
      {QString("ZXA") + QChar(1) + QChar(0xE9), "<ESC>,0ZXA<x01><xE9>\n"},
  };
  for (const Row &r : rows) {
    terminal.exchange(r.command);
    EXPECT_TRUE(simulator.waitForLog(r.logged)) << r.logged.toStdString();
  }
  // One line each, named by the link it came on.
  const QRegularExpression line(QString("^%1[^\n]* <ESC>,0ZXSYSREEL$").arg(linkName(GetParam())),
                                QRegularExpression::MultilineOption);
  // The pattern is multi-line, so ^ and $ match at each log line; the ZXSYSREEL command must sit
  // on a line that starts with the link's name.
  EXPECT_TRUE(simulator.log().contains(line)) << simulator.log().toStdString();
}

// linkName supplies the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Links, OverLink, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto &info) { return std::string(linkName(info.param)); });

// Peers that misbehave, then go; the next one is served as if nothing happened.
TEST(Simulator, ServesTheNextPeerAfterOneThatLeftMidCommand) {
  // 64 KiB of pseudo-random bytes from a fixed seed, so every run sends the same noise.
  std::string noise(64 * 1024, '\0');
  std::mt19937 random(13);
  for (char &c : noise) c = static_cast<char>(random());
  struct Row {
    const char *what;
    QByteArray bytes;
  };
  // Each row is either a transmission cut off before its end or bytes that form no proper line.
  const Row rows[] = {
      {"half a command",
       "\x1b"
       "0DFKEEP"},
      {"half a request",
       "\x1b"
       "0ZXSY"},
      {"a format begun and never ended",
       "\x1b"
       "0FOPEN\r\n\x1b"
       "0Q000001\r\n"},
      {"a payload announced and never sent",
       "\x1b"
       "0GVLOGO      099999\r\nabc"},
      {"an overlong line", QByteArray(5000, 'A')},
      {"binary noise", QByteArray::fromStdString(noise)},
  };
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started());
  TerminalLink terminal(Link::Tcp, simulator);
  ASSERT_TRUE(terminal.open());
  // KEEP is stored before any peer misbehaves. Every later check expects it to be the only format
  // listed, with the reel setting still at 500.
  EXPECT_EQ(terminal.exchange("FKEEP"), "OK\n");
  EXPECT_EQ(terminal.exchange("K"), "OK\n");
  quint16 previous = terminal.localPort();
  terminal.close();
  for (const Row &r : rows) {
    // Each raw peer connects only after the log shows that the previous terminal connection has
    // gone, because the simulator serves one client at a time.
    ASSERT_TRUE(simulator.waitForLog(peerLeft(previous))) << r.what;
    {
      // The socket lives only in this block, so it is gone before the terminal reconnects.
      QTcpSocket peer;
      peer.connectToHost("127.0.0.1", simulator.port());
      ASSERT_TRUE(peer.waitForConnected(20000)) << r.what;
      peer.write(r.bytes);
      ASSERT_TRUE(peer.waitForBytesWritten(20000)) << r.what;
      peer.disconnectFromHost();
      // Waits only if the disconnect did not finish at once.
      if (peer.state() != QAbstractSocket::UnconnectedState) peer.waitForDisconnected(20000);
    }
    ASSERT_TRUE(terminal.open()) << r.what;
    EXPECT_EQ(terminal.exchange("ZXSYSREEL"), kEsc + "XSYSREEL 500\nOK\n") << r.what;
    EXPECT_EQ(terminal.exchange("ZF"), kEsc + "S0,KEEP\nOK\n") << r.what;
    // The next row waits for this connection to leave.
    previous = terminal.localPort();
    terminal.close();
  }
  // After all six peers, the process must still be running.
  EXPECT_EQ(simulator.process().state(), QProcess::Running);
}

namespace {

// Writes bytes on a raw connection and collects what comes back until it
// ends with `end` (bounded generously).
QByteArray rawExchange(QTcpSocket &peer, const QByteArray &bytes, const QByteArray &end = "OK\n") {
  // The bytes are flushed before reading. The loop ends when the data ends with `end` or when a
  // 20-second read wait fails; in that case the partial data is returned.
  peer.write(bytes);
  peer.waitForBytesWritten(20000);
  QByteArray got;
  while (!got.endsWith(end) && peer.waitForReadyRead(20000)) got += peer.readAll();
  return got;
}

}  // namespace

// Every line the simulator reads gets exactly one "OK\n", even with no ESC or past its length
// limit. A normal request that follows must still be answered, which shows the parser is back in
// step. The 5000-byte row ends in a lone CR.
TEST(Simulator, EveryLineReadIsAcknowledged) {
  struct Row {
    const char *what;
    QByteArray line;
  };
  const Row rows[] = {
      {"no ESC, CR LF", "hello\r\n"},
      {"no ESC, LF", "hello\n"},
      {"too long, whole", QByteArray(300, 'A') + "\r\n"},
      {"too long, in pieces", QByteArray(5000, 'B') + "\r"},
      {"too long command",
       "\x1b"
       "0XSYSREEL " +
           QByteArray(400, '9') + "\r\n"},
  };
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started());
  QTcpSocket peer;
  peer.connectToHost("127.0.0.1", simulator.port());
  ASSERT_TRUE(peer.waitForConnected(20000));
  for (const Row &r : rows) {
    EXPECT_EQ(rawExchange(peer, r.line), "OK\n") << r.what;
    EXPECT_EQ(rawExchange(peer,
                          "\x1b"
                          "0ZXSYSREEL\r\n"),
              "\x1bXSYSREEL 500\nOK\n")
        << r.what;
  }
  // At least one of the over-long rows must be logged with this error code.
  EXPECT_TRUE(simulator.waitForLog("-> error 1036")) << simulator.log().toStdString();
}

// Each row stores a good copy, reads its listing, then starts a replacement that the peer
// abandons; a fresh peer must get the same listing. The last row stores nothing first and checks
// that the abandoned new graphic never gets listed.
TEST(Simulator, APeerThatLeavesMidReplacementLeavesTheStoredCopy) {
  const QByteArray good =
      "\x1b"
      "good copy";
  const QByteArray graphic = QByteArray("\x1b\x00\x04\xc0\x00\x00\x00", 7);
  struct Row {
    const char *what;
    QByteArray whole;
    QByteArray partial;
    QByteArray request;
    QByteArray listed;  // the good copy's line in the reply
  };
  const Row rows[] = {
      {"H",
       "\x1b"
       "0HNOTES          9000009\r\n" +
           good,
       "\x1b"
       "0HNOTES          9010000\r\n" +
           QByteArray(100, 'z'),
       "\x1b"
       "0ZH9\r\n",
       "\x1bS10,NOTES\n"},
      {"GV",
       "\x1b"
       "0GVLOGO      000200010000006\r\n" +
           graphic,
       "\x1b"
       "0GVLOGO      000200010010000\r\n" +
           QByteArray(100, 'z'),
       "\x1b"
       "0ZV\r\n",
       ",LOGO\n"},
      {"F",
       "\x1b"
       "0FKEEP\r\n\x1b"
       "0Q000001\r\n\x1b"
       "0K\r\n",
       "\x1b"
       "0FKEEP\r\n\x1b"
       "0Q000002\r\n",
       "\x1b"
       "0ZF\r\n",
       "\x1bS8,KEEP\n"},
      {"a new GV", "",
       "\x1b"
       "0GVNEW       000200010010000\r\n" +
           QByteArray(100, 'z'),
       "\x1b"
       "0ZV\r\n",
       ""},
  };
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started());
  for (const Row &r : rows) {
    QByteArray before;
    {
      QTcpSocket peer;
      peer.connectToHost("127.0.0.1", simulator.port());
      ASSERT_TRUE(peer.waitForConnected(20000)) << r.what;
      // The F row sends three lines and so waits for three acknowledgements; the other rows send
      // one line each.
      if (!r.whole.isEmpty()) rawExchange(peer, r.whole, r.whole.count("\n") > 1 ? "OK\nOK\nOK\n" : "OK\n");
      before = rawExchange(peer, r.request);
      // A row with no expected listing line skips this check.
      EXPECT_TRUE(r.listed.isEmpty() || before.contains(r.listed)) << r.what << " " << before.toStdString();
      peer.write(r.partial);
      ASSERT_TRUE(peer.waitForBytesWritten(20000)) << r.what;
      peer.disconnectFromHost();
      if (peer.state() != QAbstractSocket::UnconnectedState) peer.waitForDisconnected(20000);
    }
    // The next peer connects only after the simulator has logged a disconnect.
    ASSERT_TRUE(simulator.waitForLog("disconnected")) << r.what;
    QTcpSocket next;
    next.connectToHost("127.0.0.1", simulator.port());
    ASSERT_TRUE(next.waitForConnected(20000)) << r.what;
    const QByteArray after = rawExchange(next, r.request);
    // The abandoned replacement leaves the listing exactly as it was.
    EXPECT_EQ(after, before) << r.what;
    EXPECT_FALSE(after.contains("NEW")) << r.what;
    next.disconnectFromHost();
    if (next.state() != QAbstractSocket::UnconnectedState) next.waitForDisconnected(20000);
  }
}

// The first client writes raw bytes with no comma after the ESC, so its log line reads
// "<ESC>0ZXSYSREEL". The terminal's framing logs "<ESC>,0", and that difference tells the two
// clients apart in the log.
TEST(Simulator, OneClientAtATime) {
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started());
  QTcpSocket first;
  first.connectToHost("127.0.0.1", simulator.port());
  ASSERT_TRUE(first.waitForConnected(20000));
  const quint16 firstPort = first.localPort();
  ASSERT_TRUE(simulator.waitForLog(QStringLiteral("127.0.0.1:%1 connected").arg(firstPort)));

  // The second is held back until the first has gone.
  TerminalLink second(Link::Tcp, simulator);
  // open returns true while the first client is still connected; the simulator only holds back
  // serving it.
  ASSERT_TRUE(second.open());
  first.write(
      "\x1b"
      "0ZXSYSREEL\r\n");
  ASSERT_TRUE(first.waitForBytesWritten(20000));
  ASSERT_TRUE(simulator.waitForLog("<ESC>0ZXSYSREEL"));
  first.disconnectFromHost();
  // The second client's request is answered only after the first client disconnects.
  EXPECT_EQ(second.exchange("ZS"), kEsc + "S0,Line ON\nOK\n");

  const QString log = simulator.log();
  const qsizetype left = log.indexOf(peerLeft(firstPort));
  const qsizetype served = log.indexOf("<ESC>,0ZS");
  ASSERT_GE(left, 0) << log.toStdString();
  ASSERT_GE(served, 0) << log.toStdString();
  // The first client's departure must appear in the log before the second client's request.
  EXPECT_LT(left, served) << log.toStdString();
}

// With --no-ok no acknowledgement follows a command, so the first line that comes back is the
// read-back reply. It also shows that 600 was taken.
TEST(Simulator, AcknowledgementCanBeTurnedOff) {
  SimulatorProcess simulator({"--no-ok"});
  ASSERT_TRUE(simulator.started());
  QTcpSocket peer;
  peer.connectToHost("127.0.0.1", simulator.port());
  ASSERT_TRUE(peer.waitForConnected(20000));
  peer.write(
      "\x1b"
      "0XSYSREEL 600\r\n\x1b"
      "0ZXSYSREEL\r\n");
  QByteArray got;
  while (!got.contains('\n') && peer.waitForReadyRead(20000)) got += peer.readAll();
  EXPECT_EQ(got, "\x1bXSYSREEL 600\n");
}

// For each stop signal, the simulator is stopped while a client is connected. It must exit with
// code 0 and end its log with the stop line and a count.
TEST(Simulator, StopSignalsEndItCleanly) {
  for (int signal : {SIGINT, SIGTERM}) {
    SimulatorProcess simulator({"--pty"});
    ASSERT_TRUE(simulator.started());
    TerminalLink terminal(Link::Tcp, simulator);
    ASSERT_TRUE(terminal.open());  // a client still connected
    EXPECT_EQ(simulator.stop(signal), 0) << signal;
    EXPECT_TRUE(
        simulator.log().contains(QRegularExpression("printer-sim: stopped after \\d+ command lines\n$")))
        << simulator.log().toStdString();
  }
}

// Bad options end the program with code 2 and --help ends it with 0; a label folder that cannot be
// made ends it with 1. Each run gets 30 seconds.
TEST(Simulator, RefusesBadOptions) {
  struct Row {
    QStringList arguments;
    int exitCode;
  } rows[] = {
      {{"--port", "70000"}, 2},
      {{"--address", "not-an-address"}, 2},
      {{"--bogus"}, 2},
      {{"--port"}, 2},
      {{"--help"}, 0},
      {{"--printers", "0"}, 2},
      {{"--printers", "100"}, 2},
      {{"--printers", "7-3"}, 2},
      {{"--printers", "1,,2"}, 2},
      {{"--printers", "1-"}, 2},
      {{"--labels-keep", "0"}, 2},
      {{"--labels"}, 2},
      // A label folder that cannot be made stops it before it listens.
      {{"--port", "0", "--labels", "/proc/self/no-such-folder"}, 1},
  };
  for (const Row &r : rows) {
    QProcess p;
    // The binary is found in the build folder named by ZIVA_BIN_DIR.
    p.start(QStringLiteral(ZIVA_BIN_DIR "/printer-sim"), r.arguments);
    ASSERT_TRUE(p.waitForFinished(30000)) << r.arguments.join(' ').toStdString();
    EXPECT_EQ(p.exitCode(), r.exitCode) << r.arguments.join(' ').toStdString();
  }
}

}  // namespace
