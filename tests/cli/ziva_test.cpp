// ziva as a script runs it: the program started as a child process, its
// standard output, standard error and exit code, against the printer
// simulator over loopback TCP and a pseudo-terminal.
#include "simulator_support.h"

#include "support/bitmap_files.h"
#include "support/scripted_printer.h"
#include "support/temp_folder.h"

#include "settings/cgen.h"
#include "shell/program_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

using namespace e2e;

namespace {

// The single limit in milliseconds for each wait in this file: 120000 ms is two minutes. It caps
// the wait for a child to start, the whole run of a child, the python3 validator and the poll for
// the first bytes on the pseudo-terminal.
constexpr int kRunMs = 120000;

// What one run of the program left behind. The exit code stays -1 when the child crashed, never
// started or had to be killed. The text streams are decoded with the local 8-bit codec.
struct Outcome {
  int exit = -1;
  QString out;
  QString err;
  // Standard output as raw bytes. It is kept beside `out` because PNG pictures and converted
  // graphic files are compared byte for byte, and a text decoding could change those bytes.
  QByteArray outBytes;
};

// `input` is the program's standard input, which then ends.
Outcome ziva(const QStringList &arguments, const QString &program = QStringLiteral(ZIVA_BIN_DIR "/ziva"),
             const QByteArray &input = {},
             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
  // Runs before any QProcess or QEventLoop is built here, as it also does in the other places in
  // this file that start processes.
  app();
  QProcess p;
  // The event loop runs meanwhile: the simulators' logs keep flowing, so
  // a simulator never blocks on a full pipe.
  QEventLoop loop;
  // Any of three events ends the local loop: the child finished, the child failed, or the kRunMs
  // timer fired. Whichever comes first, the code after exec() sorts out which one it was.
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
  // The environment has to be set before start(), because a child reads it only once, at launch.
  // Tests of installed copies rely on this to hand over their own XDG_CONFIG_HOME.
  p.setProcessEnvironment(environment);
  p.start(program, arguments);
  // Input is written only to a child that really started. Closing the write channel gives the
  // child end of file, so a command reading commands or a format from standard input sees its end
  // instead of waiting until the time limit.
  if (p.waitForStarted(kRunMs)) {
    p.write(input);
    p.closeWriteChannel();
  }
  loop.exec();
  Outcome r;
  // A child still running here means the loop was ended by the timer or by a non-fatal error. It
  // is killed and reaped so no stray process outlives the test, and the outcome reports "did not
  // end" with exit -1.
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("did not end");
    return r;
  }
  // A crash shows as -1 rather than as the exit code Qt reports, so a crash is never taken for a
  // success.
  r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  // Both streams are read only after the child has finished. By then everything it wrote is
  // buffered, so the whole output is returned.
  r.outBytes = p.readAllStandardOutput();
  r.out = QString::fromLocal8Bit(r.outBytes);
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// Builds the text attached to failed expectations: the exit code, then standard output and
// standard error, so a failure shows everything the child said.
std::string shown(const Outcome &r) {
  return ("exit " + QString::number(r.exit) + "\nout: " + r.out + "\nerr: " + r.err).toStdString();
}

// Succeeds only when the file opens and every byte is written. Opening WriteOnly truncates an
// existing file, so a test that rewrites the same path keeps no leftover tail from an earlier,
// longer version.
bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Each test of this fixture runs twice, once over loopback TCP and once over a pseudo-terminal.
// Each test instance starts its own simulator through the member below.
class OverLink : public ::testing::TestWithParam<Link> {
 protected:
  // Stops the test at once, printing the simulator's log, if the simulator did not come up.
  // Without this, every later expectation would fail with a less useful message.
  void SetUp() override { ASSERT_TRUE(simulator.started()) << simulator.log().toStdString(); }

  // The link options that reach the simulator.
  QStringList link() const {
    // The TCP form points at the loopback address with the port the simulator reports. The
    // pseudo-terminal form passes the simulator's device path as a serial port.
    if (GetParam() == Link::Tcp) return {"--tcp", "127.0.0.1:" + QString::number(simulator.port())};
    return {"--serial", simulator.ptyPath()};
  }
  QString peer() const { return GetParam() == Link::Tcp ? "tcp" : "pty"; }

  // The simulator gets "--pty" only for the pseudo-terminal variant. As a member it starts for
  // each test and is gone when that test ends.
  SimulatorProcess simulator{GetParam() == Link::Pty ? QStringList{"--pty"} : QStringList{}};
  QTemporaryDir folder;
};

TEST_P(OverLink, SendAndStatusPrintTheReplies) {
  // Two commands in one send give two reply lines in order. The ESC and LF bytes of each reply are
  // printed as "<ESC>" and "<LF>" names.
  Outcome r = ziva(QStringList{"send"} + link() + QStringList{"ZS", "ZXSYSREEL"});
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_EQ(r.out, "<ESC>S0,Line ON<LF>OK<LF>\n<ESC>XSYSREEL 500<LF>OK<LF>\n") << shown(r);

  // With --raw the reply is printed byte for byte. The expected text holds a real ESC byte and
  // real newlines instead of the bracketed names.
  r = ziva(QStringList{"send", "--raw", "--no-error-check"} + link() + QStringList{"ZS"});
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_EQ(r.out.toLatin1(), QByteArray("\x1bS0,Line ON\nOK\n")) << shown(r);

  r = ziva(QStringList{"status"} + link());
  EXPECT_EQ(r.exit, 0) << shown(r);
  // Only the leading status number is pinned down: 6108 for the line that is on. The words after
  // it are left free.
  EXPECT_TRUE(r.out.startsWith("6108 ")) << shown(r);

  // A paused printer is still a status, not a failure.
  ASSERT_EQ(ziva(QStringList{"send"} + link() + QStringList{"CC"}).exit, 0);
  // The paused printer from the previous send now reports 6113 with a Break reply, and status
  // still exits 0.
  r = ziva(QStringList{"status", "--json"} + link());
  EXPECT_EQ(r.exit, 0) << shown(r);
  // An unparsable reply gives an empty object whose values read as 0 or empty text. The
  // expectations then fail with the full output instead of crashing.
  const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(o.value("status").toInt(), 6113) << shown(r);
  EXPECT_EQ(o.value("reply").toString(), "<ESC>S1,Break<LF>OK<LF>");
}

// Typed text reaches the printer as Windows-1252: the euro sign is 0x80.
TEST_P(OverLink, TheEuroSignGoesOutAsItsWindows1252Byte) {
  // The exit code only has to be a normal exit, because the test looks at the bytes that arrived
  // rather than at the printer's verdict.
  const Outcome r = ziva(QStringList{"send", "--no-error-check"} + link() + QStringList{"ZS\u20ac"});
  EXPECT_NE(r.exit, -1) << shown(r);
  // The simulator logs the byte as "<x80>". The log also shows the framing put in front of a typed
  // command: ESC followed by ",0".
  EXPECT_TRUE(simulator.waitForLog("<ESC>,0ZS<x80>")) << simulator.log().toStdString() << shown(r);
}

TEST_P(OverLink, SendFileDeliversEveryLine) {
  // Each line sets the clock offset to a value of its own, so every line
  // is found once in the simulator's log.
  constexpr int kLines = 2800;
  QByteArray file;
  // Values run from -1400 to 1399, so each of the 2800 lines is unique. That lets a lost or
  // duplicated line show up as a count other than one.
  for (int i = 0; i < kLines; ++i) file += "0XSYSTIMEOFF " + QByteArray::number(i - 1400) + "\r\n";
  const QString path = folder.filePath("lines.txt");
  ASSERT_TRUE(writeFile(path, file));

  // With --json, send-file prints one record per file and then one summary. One file therefore
  // gives exactly two lines.
  const Outcome r = ziva(QStringList{"send-file", "--json"} + link() + QStringList{path});
  ASSERT_EQ(r.exit, 0) << shown(r);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << shown(r);
  const QJsonObject perFile = QJsonDocument::fromJson(lines[0].toUtf8()).object();
  EXPECT_EQ(perFile.value("lines").toInt(), kLines) << shown(r);
  EXPECT_TRUE(perFile.value("complete").toBool());
  const QJsonObject summary = QJsonDocument::fromJson(lines[1].toUtf8()).object();
  // Every line must be acknowledged, and the error list requested afterwards must be empty.
  EXPECT_EQ(summary.value("acknowledged").toInt(), kLines) << shown(r);
  EXPECT_TRUE(summary.value("errors").toArray().isEmpty()) << shown(r);

  // Waits for the value of the last line before reading the log, so the log is complete when each
  // line is counted.
  ASSERT_TRUE(simulator.waitForLog("XSYSTIMEOFF 1399\n"));
  const QString log = simulator.log();
  for (int i = 0; i < kLines; ++i) {
    // Each interpreted line starts with "0" in the file and arrives with ESC and a comma in front
    // of it, "0" included. Example: "0XSYSTIMEOFF -1400" is logged as "<ESC>,0XSYSTIMEOFF -1400".
    const QString line = "<ESC>,0XSYSTIMEOFF " + QString::number(i - 1400) + "\n";
    ASSERT_EQ(log.count(line), 1) << line.toStdString();
  }
}

TEST_P(OverLink, SendFileSummarisesRepliesAndRefusals) {
  const QString interpreted = folder.filePath("requests.txt");
  const QString unchanged = folder.filePath("framed.cmd");
  // The first file holds interpreted lines starting with "0". The second is already framed with
  // ESC and is expected to go out unchanged. QQ is the command the printer refuses.
  ASSERT_TRUE(writeFile(interpreted, "0ZXSYSREEL\r\n0QQ\r\n"));
  ASSERT_TRUE(writeFile(unchanged, "\x1b,0ZS\r\n"));

  Outcome r = ziva(QStringList{"send-file", "--json"} + link() + QStringList{interpreted, unchanged});
  // Exit 1 says the printer refused something, although every line was delivered.
  EXPECT_EQ(r.exit, 1) << shown(r);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << shown(r);
  EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object().value("form").toString(), "interpreted");
  EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object().value("form").toString(), "unchanged");
  // The summary covers both files: three lines, all acknowledged. The refusal of QQ counts as an
  // acknowledgement too.
  const QJsonObject summary = QJsonDocument::fromJson(lines[2].toUtf8()).object();
  EXPECT_EQ(summary.value("lines").toInt(), 3) << shown(r);
  EXPECT_EQ(summary.value("acknowledged").toInt(), 3) << shown(r);
  // Replies other than a plain OK are listed in the order they came back: the reel reply from the
  // first file, then the line status from the second.
  const QJsonArray others = summary.value("otherReplies").toArray();
  ASSERT_EQ(others.size(), 2) << shown(r);
  EXPECT_EQ(others[0].toString(), "XSYSREEL 500");
  EXPECT_EQ(others[1].toString(), "S0,Line ON");
  const QJsonArray errors = summary.value("errors").toArray();
  ASSERT_EQ(errors.size(), 1) << shown(r);
  // The single refusal carries error number 1034.
  EXPECT_EQ(errors[0].toObject().value("number").toInt(), 1034);
}

