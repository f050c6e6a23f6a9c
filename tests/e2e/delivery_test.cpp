// Delivery that tells the truth: command files sent as the editor sends
// them over the program's link session reach the simulator whole, a second
// send meanwhile is refused, and a stop says how far the send got.
#include "simulator_support.h"

#include "files/file_link.h"
#include "files/file_sender.h"
#include "link/class_comm.h"
#include "link/link_session.h"
#include "settings/cgen.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace e2e;
using namespace vastrel::files;

namespace {

// The stop and refusal tests act on the first progress report with sent > 0, so the send must
// still be running then. The stop test also needs linesRead to land strictly between 0 and this
// count.
constexpr int kLines = 20000;

// Runs once over loopback TCP and once over a pseudo-terminal. Each test starts its own simulator.
// The TerminalLink member is used only for the serial port number that the pseudo-terminal is
// registered under.
class Delivery : public ::testing::TestWithParam<Link> {
 protected:
  // The settings point the sender at the same simulator that the fixture started. Clearing the
  // stop flag here and in TearDown keeps a stop requested by one test from reaching the next.
  void SetUp() override {
    ASSERT_TRUE(simulator.started()) << simulator.log().toStdString();
    if (GetParam() == Link::Tcp) {
      settings.CommunicationUsed = links::kLinkTcpIp;
      settings.TcpIpAdress = "127.0.0.1";
      settings.TcpIpPortNumberClient = std::to_string(simulator.port());
    } else {
      settings.CommunicationUsed = links::kLinkSerial;
      settings.NumPort = std::to_string(terminal.comm.cCommSerialPort.NumPort);
    }
    settings.cCommGeneral.iTimeOutInSeconds = 20;
    env.link = &link;
    env.codes = {"<ESC>", ",", "0", "<CR><LF>", ""};  // the main window's defaults
    env.programFolder = env.currentPathOnly = folder.path();
    env.report = &report;
    ClearStopToSend();
  }
  void TearDown() override { ClearStopToSend(); }

  // The lines carry no framing. executed() looks for them in the log wrapped in the codes set in
  // SetUp.
  static QByteArray commandFile() {
    QByteArray box;
    for (int i = 0; i < kLines; ++i) box += "0ZS\r\n";
    return box;
  }
  // Lines the simulator executed, counted in its log.
  int executed() { return int(simulator.log().count(QStringLiteral("<ESC>,0ZS\n"))); }
  // Polls for up to about 20 s in 100 ms waits. It succeeds only on an exact count, so lines
  // executed twice also fail.
  bool waitExecuted(int count) {
    for (int i = 0; i < 200 && executed() < count; ++i) simulator.process().waitForReadyRead(100);
    return executed() == count;
  }

  // Members are built in declaration order. The simulator therefore exists before terminal reads
  // its port and pty path.
  SimulatorProcess simulator{GetParam() == Link::Pty ? QStringList{"--pty"} : QStringList{}};
  TerminalLink terminal{GetParam(), simulator};
  vastrel::CGen settings;
  links::LinkSession session;
  SessionFileLink link{session, settings};
  QTemporaryDir folder;
  SendEnvironment env;
  SendReport report;
};

TEST_P(Delivery, EveryLineOfALongFileArrivesAndIsAcknowledged) {
  QByteArray box = commandFile();
  qint64 lastShown = -1, total = -1;
  env.progress = [&](qint64 sent, qint64 of) {
    lastShown = sent;
    total = of;
  };
  ASSERT_EQ(SendAFileTo({}, {}, "TTForm", box, env), SendOutcome::Sent) << report.failure.toStdString();
  // The last progress report must cover the whole file, not stop short of it.
  EXPECT_EQ(lastShown, total);
  EXPECT_EQ(report.linesRead, kLines);
  EXPECT_EQ(report.tally.acknowledged, kLines);
  EXPECT_EQ(report.tally.delivered, report.tally.handedOn);
  // Each status request answers with the line's state besides its "OK".
  ASSERT_FALSE(report.tally.otherReplies.isEmpty());
  EXPECT_EQ(report.tally.otherReplies.front(), "S0,Line ON");
  // An acknowledgement is not taken as proof of execution; the simulator's own log must show every
  // line.
  EXPECT_TRUE(waitExecuted(kLines)) << executed();
  EXPECT_TRUE(report.text(SendOutcome::Sent).startsWith(QStringLiteral("Sent %1 of %1 lines").arg(kLines)))
      << report.text(SendOutcome::Sent).toStdString();
}

// The second send starts from inside the first send's progress callback, while the session is
// busy. It uses its own SessionFileLink on the same session.
TEST_P(Delivery, ASecondSendDuringASendIsRefusedAloud) {
  QByteArray box = commandFile();
  QStringList notes;
  session.setRefusalNotice([&](const QString &note) { notes << note; });
  std::optional<SendOutcome> second;
  env.progress = [&](qint64 sent, qint64) {
    // The guard allows only one attempt, and only once data is actually moving.
    if (second || sent == 0) return;
    SessionFileLink other(session, settings);
    SendEnvironment env2 = env;
    env2.link = &other;
    // With no progress callback the second send cannot re-enter this lambda. With no report it
    // cannot overwrite the first send's report.
    env2.progress = {};
    env2.report = nullptr;
    QByteArray small = "0ZS\r\n";
    second = SendAFileTo({}, {}, "TTForm", small, env2);
  };
  ASSERT_EQ(SendAFileTo({}, {}, "TTForm", box, env), SendOutcome::Sent);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(*second, SendOutcome::NotOpened);
  // The refusal is announced exactly once, with this exact note.
  EXPECT_EQ(notes, QStringList({"sending a command file - Esc stops it"}));
  EXPECT_TRUE(waitExecuted(kLines)) << executed();
  // Never a second connection beside the first.
  if (GetParam() == Link::Tcp) EXPECT_EQ(simulator.log().count(QRegularExpression("\\d connected")), 1);
}

TEST_P(Delivery, AStopClosesCleanlyAndSaysHowFarItGot) {
  QByteArray box = commandFile();
  // The first report with data sent raises the stop. Later reports raise it again, but that does
  // no harm.
  env.progress = [&](qint64 sent, qint64) {
    if (sent > 0) RequestStopToSend();
  };
  ASSERT_EQ(SendAFileTo({}, {}, "TTForm", box, env), SendOutcome::Stopped);
  EXPECT_GT(report.linesRead, 0);
  EXPECT_LT(report.linesRead, kLines);
  const QString text = report.text(SendOutcome::Stopped);
  EXPECT_TRUE(
      text.startsWith(QStringLiteral("Stopped after %1 of %2 lines").arg(report.linesRead).arg(kLines)))
      << text.toStdString();
  // A stop ends the send at once: what still waited to leave is thrown
  // away, and the acknowledgements read until then are counted.
  EXPECT_TRUE(text.contains("at most ")) << text.toStdString();
  // Lines acknowledged before the stop are exactly those the simulator executed.
  ASSERT_TRUE(waitExecuted(int(report.tally.acknowledged))) << executed();
  EXPECT_LE(report.tally.acknowledged, report.linesRead);
  // Over TCP the simulator must see the connection end.
  if (GetParam() == Link::Tcp)
    EXPECT_TRUE(simulator.waitForLog(QRegularExpression("disconnected|reset")))
        << simulator.log().right(300).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, Delivery, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto &info) { return std::string(linkName(info.param)); });

}  // namespace