// The operator's guide's interpreted files and the example format, sent as
// the file window sends them: each line framed with the first middle code
// alone, the error list asked for as the main window asks, nothing refused.
TEST_P(OverLink, SendFileSendsTheGuidesExamplesWithoutARefusal) {
  QFile guide(QStringLiteral(ZIVA_SOURCE_DIR "/docs/operator-guide.md"));
  ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
  const QString markdown = QString::fromUtf8(guide.readAll());
  // Takes the guide's text from the "Interpreted (TTForm)" heading up to the next heading of the
  // same level.
  const qsizetype from = markdown.indexOf(QLatin1String("### Interpreted (TTForm)"));
  const qsizetype to = markdown.indexOf(QLatin1String("\n### "), from + 1);
  // Fails the test when the heading is missing. In that case indexOf gives -1 and the slice taken
  // below would be meaningless.
  ASSERT_GT(from, 0);
  // Splitting on the fence marker puts the fenced blocks at the odd indexes. Example:
  // "a```x```b```y```c" gives [a, x, b, y, c], and the loop takes x and y.
  const QStringList parts = markdown.mid(from, to - from).split(QStringLiteral("```"));
  QStringList files;
  for (qsizetype i = 1; i < parts.size(); i += 2) {
    files << folder.filePath(QStringLiteral("guide%1.txt").arg(i));
    // Each block is trimmed, stored as Latin-1 with CRLF line endings and ends with one final
    // CRLF. This is the line form that send-file reads elsewhere in this file.
    ASSERT_TRUE(writeFile(files.back(), parts[i].trimmed().toLatin1().replace("\n", "\r\n") + "\r\n"));
  }
  // At least two fenced examples must be found, or the guide section was not recognised.
  ASSERT_GE(files.size(), 2);
  // The files their REM lines name.
  ASSERT_TRUE(writeFile(folder.filePath("LOGO.BMP"), QByteArray::fromStdString([] {
                          // A 40 by 24 bitmap built by the shared helpers. The lambda turns its
                          // byte vector into the std::string that QByteArray::fromStdString takes.
                          const auto b = testbmp::bitmapFile(testbmp::pattern(40, 24));
                          return std::string(b.begin(), b.end());
                        }())));
  // Only the font file's presence and size matter here. Its 1500 bytes are all 'Z'.
  ASSERT_TRUE(writeFile(folder.filePath("MONO.TTF"), QByteArray(1500, 'Z')));
  // The example format ships with the sources and is sent along with the guide's files.
  files << QStringLiteral(ZIVA_SOURCE_DIR "/docs/example-format.txt");

  // "--middle ," names the lines' middle code: the error check keeps its own.
  for (const QStringList &middle : {QStringList{}, QStringList{"--middle", ","}}) {
    // Each run expects one record per file plus the summary, and an exit of 0.
    const Outcome r = ziva(QStringList{"send-file", "--json"} + middle + link() + files);
    EXPECT_EQ(r.exit, 0) << shown(r);
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), files.size() + 1) << shown(r);
    const QJsonObject summary = QJsonDocument::fromJson(lines.back().toUtf8()).object();
    // The summary must hold an error list, which shows the list was asked for, and that list must
    // be empty.
    EXPECT_TRUE(summary.contains("errors")) << shown(r);
    EXPECT_TRUE(summary.value("errors").toArray().isEmpty()) << shown(r);
  }
  const QString log = simulator.log();
  // The log must show the error list request with the default framing, and the guide's format by
  // its name.
  EXPECT_TRUE(log.contains("<ESC>,0ZZ\n")) << log.toStdString();
  EXPECT_TRUE(log.contains("<ESC>,0FGUIDESTYLE\n")) << log.toStdString();
  // No line was logged as an error by the simulator.
  EXPECT_FALSE(log.contains("-> error")) << log.toStdString();
}

// Refused lines are acknowledged like the others: the summary tells them
// apart, each with its error in words.
TEST_P(OverLink, SendFileCountsRefusedLinesApart) {
  QByteArray file;
  for (int i = 1; i <= 100; ++i)
    file += (i % 40 == 10 ? QByteArray("0QQ") : "0XSYSTIMEOFF " + QByteArray::number(i)) + "\r\n";
  const QString path = folder.filePath("hundred.txt");
  ASSERT_TRUE(writeFile(path, file));
  // Without --json the report is in words on standard output.
  const Outcome r = ziva(QStringList{"send-file"} + link() + QStringList{path});
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_TRUE(r.out.contains("sent 100 lines to ")) << shown(r);
  EXPECT_TRUE(r.out.contains("97 acknowledged without error, 3 refused")) << shown(r);
  // Each refused line shows its number, followed by its meaning in parentheses.
  EXPECT_EQ(r.out.count("1034 ("), 3) << shown(r);
}

// The suite is named after each link through linkName, so test names tell the TCP run from the
// pseudo-terminal run.
INSTANTIATE_TEST_SUITE_P(Links, OverLink, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto &info) { return std::string(linkName(info.param)); });

// Pins the exit codes down: 0 for accepted, 1 for refused by the printer, 3 when the link or the
// reply failed. Each case is also checked for a telling part of the message.
TEST(ZivaExitCodes, RefusedTimedOutAndClosed) {
  SimulatorProcess acknowledging;
  // This simulator is started with "--no-ok", so its replies never end in OK.
  SimulatorProcess silent({"--no-ok"});
  ASSERT_TRUE(acknowledging.started() && silent.started());
  // Listening, never reading nor answering.
  QTcpServer mute;
  // Port 0 lets the system choose a free port. Connections are accepted at the socket level, but
  // nothing is ever read or answered.
  ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString closedPort = QString::number(closed.serverPort());
  // The port's text is kept in a byte array that lives as long as the table, because the table
  // holds a raw pointer to it.
  const QByteArray closedPortText = closedPort.toLatin1();
  // Listening and then closing yields a port that is known to have been free, and is now expected
  // to refuse connections.
  closed.close();
  auto at = [](quint16 port) { return "127.0.0.1:" + QString::number(port); };

  // One case of the table: a label for failure messages, the arguments, the expected exit code and
  // text that the output must contain.
  struct Row {
    const char *what;
    QStringList arguments;
    int exit;
    const char *stderrHas;
  };
  const Row rows[] = {
      {"refused", {"send", "--tcp", at(acknowledging.port()), "QQ"}, 1, "refused by the printer"},
      {"refused request", {"send", "--tcp", at(acknowledging.port()), "Z!"}, 1, "1030"},
      {"accepted", {"send", "--tcp", at(acknowledging.port()), "DZ"}, 0, ""},
      // Without "OK" the silence after the last data ends a reply.
      {"no OK", {"send", "--timeout", "1", "--tcp", at(silent.port()), "ZS"}, 0, "S0,Line ON"},
      {"no OK, status", {"status", "--timeout", "1", "--tcp", at(silent.port())}, 0, "6108"},
      // A printer that says nothing at all.
      {"timed out",
       {"send", "--no-error-check", "--timeout", "1", "--tcp", at(mute.serverPort()), "ZS"},
       3,
       "no complete reply"},
      {"error list timed out", {"send", "--timeout", "1", "--tcp", at(mute.serverPort()), "ZS"}, 3, "ZZ"},
      {"status timed out", {"status", "--timeout", "1", "--tcp", at(mute.serverPort())}, 3, "within 1 s"},
      {"closed port", {"send", "--tcp", "127.0.0.1:" + closedPort, "ZS"}, 3, "connection refused"},
      // The system's own words for devices.
      {"no such device",
       {"status", "--serial", "/dev/nosuch-ziva"},
       3,
       "No such file or directory (COM1 (/dev/nosuch-ziva))"},
      {"not a serial device", {"status", "--serial", "/dev/null"}, 3, "Inappropriate ioctl for device"},
      {"closed port file", {"status", "--tcp", "127.0.0.1:" + closedPort}, 3, closedPortText.constData()},
  };
  for (const Row &row : rows) {
    const Outcome r = ziva(row.arguments);
    EXPECT_EQ(r.exit, row.exit) << row.what << "\n" << shown(r);
    // For a successful run the expected text may be on standard output, where replies go. An empty
    // expectation, as for "accepted", is contained in any text.
    EXPECT_TRUE(r.err.contains(row.stderrHas) || (row.exit == 0 && r.out.contains(row.stderrHas)))
        << row.what << "\n"
        << shown(r);
  }
}

// Builds count numbered lines, each starting with lead. Example: numberedLines(2) gives
// "XSYSTIMEOFF 1\r\nXSYSTIMEOFF 2\r\n", and a lead of ESC ",0" gives the framed form of the same
// lines.
QByteArray numberedLines(int count, const QByteArray &lead = {}) {
  QByteArray file;
  for (int i = 1; i <= count; ++i) file += lead + "XSYSTIMEOFF " + QByteArray::number(i) + "\r\n";
  return file;
}

// What the printer did with a file, told truthfully: a printer that hangs
// up after 99 of 200 lines fails every form of send, with or without the
// error check; one that stalls 1.5 s mid-file is waited for; a font whose
// payload cannot be read sends nothing of its command.
TEST(ZivaSendFile, ThePrintersVerdict) {
  app();
  QTemporaryDir folder;
  const QString interpreted = folder.filePath("lines.txt");
  const QString framed = folder.filePath("framed.cmd");
  // The same 200 commands are written twice: once plain, once already framed.
  ASSERT_TRUE(writeFile(interpreted, numberedLines(200)));
  ASSERT_TRUE(writeFile(framed, numberedLines(200, "\x1b,0")));
  // Four runs in all: two file forms, each with the error check on and off.
  for (const QString &file : {interpreted, framed}) {
    for (const bool check : {true, false}) {
      // A fresh scripted printer for each run hangs up after 99 lines, so no run inherits the
      // state of an earlier one.
      testsupport::ScriptedPrinter printer({.hangUpAfter = 99});
      QStringList arguments{"send-file", "--tcp", "127.0.0.1:" + QString::number(printer.port()), file};
      // The option goes in at index 1, right after the command name, as in the other runs.
      if (!check) arguments.insert(1, "--no-error-check");
      const Outcome r = ziva(arguments);
      EXPECT_EQ(r.exit, 3) << shown(r);
      // The hang-up must end every run with exit 3 and a message giving the 99 acknowledged lines.
      EXPECT_TRUE(r.err.contains("the printer went away after acknowledging 99 of ")) << shown(r);
    }
  }

  const QString thousand = folder.filePath("thousand.txt");
  ASSERT_TRUE(writeFile(thousand, numberedLines(1000)));
  testsupport::ScriptedPrinter stalling({.stallAt = 500, .stallMs = 1500, .refuse = {700}});
  Outcome r = ziva({"send-file", "--json", "--timeout", "5", "--tcp",
                    "127.0.0.1:" + QString::number(stalling.port()), thousand});
  // The single refusal makes the exit 1. Even so, all 1000 lines count as acknowledged, and
  // exactly one as refused.
  EXPECT_EQ(r.exit, 1) << shown(r);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << shown(r);
  const QJsonObject summary = QJsonDocument::fromJson(lines[1].toUtf8()).object();
  EXPECT_EQ(summary.value("acknowledged").toInt(), 1000) << shown(r);
  EXPECT_EQ(summary.value("refused").toInt(), 1) << shown(r);

  {
    QFile big(folder.filePath("big.TTF"));
    // The cast to qint64 keeps the product from overflowing int: 3 * 1024 * 1024 * 1024 is
    // 3221225472, which is more than a 32-bit int can hold.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(3) * 1024 * 1024 * 1024));
  }
  const QString font = folder.filePath("font.txt");
  // The REM line spells the font name in lower case while the file on disk is big.TTF. The
  // expected message names big.TTF, so the file must be matched despite the case.
  ASSERT_TRUE(writeFile(font, "REM the font big.ttf\r\n0AFONTNAME01TT\r\nZS\r\n"));
  testsupport::ScriptedPrinter receiving({});
  r = ziva({"send-file", "--tcp", "127.0.0.1:" + QString::number(receiving.port()), font});
  // A payload that cannot be read makes the run exit 1. The font command is left out entirely,
  // while the commands after it are still sent.
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_TRUE(r.err.contains("big.TTF") && r.err.contains("too large")) << shown(r);
  EXPECT_FALSE(receiving.received().contains("FONTNAME")) << receiving.received().toStdString();
  EXPECT_TRUE(receiving.received().contains("ZS\r\n")) << receiving.received().toStdString();
}

TEST(ZivaUsage, BadInputIsRefusedBeforeAnythingIsSent) {
  QTemporaryDir folder;
  const QString text = folder.filePath("plain.txt");
  // Plain text that is neither a command file, a label format nor a bitmap.
  ASSERT_TRUE(writeFile(text, "just some words\r\n"));
  struct Row {
    QStringList arguments;
    const char *stderrHas;
  };
  // Each case must exit 2 with a message naming the problem. Where a link is given it points at
  // port 1, so nothing could go out even if the check were skipped.
  const Row rows[] = {
      {{}, "usage"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"send", "--tcp", "127.0.0.1:1"}, "standard input holds no command"},
      {{"send", "--tcp", "127.0.0.1:1", "-", "ZS", "-"}, "standard input is named 2 times"},
      {{"send-file", "--tcp", "127.0.0.1:1", "-", "/dev/stdin"}, "standard input is named 2 times"},
      {{"send", "--tcp", "127.0.0.1:1", "--bogus", "ZS"}, "bogus"},
      {{"send", "--tcp", "127.0.0.1:70000", "ZS"}, "1 to 65535"},
      {{"send", "--tcp", "127.0.0.1:0", "ZS"}, "1 to 65535"},
      {{"send", "--tcp", "127.0.0.1", "--network", "100", "ZS"}, "1 to 99"},
      {{"send", "--tcp", "127.0.0.1", "--timeout", "0", "ZS"}, "--timeout"},
      {{"send", "--tcp", "127.0.0.1", "--baud", "9600", "ZS"}, "serial link"},
      {{"send", "--serial", "/dev/null", "--parity", "sometimes", "ZS"}, "none, even, odd"},
      {{"send", "--tcp", "127.0.0.1", "Z\u20acS\u4e00"}, "U+4E00"},
      {{"send-file", "--tcp", "127.0.0.1:1", folder.filePath("missing.txt")}, "No such file or directory"},
      {{"send-file", "--tcp", "127.0.0.1:1", folder.path()}, "not a regular file"},
      {{"preview", text}, "not a command file"},
      {{"preview", folder.filePath("missing.txt")}, "No such file or directory"},
      {{"check", text}, "not a command file"},
      {{"convert", text, folder.filePath("out.bin")}, "not a BMP bitmap"},
      {{"convert", folder.filePath("missing.bmp"), folder.filePath("out.bin")}, "No such file or directory"},
      {{"status", "extra"}, "no arguments"},
  };
  for (const Row &row : rows) {
    const Outcome r = ziva(row.arguments);
    EXPECT_EQ(r.exit, 2) << row.arguments.join(' ').toStdString() << "\n" << shown(r);
    EXPECT_TRUE(r.err.contains(row.stderrHas)) << row.arguments.join(' ').toStdString() << "\n" << shown(r);
  }
  // A failed conversion must not leave an output file behind.
  EXPECT_FALSE(QFile::exists(folder.filePath("out.bin")));

  // Help is not an error: it exits 0 and prints the option list on standard output.
  const Outcome help = ziva({"send", "--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_TRUE(help.out.contains("--tcp HOST[:PORT]")) << shown(help);
}

// The program folder's settings file supplies the link when no option does.
TEST(ZivaSettings, TheSettingsFileChoosesTheLink) {
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started());
  QTemporaryDir folder;
  // The binary is copied into a fresh folder so that its program folder holds no settings file
  // until the test writes one.
  const QString program = folder.filePath("ziva");
  ASSERT_TRUE(QFile::copy(ZIVA_BIN_DIR "/ziva", program));
  QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);

  // With no settings file and no link option there is nothing to connect to. The run exits 2 and
  // names the file it looked for.
  Outcome r = ziva({"status"}, program);
  EXPECT_EQ(r.exit, 2) << shown(r);
  EXPECT_TRUE(r.err.contains("XDQ_Term.ini")) << shown(r);

  // Each section name is followed by its value on the next line. Network 7 is on, so the frame
  // carries "07" in front of the middle code ",0".
  const QByteArray settings =
      "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n"
      "[TcpIpPortNumberClient]\r\n" +
      QByteArray::number(simulator.port()) + "\r\n[CheckNetwork]\r\nTrue\r\n[CurrentNetwork]\r\n7\r\n";
  ASSERT_TRUE(writeFile(folder.filePath("XDQ_Term.ini"), settings));
  r = ziva({"send", "--no-error-check", "ZS"}, program);
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_TRUE(simulator.waitForLog("<ESC>07,0ZS\n")) << simulator.log().toStdString();
  // An option given wins over the file.
  r = ziva({"send", "--no-error-check", "--network", "12", "--middle", ",0", "ZS"}, program);
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_TRUE(simulator.waitForLog("<ESC>12,0ZS\n")) << simulator.log().toStdString();
}

// What a folder holds: names, sizes and times of change.
QStringList snapshot(const QString &folder) {
  QStringList out;
  // Walks every entry below the folder, hidden ones included, and leaves out "." and "..".
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    // Path, size and modification time in milliseconds. Any write changes at least one of them.
    out << info.filePath() + " " + QString::number(info.size()) + " " +
               QString::number(info.lastModified().toMSecsSinceEpoch());
  }
  // Sorting makes the comparison independent of the order in which the iterator visits entries.
  out.sort();
  return out;
}

// An installed copy (marked by the package) keeps each user's files in
// $XDG_CONFIG_HOME/Vastrel whoever runs it, root too: ziva reads the file
// the terminal writes, and the program folder is never written; a user's
// copy starts only from a file the package shipped.
TEST(ZivaSettings, AnInstalledCopyTakesEachUsersSettingsAsTheTerminalDoes) {
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started());
  QTemporaryDir folder;
  const QString program = folder.filePath("program");
  const QString config = folder.filePath("config");
  ASSERT_TRUE(QDir().mkpath(program));
  const QString zivaCopy = program + "/ziva";
  ASSERT_TRUE(QFile::copy(ZIVA_BIN_DIR "/ziva", zivaCopy));
  QFile::setPermissions(zivaCopy, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
  // The marker lists the files the package shipped. Only Xdq_Lang.ini is listed, so XDQ_Term.ini
  // is not one of them.
  ASSERT_TRUE(writeFile(program + "/" + vastrel::kInstalledMarker, "Xdq_Lang.ini\n"));
  ASSERT_TRUE(writeFile(program + "/Xdq_Lang.ini", "[Language]\r\nEnglish\r\n"));
  // Written into the program folder after the install (by root, say): no user starts from it.
  ASSERT_TRUE(writeFile(program + "/XDQ_Term.ini",
                        "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n"
                        "[TcpIpPortNumberClient]\r\n1\r\n"));
  // Taken before any user file is made, so it can be compared with the folder at the end.
  const QStringList before = snapshot(program);

  // The terminal's choice, in this process: the user's folder, though root may write the program's.
  testsupport::ScopedEnv xdg("XDG_CONFIG_HOME", config.toStdString());
  // Points this process's program folder at the copy, so the terminal's own settings code resolves
  // paths the way the installed program would.
  vastrel::setProgramFolder(program.toStdString());
  EXPECT_TRUE(vastrel::IsInstalledCopy());
  EXPECT_EQ(vastrel::UserFilesFolder(), (config + "/Vastrel").toStdString());
  const QString userSettings = config + "/Vastrel/XDQ_Term.ini";
  EXPECT_EQ(vastrel::FindUserFile(vastrel::kSettingsFileName), userSettings.toStdString());
  vastrel::CGen terminal;
  // Resetting to defaults also sets the path the settings are saved to. That path must lie in the
  // user's folder.
  terminal.DefaultValues();
  EXPECT_EQ(terminal.GLB_FileSaveSettings, userSettings.toStdString());
  // The user's settings file must not be seeded from the program folder's XDQ_Term.ini, because
  // the marker does not list it.
  EXPECT_FALSE(QFile::exists(userSettings)) << "started from a file the package did not ship";
  EXPECT_EQ(vastrel::InUserFilesFolder("Xdq_Lang.ini"), (config + "/Vastrel/Xdq_Lang.ini").toStdString());
  // Asking for a listed file copies the shipped version into the user's folder.
  EXPECT_TRUE(QFile::exists(config + "/Vastrel/Xdq_Lang.ini"))
      << "the shipped language choice was not copied";
  terminal.CommunicationUsed = 1000;
  terminal.TcpIpAdress = "127.0.0.1";
  terminal.TcpIpPortNumberClient = std::to_string(simulator.port());
  // The settings are written by the terminal's own save routine, so the file that ziva reads is
  // exactly what the terminal writes.
  ASSERT_TRUE(terminal.SaveInitValues());
  // Clears the process-wide program folder, so later tests in this process do not inherit it.
  vastrel::setProgramFolder({});

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The child gets the same configuration folder, so it finds the user's settings written above.
  environment.insert("XDG_CONFIG_HOME", config);
  Outcome r = ziva({"status"}, zivaCopy, {}, environment);
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_TRUE(r.out.startsWith("6108 ")) << shown(r);
  // --settings names another file: the one in the program folder points at a closed port.
  r = ziva({"status", "--settings", program + "/XDQ_Term.ini"}, zivaCopy, {}, environment);
  EXPECT_EQ(r.exit, 3) << shown(r);
  EXPECT_TRUE(r.err.contains("127.0.0.1:1")) << shown(r);
  r = ziva({"status", "--settings", folder.filePath("none.ini")}, zivaCopy, {}, environment);
  // A settings file that is named but missing is a usage error, exit 2.
  EXPECT_EQ(r.exit, 2) << shown(r);
  EXPECT_TRUE(r.err.contains("none.ini: No such file or directory")) << shown(r);

  // Nothing in the program folder was created, changed or removed by any of the runs.
  EXPECT_EQ(snapshot(program), before);
}

TEST(ZivaPreview, WritesThePictureAndTellsTheArea) {
  QTemporaryDir folder;
  const QString format = QStringLiteral(ZIVA_SOURCE_DIR "/docs/example-format.txt");
  const QString png = folder.filePath("label.png");
  Outcome r = ziva({"preview", format, "-o", png});
  ASSERT_EQ(r.exit, 0) << shown(r);
  // The report line gives the result 1000 and the word "printed".
  EXPECT_TRUE(r.out.contains(": 1000 printed")) << shown(r);
  QImage image;
  ASSERT_TRUE(image.load(png, "PNG"));
  EXPECT_GT(image.width(), 100);

  // A format that prints nothing: its result, and no picture.
  const QString empty = folder.filePath("empty.cmd");
  // The literal is split after "\x1b" because a hex escape takes every hex digit that follows it.
  // Written as one, "\x1b0F" would be read as a single, far larger escape.
  ASSERT_TRUE(writeFile(empty,
                        "\x1b"
                        "0FEMPTY\r\n\x1b"
                        "0K\r\n"));
  // A format that prints nothing yields result 1062 and exit 1, and no picture file.
  r = ziva({"preview", "--json", empty, "-o", folder.filePath("empty.png")});
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value("result").toInt(), 1062);
  EXPECT_FALSE(QFile::exists(folder.filePath("empty.png")));

  // A folder in the picture's place is left alone.
  ASSERT_TRUE(QDir(folder.path()).mkdir("taken.png"));
  // A folder already standing at the output path is refused with exit 2 and is not replaced.
  r = ziva({"preview", format, "-o", folder.filePath("taken.png")});
  EXPECT_EQ(r.exit, 2) << shown(r);
  EXPECT_TRUE(r.err.contains("not a regular file")) << shown(r);
}

// "-" is standard input or output wherever a file is named.
TEST(ZivaPipes, EachCommandReadsAndWritesTheStandardStreams) {
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started()) << simulator.log().toStdString();
  const QStringList link{"--tcp", "127.0.0.1:" + QString::number(simulator.port())};
  const QString program = QStringLiteral(ZIVA_BIN_DIR "/ziva");

  // send: the commands of standard input, one per line, with or without "-".
  for (const QStringList &arguments : {QStringList{}, QStringList{"-"}}) {
    // Commands come from standard input one per line, with CRLF or LF endings. The blank line
    // between them produces no reply.
    const Outcome r = ziva(QStringList{"send"} + link + arguments, program, "ZS\r\n\nZXSYSREEL\n");
    EXPECT_EQ(r.exit, 0) << shown(r);
    EXPECT_EQ(r.out, "<ESC>S0,Line ON<LF>OK<LF>\n<ESC>XSYSREEL 500<LF>OK<LF>\n") << shown(r);
  }

  // send-file: a command file from standard input.
  int offset = 300;
  // Standard input can be named as "-" or through the device path.
  for (const char *name : {"-", "/dev/stdin"}) {
    const QByteArray line = "0XSYSTIMEOFF " + QByteArray::number(++offset);
    const Outcome r =
        ziva(QStringList{"send-file", "--json"} + link + QStringList{name}, program, line + "\r\n");
    EXPECT_EQ(r.exit, 0) << name << "\n" << shown(r);
    const QJsonObject perFile = QJsonDocument::fromJson(r.out.split('\n').first().toUtf8()).object();
    EXPECT_EQ(perFile.value("lines").toInt(), 1) << name << "\n" << shown(r);
    EXPECT_TRUE(simulator.waitForLog("<ESC>," + line + "\n")) << name << "\n"
                                                              << simulator.log().toStdString();
  }

  // preview and check: the format from standard input, the picture as PNG on
  // standard output, the results then on standard error.
  QFile example(ZIVA_SOURCE_DIR "/docs/example-format.txt");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  const QByteArray format = example.readAll();
  // The picture goes to standard output as PNG, so the results move to standard error under the
  // name "-".
  Outcome r = ziva({"preview", "-", "-o", "-"}, program, format);
  ASSERT_EQ(r.exit, 0) << shown(r);
  QImage image;
  ASSERT_TRUE(image.loadFromData(r.outBytes, "PNG")) << shown(r);
  EXPECT_GT(image.width(), 100);
  EXPECT_TRUE(r.err.contains("-: 1000 printed")) << shown(r);
  // Check has no picture to write, so its results go to standard output.
  r = ziva({"check", "-"}, program, format);
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_TRUE(r.out.startsWith("-: 1000 printed")) << shown(r);

  // convert: bitmap in, graphic command file out.
  const auto pixels = testbmp::pattern(37, 11, 3);
  const std::vector<std::uint8_t> bitmap = testbmp::bitmapFile(pixels);
  // The bitmap's bytes are fed in as standard input.
  r = ziva({"convert", "-", "-"}, program,
           QByteArray(reinterpret_cast<const char *>(bitmap.data()), static_cast<qsizetype>(bitmap.size())));
  ASSERT_EQ(r.exit, 0) << shown(r);
  // The same expected output as convert without --old gives in ZivaConvert below.
  EXPECT_EQ(r.outBytes.toStdString(), testbmp::commandFile(pixels, 4));
}

TEST(ZivaPreview, TheClockOptionsMoveTheDates) {
  QTemporaryDir folder;
  const QString format = folder.filePath("dated.cmd");
  // The text field is built from the two fields defined before it, so a different clock gives a
  // different picture.
  ASSERT_TRUE(writeFile(format,
                        "\x1b"
                        "0FDATED\r\n\x1b"
                        "0EDAY 510\r\n\x1b"
                        "0EMON 710\r\n\x1b"
                        "0TARIAL     0020002012000BEST BEFORE {DAY}.{MON}\r\n\x1b"
                        "0K\r\n"));
  // Renders one preview with the given options and returns the picture. The image is null when no
  // file was written.
  auto picture = [&](const QStringList &options, const QString &name) {
    const QString path = folder.filePath(name + ".png");
    const Outcome r = ziva(QStringList{"preview", format, "-o", path} + options);
    EXPECT_EQ(r.exit, 0) << shown(r);
    return QImage(path);
  };
  const QImage fixed = picture({}, "fixed");
  ASSERT_FALSE(fixed.isNull());
  // The fixed moment is the default; the same moment given gives the same label.
  EXPECT_EQ(picture({"--clock", "2000-01-18T18:32:15"}, "same"), fixed);
  const QImage march = picture({"--clock", "2027-03-01T06:00"}, "march");
  ASSERT_FALSE(march.isNull());
  // A different moment changes the dates and so the pixels.
  EXPECT_NE(march, fixed);
  EXPECT_FALSE(picture({"--now"}, "now").isNull());

  // Option errors exit 2 with a message, and the format is never read for them.
  struct Row {
    QStringList options;
    const char *said;
  } rows[] = {
      {{"--clock", "2027-02-30T06:00"}, "not a moment"},
      {{"--clock", "tomorrow"}, "not a moment"},
      {{"--now", "--clock", "2027-03-01T06:00"}, "exclude each other"},
  };
  for (const Row &r : rows) {
    const Outcome o = ziva(QStringList{"check", format} + r.options);
    EXPECT_EQ(o.exit, 2) << shown(o);
    EXPECT_TRUE(o.err.contains(r.said)) << shown(o);
  }
}

TEST(ZivaConvert, BitmapBecomesTheGraphicFile) {
  QTemporaryDir folder;
  const auto pixels = testbmp::pattern(37, 11, 3);
  testbmp::writeFile(folder.filePath("in.bmp").toStdString(), testbmp::bitmapFile(pixels));
  // Each form is written to its own output file: the expected output is built with 4 for the
  // default form and 3 for --old.
  for (const bool old : {false, true}) {
    const QString out = folder.filePath(old ? "old.bin" : "new.bin");
    QStringList arguments{"convert", folder.filePath("in.bmp"), out};
    if (old) arguments << "--old";
    const Outcome r = ziva(arguments);
    ASSERT_EQ(r.exit, 0) << shown(r);
    EXPECT_EQ(testbmp::readFile(out.toStdString()), testbmp::commandFile(pixels, old ? 3 : 4));
  }
}

}  // namespace

namespace {

// Format lines as a label designer writes them.
QByteArray barcodeLine(int type, int x, int y, int height, int narrow, const QByteArray &data,
                       int rotation = 0) {
  // Layout after ESC "0B": two-digit type, four-digit x, y and height, one digit of rotation, one
  // of narrow width, then "2000" and the data. The digit order differs from the parameter order.
  // Example: barcodeLine(2, 40, 40, 60, 2, "ZIVA-128") gives ESC "0B02004000400060022000ZIVA-128"
  // CRLF.
  return "\x1b"
         "0B" +
         QString::asprintf("%02d%04d%04d%04d%d%d2000", type, x, y, height, rotation, narrow).toLatin1() +
         data + "\r\n";
}
QByteArray textLine(int x, int y, const QByteArray &text) {
  // The font name is padded with spaces to ten characters, then come the four-digit position,
  // "08000" and the text.
  return "\x1b"
         "0TZELCON    " +
         QString::asprintf("%04d%04d08000", x, y).toLatin1() + text + "\r\n";
}
QByteArray hollowBox(int x, int y, int width, int height, int thickness) {
  // Position, size and line thickness, each as four digits, followed by "0000".
  return "\x1b"
         "0L" +
         QString::asprintf("%04d%04d%04d%04d%04d0000", x, y, width, height, thickness).toLatin1() + "\r\n";
}
QByteArray dataMatrixLine(int x, int y, const QByteArray &data) {
  // Symbology 20 with a four-digit position, then fixed digits and the data.
  return "\x1b"
         "0B20" +
         QString::asprintf("%04d%04d", x, y).toLatin1() + "00000004000000" + data + "\r\n";
}
QByteArray filledBox(int x, int y, int width, int height) {
  // Position and size as four digits each, followed by the fixed digits "00010001".
  return "\x1b"
         "0L" +
         QString::asprintf("%04d%04d%04d%04d00010001", x, y, width, height).toLatin1() + "\r\n";
}
QByteArray format(const QByteArray &name, const QByteArray &lines) {
  return "\x1b"
         "0F" +
         name + "\r\n" + lines +
         "\x1b"
         "0K\r\n";
}

// Returns the first field reported for that line. With no match the object is empty, its values
// read as empty text or 0, and the expectations fail instead of crashing.
QJsonObject fieldOnLine(const QJsonObject &result, int line) {
  for (const auto &f : result.value("fields").toArray())
    if (f.toObject().value("line").toInt() == line) return f.toObject();
  return {};
}

}  // namespace

TEST(ZivaCheck, ReadsEveryBarcodeBackAndSaysWhichFieldFails) {
  QTemporaryDir folder;
  // Four symbols: Code 128, the type 1 barcode, a Data Matrix and the type 15 barcode.
  const QByteArray symbols =
      barcodeLine(2, 40, 40, 60, 2, "ZIVA-128") + barcodeLine(1, 40, 160, 60, 2, "400638133393") +
      dataMatrixLine(500, 40, "Label check 42") + barcodeLine(15, 300, 300, 60, 2, "123455");
  // Lines before the format: positions count the lines of the file as written.
  const QByteArray preamble = QByteArray(
                                  "\x1b"
                                  "0XSYSTIMEOFF 0\r\n")
                                  .repeated(3);
  const QString good = folder.filePath("good.cmd");
  // A filled box over the left part of the Code 128 bars.
  const QString covered = folder.filePath("covered.cmd");
  ASSERT_TRUE(writeFile(good, preamble + format("GOOD", symbols)));
  ASSERT_TRUE(writeFile(covered, format("COVERED", symbols + filledBox(60, 40, 60, 60))));

  Outcome r = ziva({"check", "--json", good});
  ASSERT_EQ(r.exit, 0) << shown(r);
  QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_TRUE(o.value("passed").toBool()) << shown(r);
  EXPECT_EQ(o.value("fields").toArray().size(), 4) << shown(r);
  for (const auto &f : o.value("fields").toArray())
    EXPECT_EQ(f.toObject().value("status").toString(), "reads") << shown(r);
  // The first barcode stands on line 5 of the file, after three lines and the format's start.
  const QJsonObject first = fieldOnLine(o, 5);
  // The offset is the byte position where the barcode's line starts. The 51 preamble bytes plus
  // the 9 bytes of the start line give 60.
  EXPECT_EQ(first.value("symbology").toString(), "Code 128") << shown(r);
  EXPECT_EQ(first.value("offset").toInt(), preamble.size() + QByteArray("\x1b"
                                                                        "0FGOOD\r\n")
                                                                 .size())
      << shown(r);
  // Each symbol is read along five scan lines.
  EXPECT_EQ(first.value("scanLines").toArray().size(), 5) << shown(r);

  r = ziva({"check", "--json", covered});
  EXPECT_EQ(r.exit, 1) << shown(r);
  o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_FALSE(o.value("passed").toBool());
  EXPECT_EQ(fieldOnLine(o, 2).value("status").toString(), "does not read") << shown(r);
  EXPECT_EQ(fieldOnLine(o, 3).value("status").toString(), "reads") << shown(r);
  EXPECT_TRUE(r.err.contains("line 2 (Code 128 \"ZIVA-128\"): does not read")) << shown(r);
  EXPECT_TRUE(r.err.contains("line 2 (Code 128 \"ZIVA-128\"): line 6 (line or box) lies across it"))
      << shown(r);

  // Several formats in one run: one failing label fails the run.
  r = ziva({"check", good, covered});
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_TRUE(r.out.contains("good.cmd: 1000 printed, 4 barcodes, 0 failed")) << shown(r);
  EXPECT_TRUE(r.out.contains("covered.cmd: 1000 printed, 4 barcodes, 1 failed")) << shown(r);
}

// A scanner may cross the bars anywhere, and needs white before and after
// them: what reads on one scan line only, or has another field on it or in
// its quiet zone, fails with both fields named.
TEST(ZivaCheck, CoveredAndOverlappedBarcodesFail) {
  QTemporaryDir folder;
  // Code 128 on line 2: bars 120..366 wide, 40..140 high; quiet zone 20 dots each side.
  const QByteArray symbol = barcodeLine(2, 100, 40, 100, 2, "ZIVA-128");
  struct Row {
    const char *what;
    QByteArray lines;  // after the barcode, from line 3
    bool passes;
    const char *status;     // of the barcode on line 2
    const char *stderrHas;  // empty when it passes
  };
  const Row rows[] = {
      {"clean, with text below and a frame around the label",
       symbol + textLine(120, 200, "Lot 42") + hollowBox(10, 10, 800, 800, 3), true, "reads", ""},
      {"turned a quarter, a half and three quarters",
       barcodeLine(2, 400, 40, 100, 2, "ROT-1", 1) + barcodeLine(2, 400, 600, 100, 2, "ROT-2", 2) +
           barcodeLine(2, 600, 600, 100, 2, "ROT-3", 3),
       true, "reads", ""},
      {"a box over 90 % of the bar height", symbol + filledBox(110, 50, 270, 95), false, "does not read",
       "line 2 (Code 128 \"ZIVA-128\"): line 3 (line or box) lies across it"},
      {"a box over the middle only", symbol + filledBox(110, 80, 270, 20), false, "does not read",
       "line 2 (Code 128 \"ZIVA-128\"): does not read (reads on 4 of 5 scan lines)"},
      {"a second barcode across", symbol + barcodeLine(2, 140, 60, 40, 2, "OTHER"), false, "does not read",
       "line 2 (Code 128 \"ZIVA-128\"): line 3 (Code 128 \"OTHER\") lies across it"},
      {"text across the quiet zone", symbol + textLine(375, 60, "Lot 42"), false, "reads",
       "line 2 (Code 128 \"ZIVA-128\"): line 3 (text \"Lot 42\") lies in its quiet zone"},
  };
  for (const Row &row : rows) {
    const QString path = folder.filePath("label.cmd");
    // The same file path is rewritten for every case, and writeFile truncates it first.
    ASSERT_TRUE(writeFile(path, format("LABEL", row.lines)));
    const Outcome r = ziva({"check", "--json", path});
    EXPECT_EQ(r.exit, row.passes ? 0 : 1) << row.what << "\n" << shown(r);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("passed").toBool(), row.passes) << row.what << "\n" << shown(r);
    EXPECT_EQ(fieldOnLine(o, 2).value("status").toString(), row.status) << row.what << "\n" << shown(r);
    // A label that passes must report no overlaps at all. A failing one must name both fields on
    // standard error.
    if (row.passes) {
      for (const auto &f : o.value("fields").toArray())
        EXPECT_TRUE(f.toObject().value("overlaps").toArray().isEmpty()) << row.what << "\n" << shown(r);
    } else {
      EXPECT_TRUE(r.err.contains(row.stderrHas)) << row.what << "\n" << shown(r);
    }
  }
}

// Every line of --json output, of runs against the simulator, a silent
// printer and a closed port, and of bad usage, follows the schema the
// documentation gives (checked by python3's jsonschema).
TEST(ZivaJson, EveryRecordFollowsTheDocumentedSchema) {
  SimulatorProcess simulator;
  SimulatorProcess silent({"--no-ok"});
  // This simulator answers as printers 1 and 2 of a line, which is needed for the line records.
  SimulatorProcess line({"--printers", "1,2"});
  ASSERT_TRUE(simulator.started() && silent.started() && line.started());
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString closedAt = "127.0.0.1:" + QString::number(closed.serverPort());
  closed.close();
  const QStringList link{"--tcp", "127.0.0.1:" + QString::number(simulator.port())};
  QTemporaryDir folder;
  const QString commands = folder.filePath("commands.txt");
  // Lines without the leading "0". QQ draws a refusal, so a refusal turns up in the records.
  ASSERT_TRUE(writeFile(commands, "ZXSYSREEL\r\nQQ\r\n"));
  const QString good = folder.filePath("good.cmd");
  ASSERT_TRUE(writeFile(good, format("GOOD", barcodeLine(2, 40, 40, 60, 2, "ZIVA-128") +
                                                 dataMatrixLine(500, 40, "Label check 42") +
                                                 barcodeLine(10, 40, 300, 60, 2, "1234"))));
  const QString covered = folder.filePath("covered.cmd");
  // The text lies across the first barcode, and the barcode with narrow width 9 is too wide for
  // the label.
  ASSERT_TRUE(writeFile(
      covered, format("COVERED", barcodeLine(2, 40, 40, 60, 2, "ZIVA-128") + textLine(60, 60, "Lot 42") +
                                     barcodeLine(2, 40, 160, 60, 9, "TOO WIDE FOR THE LABEL"))));
  const QString empty = folder.filePath("empty.cmd");
  ASSERT_TRUE(writeFile(empty,
                        "\x1b"
                        "0FEMPTY\r\n\x1b"
                        "0K\r\n"));

  // The runs are chosen so that every kind of record appears, including error records for failures
  // and bad usage.
  const QList<QStringList> runs = {
      QStringList{"send", "--json"} + link + QStringList{"ZS", "QQ"},
      QStringList{"send", "--json", "--no-error-check"} + link + QStringList{"ZS"},
      QStringList{"send-file", "--json"} + link + QStringList{commands},
      QStringList{"status", "--json"} + link,
      {"send", "--json", "--timeout", "1", "--no-error-check", "--tcp",
       "127.0.0.1:" + QString::number(silent.port()), "ZS"},
      {"send", "--json", "--tcp", closedAt, "ZS"},
      {"send-file", "--json", "--tcp", closedAt, commands},
      {"status", "--json", "--tcp", closedAt},
      {"status", "--json", "--tcp", "127.0.0.1:0"},
      {"send", "--json", "--bogus"},
      {"send-file", "--json", "--tcp", closedAt, folder.filePath("missing.txt")},
      {"preview", "--json", good, empty, covered},
      {"check", "--json", good, covered, empty},
      {"check", "--json", commands},
      {"send", "--json", "--tcp", "127.0.0.1:" + QString::number(line.port()), "--network", "2", "QQ"},
      {"status", "--json", "--line", "--timeout", "1", "--network", "1-3", "--tcp",
       "127.0.0.1:" + QString::number(line.port())},
  };
  QByteArray records;
  for (const QStringList &arguments : runs) {
    const Outcome r = ziva(arguments);
    // Even failed runs must end normally and print at least one record on standard output.
    ASSERT_NE(r.exit, -1) << shown(r);
    EXPECT_FALSE(r.outBytes.isEmpty()) << "no record: " << arguments.join(' ').toStdString() << "\n"
                                       << shown(r);
    // Every run's records go into one file, one JSON object per line, so a single validator run
    // checks them all.
    records += r.outBytes;
  }
  const QString file = folder.filePath("records.jsonl");
  ASSERT_TRUE(writeFile(file, records));

  app();
  QProcess python;
  // The validator script is given the documented schema and the collected records. Its exit code
  // is the verdict.
  python.start("python3", {ZIVA_SOURCE_DIR "/tests/cli/validate_records.py",
                           ZIVA_SOURCE_DIR "/docs/ziva-records.schema.json", file});
  // Fails when python3 cannot be started or does not finish within the limit.
  ASSERT_TRUE(python.waitForFinished(kRunMs)) << "python3 did not run";
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardOutput().toStdString()
                                  << python.readAllStandardError().toStdString();
  // The refused barcode of covered.cmd is on line 4 of that file.
  EXPECT_TRUE(records.contains("\"refusals\":[{\"line\":4,\"meaning\":\"barcode wider than 2560 dots\""))
      << records.toStdString();
  // Every kind of record was seen.
  for (const char *kind :
       {"send", "file", "summary", "status", "preview", "check", "error", "line-status", "line-cycle"})
    EXPECT_TRUE(records.contains(QByteArray("\"record\":\"") + kind + "\"")) << kind;
}

// Every printer of the line once: of the names list beside the settings
// file, or of --network's range; the exit code says whether all is well,
// one is in error or one is silent.
TEST(ZivaLine, StatusOfEveryPrinterWithItsExitCode) {
  // Printers 1, 2 and 5 answer on this line.
  SimulatorProcess simulator({"--printers", "1,2,5"});
  ASSERT_TRUE(simulator.started());
  QTemporaryDir folder;
  const QString settings = folder.filePath("XDQ_Term.ini");
  // The settings give a time-out of 1 s, so a silent printer costs about one second.
  ASSERT_TRUE(writeFile(settings,
                        "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n"
                        "[TcpIpPortNumberClient]\r\n" +
                            QByteArray::number(simulator.port()) + "\r\n[TimeOutInSeconds]\r\n1\r\n"));
  // Writes the names list beside the settings file. Each call replaces the previous list.
  auto names = [&](const QByteArray &lines) {
    return writeFile(folder.filePath("PZL2.NWK"), "[NetworkPrinters]\r\n" + lines);
  };
  ASSERT_TRUE(names("PrinterName01=Filler\r\nPrinterName02=Wrapper\r\nPrinterName05=Packing\r\n"));
  Outcome r = ziva({"status", "--line", "--settings", settings});
  EXPECT_EQ(r.exit, 0) << shown(r);
  // Each printer is shown with its two-digit number, its name and its status in words.
  EXPECT_TRUE(r.out.startsWith("01 Filler: 6108 line on: ready; no errors\n02 Wrapper: 6108")) << shown(r);
  // The last line counts the printers asked and those that replied, and gives the time taken.
  EXPECT_TRUE(r.out.contains(QRegularExpression("\n3 printers, 3 replied, in [0-9.]+ s\n$"))) << shown(r);

  // A silent printer 9 costs one time-out and outweighs everything else.
  ASSERT_TRUE(names("PrinterName01=Filler\r\nPrinterName02=Wrapper\r\nPrinterName09=Spare\r\n"));
  r = ziva({"status", "--line", "--settings", settings});
  // Printer 9 does not exist, so its silence gives exit 3, above any other result.
  EXPECT_EQ(r.exit, 3) << shown(r);
  EXPECT_TRUE(r.out.contains("09 Spare: no reply within the time-out\n")) << shown(r);
  // Asked once, and no error list asked of a printer that is not there.
  ASSERT_TRUE(simulator.waitForLog("no printer 09 on the line"));
  // Exactly one request reached the missing printer, so no error list was asked of it after the
  // status went unanswered.
  EXPECT_EQ(simulator.log().count("no printer 09 on the line"), 1) << simulator.log().toStdString();

  // Printer 2 refuses a command: its list holds the error.
  r = ziva({"send", "--settings", settings, "--network", "2", "QQQ"});
  // The refusal stays in printer 2's error list, which the next status run reads.
  EXPECT_EQ(r.exit, 1) << shown(r);
  ASSERT_TRUE(names("PrinterName01=Filler\r\nPrinterName02=Wrapper\r\nPrinterName05=Packing\r\n"));
  r = ziva({"status", "--line", "--settings", settings});
  // One printer with errors gives exit 1.
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_TRUE(r.out.contains("02 Wrapper: 6108 line on: ready; errors: 1034 (unknown command")) << shown(r);
  // A range instead of the list.
  r = ziva({"status", "--line", "--settings", settings, "--network", "5-5"});
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_TRUE(r.out.startsWith("05 Packing: 6108")) << shown(r);
  r = ziva({"status", "--line", "--settings", settings, "--network", "9-2"});
  // A range that runs backwards is a usage error.
  EXPECT_EQ(r.exit, 2) << shown(r);
  // Without --line, --network names one printer only.
  r = ziva({"status", "--settings", settings, "--network", "1-2"});
  EXPECT_EQ(r.exit, 2) << shown(r);
}

// A printer that takes the first bytes and then nothing more: the operator's
// Ctrl-C ends the send, which says how far it got.
TEST(ZivaInterrupt, AStoppedSendSaysHowFarItGot) {
  int master = -1, slave = -1;
  char name[256] = {};
  // The test keeps the master end. The program opens the slave by its name as if it were a serial
  // port.
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  QTemporaryDir folder;
  QByteArray file;
  // 20000 lines, far more than the pseudo-terminal's buffer takes while the master side is never
  // read.
  for (int i = 0; i < 20000; ++i) file += "XSYSTIMEOFF " + QByteArray::number(i % 1000) + "\r\n";
  const QString path = folder.filePath("long.txt");
  ASSERT_TRUE(writeFile(path, file));

  app();
  QProcess p;
  p.start(QStringLiteral(ZIVA_BIN_DIR "/ziva"),
          {"send-file", "--no-error-check", "--timeout", "60", "--serial", name, path});
  ASSERT_TRUE(p.waitForStarted(kRunMs));
  // The send has begun once the first bytes reach the far end.
  struct pollfd arrived {
    master, POLLIN, 0
  };
  // The master becomes readable once the first bytes have arrived. From then on nothing is read,
  // so the send stalls.
  ASSERT_EQ(::poll(&arrived, 1, kRunMs), 1);
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(kRunMs));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
  // The five numbers captured are: lines delivered, the most bytes that may have reached the
  // printer, lines read, bytes read and the file's size.
  static const QRegularExpression howFar(
      "long.txt: stopped after (\\d+) lines delivered, at most (\\d+) bytes reached the printer; "
      "(\\d+) of 20000 lines \\((\\d+) of (\\d+) bytes\\) of the file read: stopped by the operator");
  const auto m = howFar.match(err);
  ASSERT_TRUE(m.hasMatch()) << err.toStdString();
  // Fewer lines were delivered than the file holds, and no more than were read.
  EXPECT_LT(m.captured(1).toInt(), 20000);
  EXPECT_LE(m.captured(1).toInt(), m.captured(3).toInt());
  EXPECT_LE(m.captured(4).toLongLong(), m.captured(5).toLongLong());
  // The file's size in the message must be the exact byte count that was written.
  EXPECT_EQ(m.captured(5).toLongLong(), file.size());
  ::close(slave);
  ::close(master);
}
