// ziva as a script runs it: the program started as a child process, its
// standard output, standard error and exit code, against the printer
// simulator over loopback TCP and a pseudo-terminal.
#include "simulator_support.h"

#include "support/bitmap_files.h"
#include "support/scripted_printer.h"

#include <QDir>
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

constexpr int kRunMs = 120000;

struct Outcome {
  int exit = -1;
  QString out;
  QString err;
};

Outcome ziva(const QStringList &arguments, const QString &program = QStringLiteral(ZIVA_BIN_DIR "/ziva")) {
  app();
  QProcess p;
  // The event loop runs meanwhile: the simulators' logs keep flowing, so
  // a simulator never blocks on a full pipe.
  QEventLoop loop;
  QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(kRunMs, &loop, &QEventLoop::quit);
  p.start(program, arguments);
  loop.exec();
  Outcome r;
  if (p.state() != QProcess::NotRunning) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("did not end");
    return r;
  }
  r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

std::string shown(const Outcome &r) {
  return ("exit " + QString::number(r.exit) + "\nout: " + r.out + "\nerr: " + r.err).toStdString();
}

bool writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class OverLink : public ::testing::TestWithParam<Link> {
 protected:
  void SetUp() override { ASSERT_TRUE(simulator.started()) << simulator.log().toStdString(); }

  // The link options that reach the simulator.
  QStringList link() const {
    if (GetParam() == Link::Tcp) return {"--tcp", "127.0.0.1:" + QString::number(simulator.port())};
    return {"--serial", simulator.ptyPath()};
  }
  QString peer() const { return GetParam() == Link::Tcp ? "tcp" : "pty"; }

  SimulatorProcess simulator{GetParam() == Link::Pty ? QStringList{"--pty"} : QStringList{}};
  QTemporaryDir folder;
};

TEST_P(OverLink, SendAndStatusPrintTheReplies) {
  Outcome r = ziva(QStringList{"send"} + link() + QStringList{"ZS", "ZXSYSREEL"});
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_EQ(r.out, "<ESC>S0,Line ON<LF>OK<LF>\n<ESC>XSYSREEL 500<LF>OK<LF>\n") << shown(r);

  r = ziva(QStringList{"send", "--raw", "--no-error-check"} + link() + QStringList{"ZS"});
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_EQ(r.out.toLatin1(), QByteArray("\x1bS0,Line ON\nOK\n")) << shown(r);

  r = ziva(QStringList{"status"} + link());
  EXPECT_EQ(r.exit, 0) << shown(r);
  EXPECT_TRUE(r.out.startsWith("6108 ")) << shown(r);

  // A paused printer is still a status, not a failure.
  ASSERT_EQ(ziva(QStringList{"send"} + link() + QStringList{"CC"}).exit, 0);
  r = ziva(QStringList{"status", "--json"} + link());
  EXPECT_EQ(r.exit, 0) << shown(r);
  const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_EQ(o.value("status").toInt(), 6113) << shown(r);
  EXPECT_EQ(o.value("reply").toString(), "<ESC>S1,Break<LF>OK<LF>");
}

// Typed text reaches the printer as Windows-1252: the euro sign is 0x80.
TEST_P(OverLink, TheEuroSignGoesOutAsItsWindows1252Byte) {
  const Outcome r = ziva(QStringList{"send", "--no-error-check"} + link() + QStringList{"ZS\u20ac"});
  EXPECT_NE(r.exit, -1) << shown(r);
  EXPECT_TRUE(simulator.waitForLog("<ESC>,0ZS<x80>")) << simulator.log().toStdString() << shown(r);
}

TEST_P(OverLink, SendFileDeliversEveryLine) {
  // Each line sets the clock offset to a value of its own, so every line
  // is found once in the simulator's log.
  constexpr int kLines = 2800;
  QByteArray file;
  for (int i = 0; i < kLines; ++i) file += "XSYSTIMEOFF " + QByteArray::number(i - 1400) + "\r\n";
  const QString path = folder.filePath("lines.txt");
  ASSERT_TRUE(writeFile(path, file));

  const Outcome r = ziva(QStringList{"send-file", "--json"} + link() + QStringList{path});
  ASSERT_EQ(r.exit, 0) << shown(r);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << shown(r);
  const QJsonObject perFile = QJsonDocument::fromJson(lines[0].toUtf8()).object();
  EXPECT_EQ(perFile.value("lines").toInt(), kLines) << shown(r);
  EXPECT_TRUE(perFile.value("complete").toBool());
  const QJsonObject summary = QJsonDocument::fromJson(lines[1].toUtf8()).object();
  EXPECT_EQ(summary.value("acknowledged").toInt(), kLines) << shown(r);
  EXPECT_TRUE(summary.value("errors").toArray().isEmpty()) << shown(r);

  ASSERT_TRUE(simulator.waitForLog("XSYSTIMEOFF 1399\n"));
  const QString log = simulator.log();
  for (int i = 0; i < kLines; ++i) {
    const QString line = "<ESC>,0XSYSTIMEOFF " + QString::number(i - 1400) + "\n";
    ASSERT_EQ(log.count(line), 1) << line.toStdString();
  }
}

TEST_P(OverLink, SendFileSummarisesRepliesAndRefusals) {
  const QString interpreted = folder.filePath("requests.txt");
  const QString unchanged = folder.filePath("framed.cmd");
  ASSERT_TRUE(writeFile(interpreted, "ZXSYSREEL\r\nQQ\r\n"));
  ASSERT_TRUE(writeFile(unchanged, "\x1b,0ZS\r\n"));

  Outcome r = ziva(QStringList{"send-file", "--json"} + link() + QStringList{interpreted, unchanged});
  EXPECT_EQ(r.exit, 1) << shown(r);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << shown(r);
  EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object().value("form").toString(), "interpreted");
  EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object().value("form").toString(), "unchanged");
  const QJsonObject summary = QJsonDocument::fromJson(lines[2].toUtf8()).object();
  EXPECT_EQ(summary.value("lines").toInt(), 3) << shown(r);
  EXPECT_EQ(summary.value("acknowledged").toInt(), 3) << shown(r);
  const QJsonArray others = summary.value("otherReplies").toArray();
  ASSERT_EQ(others.size(), 2) << shown(r);
  EXPECT_EQ(others[0].toString(), "XSYSREEL 500");
  EXPECT_EQ(others[1].toString(), "S0,Line ON");
  const QJsonArray errors = summary.value("errors").toArray();
  ASSERT_EQ(errors.size(), 1) << shown(r);
  EXPECT_EQ(errors[0].toObject().value("number").toInt(), 1034);
}

// Refused lines are acknowledged like the others: the summary tells them
// apart, each with its error in words.
TEST_P(OverLink, SendFileCountsRefusedLinesApart) {
  QByteArray file;
  for (int i = 1; i <= 100; ++i)
    file += (i % 40 == 10 ? QByteArray("QQ") : "XSYSTIMEOFF " + QByteArray::number(i)) + "\r\n";
  const QString path = folder.filePath("hundred.txt");
  ASSERT_TRUE(writeFile(path, file));
  const Outcome r = ziva(QStringList{"send-file"} + link() + QStringList{path});
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_TRUE(r.out.contains("sent 100 lines to ")) << shown(r);
  EXPECT_TRUE(r.out.contains("97 acknowledged without error, 3 refused")) << shown(r);
  EXPECT_EQ(r.out.count("1034 ("), 3) << shown(r);
}

INSTANTIATE_TEST_SUITE_P(Links, OverLink, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto &info) { return std::string(linkName(info.param)); });

TEST(ZivaExitCodes, RefusedTimedOutAndClosed) {
  SimulatorProcess acknowledging;
  SimulatorProcess silent({"--no-ok"});
  ASSERT_TRUE(acknowledging.started() && silent.started());
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString closedPort = QString::number(closed.serverPort());
  closed.close();
  auto at = [](quint16 port) { return "127.0.0.1:" + QString::number(port); };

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
      {"timed out",
       {"send", "--no-error-check", "--timeout", "1", "--tcp", at(silent.port()), "ZS"},
       3,
       "no complete reply"},
      {"error list timed out", {"send", "--timeout", "1", "--tcp", at(silent.port()), "ZS"}, 3, "ZZ"},
      {"status timed out", {"status", "--timeout", "1", "--tcp", at(silent.port())}, 3, "within 1 s"},
      {"closed port", {"send", "--tcp", "127.0.0.1:" + closedPort, "ZS"}, 3, "connection refused"},
      {"closed port file",
       {"status", "--tcp", "127.0.0.1:" + closedPort},
       3,
       closedPort.toLatin1().constData()},
  };
  for (const Row &row : rows) {
    const Outcome r = ziva(row.arguments);
    EXPECT_EQ(r.exit, row.exit) << row.what << "\n" << shown(r);
    EXPECT_TRUE(r.err.contains(row.stderrHas)) << row.what << "\n" << shown(r);
  }
}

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
  ASSERT_TRUE(writeFile(interpreted, numberedLines(200)));
  ASSERT_TRUE(writeFile(framed, numberedLines(200, "\x1b,0")));
  for (const QString &file : {interpreted, framed}) {
    for (const bool check : {true, false}) {
      testsupport::ScriptedPrinter printer({.hangUpAfter = 99});
      QStringList arguments{"send-file", "--tcp", "127.0.0.1:" + QString::number(printer.port()), file};
      if (!check) arguments.insert(1, "--no-error-check");
      const Outcome r = ziva(arguments);
      EXPECT_EQ(r.exit, 3) << shown(r);
      EXPECT_TRUE(r.err.contains("the printer went away after acknowledging 99 of ")) << shown(r);
    }
  }

  const QString thousand = folder.filePath("thousand.txt");
  ASSERT_TRUE(writeFile(thousand, numberedLines(1000)));
  testsupport::ScriptedPrinter stalling({.stallAt = 500, .stallMs = 1500, .refuse = {700}});
  Outcome r = ziva({"send-file", "--json", "--timeout", "5", "--tcp",
                    "127.0.0.1:" + QString::number(stalling.port()), thousand});
  EXPECT_EQ(r.exit, 1) << shown(r);
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << shown(r);
  const QJsonObject summary = QJsonDocument::fromJson(lines[1].toUtf8()).object();
  EXPECT_EQ(summary.value("acknowledged").toInt(), 1000) << shown(r);
  EXPECT_EQ(summary.value("refused").toInt(), 1) << shown(r);

  {
    QFile big(folder.filePath("big.TTF"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(3) * 1024 * 1024 * 1024));
  }
  const QString font = folder.filePath("font.txt");
  ASSERT_TRUE(writeFile(font, "REM the font big.ttf\r\n0AFONTNAME01TT\r\nZS\r\n"));
  testsupport::ScriptedPrinter receiving({});
  r = ziva({"send-file", "--tcp", "127.0.0.1:" + QString::number(receiving.port()), font});
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_TRUE(r.err.contains("big.TTF") && r.err.contains("too large")) << shown(r);
  EXPECT_FALSE(receiving.received().contains("FONTNAME")) << receiving.received().toStdString();
  EXPECT_TRUE(receiving.received().contains("ZS\r\n")) << receiving.received().toStdString();
}

TEST(ZivaUsage, BadInputIsRefusedBeforeAnythingIsSent) {
  QTemporaryDir folder;
  const QString text = folder.filePath("plain.txt");
  ASSERT_TRUE(writeFile(text, "just some words\r\n"));
  struct Row {
    QStringList arguments;
    const char *stderrHas;
  };
  const Row rows[] = {
      {{}, "usage"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"send"}, "expected COMMAND"},
      {{"send", "--tcp", "127.0.0.1:1", "--bogus", "ZS"}, "bogus"},
      {{"send", "--tcp", "127.0.0.1:70000", "ZS"}, "1 to 65535"},
      {{"send", "--tcp", "127.0.0.1:0", "ZS"}, "1 to 65535"},
      {{"send", "--tcp", "127.0.0.1", "--network", "100", "ZS"}, "1 to 99"},
      {{"send", "--tcp", "127.0.0.1", "--timeout", "0", "ZS"}, "--timeout"},
      {{"send", "--tcp", "127.0.0.1", "--baud", "9600", "ZS"}, "serial link"},
      {{"send", "--serial", "/dev/null", "--parity", "sometimes", "ZS"}, "none, even, odd"},
      {{"send", "--tcp", "127.0.0.1", "Z\u20acS\u4e00"}, "U+4E00"},
      {{"send-file", "--tcp", "127.0.0.1:1", folder.filePath("missing.txt")}, "no such file"},
      {{"send-file", "--tcp", "127.0.0.1:1", folder.path()}, "not a regular file"},
      {{"preview", text}, "not a command file"},
      {{"preview", folder.filePath("missing.txt")}, "no such file"},
      {{"check", text}, "not a command file"},
      {{"convert", text, folder.filePath("out.bin")}, "more than 2 colors"},
      {{"convert", folder.filePath("missing.bmp"), folder.filePath("out.bin")}, "no such file"},
      {{"status", "extra"}, "no arguments"},
  };
  for (const Row &row : rows) {
    const Outcome r = ziva(row.arguments);
    EXPECT_EQ(r.exit, 2) << row.arguments.join(' ').toStdString() << "\n" << shown(r);
    EXPECT_TRUE(r.err.contains(row.stderrHas)) << row.arguments.join(' ').toStdString() << "\n" << shown(r);
  }
  EXPECT_FALSE(QFile::exists(folder.filePath("out.bin")));

  const Outcome help = ziva({"send", "--help"});
  EXPECT_EQ(help.exit, 0);
  EXPECT_TRUE(help.out.contains("--tcp HOST[:PORT]")) << shown(help);
}

// The program folder's settings file supplies the link when no option does.
TEST(ZivaSettings, TheSettingsFileChoosesTheLink) {
  SimulatorProcess simulator;
  ASSERT_TRUE(simulator.started());
  QTemporaryDir folder;
  const QString program = folder.filePath("ziva");
  ASSERT_TRUE(QFile::copy(ZIVA_BIN_DIR "/ziva", program));
  QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);

  Outcome r = ziva({"status"}, program);
  EXPECT_EQ(r.exit, 2) << shown(r);
  EXPECT_TRUE(r.err.contains("XDQ_Term.ini")) << shown(r);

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

TEST(ZivaPreview, WritesThePictureAndTellsTheArea) {
  QTemporaryDir folder;
  const QString format = QStringLiteral(ZIVA_SOURCE_DIR "/docs/example-format.txt");
  const QString png = folder.filePath("label.png");
  Outcome r = ziva({"preview", format, "-o", png});
  ASSERT_EQ(r.exit, 0) << shown(r);
  EXPECT_TRUE(r.out.contains(": 1000 printed")) << shown(r);
  QImage image;
  ASSERT_TRUE(image.load(png, "PNG"));
  EXPECT_GT(image.width(), 100);

  // A format that prints nothing: its result, and no picture.
  const QString empty = folder.filePath("empty.cmd");
  ASSERT_TRUE(writeFile(empty,
                        "\x1b"
                        "0FEMPTY\r\n\x1b"
                        "0K\r\n"));
  r = ziva({"preview", "--json", empty, "-o", folder.filePath("empty.png")});
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value("result").toInt(), 1062);
  EXPECT_FALSE(QFile::exists(folder.filePath("empty.png")));

  // A folder in the picture's place is left alone.
  ASSERT_TRUE(QDir(folder.path()).mkdir("taken.png"));
  r = ziva({"preview", format, "-o", folder.filePath("taken.png")});
  EXPECT_EQ(r.exit, 2) << shown(r);
  EXPECT_TRUE(r.err.contains("not a regular file")) << shown(r);
}

TEST(ZivaConvert, BitmapBecomesTheGraphicFile) {
  QTemporaryDir folder;
  const auto pixels = testbmp::pattern(37, 11, 3);
  testbmp::writeFile(folder.filePath("in.bmp").toStdString(), testbmp::bitmapFile(pixels));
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
QByteArray barcodeLine(int type, int x, int y, int height, int narrow, const QByteArray &data) {
  return "\x1b"
         "0B" +
         QString::asprintf("%02d%04d%04d%04d0%d2000", type, x, y, height, narrow).toLatin1() + data + "\r\n";
}
QByteArray dataMatrixLine(int x, int y, const QByteArray &data) {
  return "\x1b"
         "0B20" +
         QString::asprintf("%04d%04d", x, y).toLatin1() + "00000004000000" + data + "\r\n";
}
QByteArray filledBox(int x, int y, int width, int height) {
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

QJsonObject fieldOnLine(const QJsonObject &result, int line) {
  for (const auto &f : result.value("fields").toArray())
    if (f.toObject().value("line").toInt() == line) return f.toObject();
  return {};
}

}  // namespace

TEST(ZivaCheck, ReadsEveryBarcodeBackAndSaysWhichFieldFails) {
  QTemporaryDir folder;
  const QByteArray symbols =
      barcodeLine(2, 40, 40, 60, 2, "ZIVA-128") + barcodeLine(1, 40, 160, 60, 2, "400638133393") +
      dataMatrixLine(500, 40, "Label check 42") + barcodeLine(15, 300, 300, 60, 2, "123455");
  const QString good = folder.filePath("good.cmd");
  // A filled box over the left part of the Code 128 bars.
  const QString covered = folder.filePath("covered.cmd");
  // The Code 128 symbol is hidden; the decoder finds its neighbour instead.
  const QString other = folder.filePath("other.cmd");
  ASSERT_TRUE(writeFile(good, format("GOOD", symbols)));
  ASSERT_TRUE(writeFile(covered, format("COVERED", symbols + filledBox(60, 40, 60, 60))));
  ASSERT_TRUE(
      writeFile(other, format("OTHER", barcodeLine(2, 40, 40, 60, 2, "RIGHT") + filledBox(50, 35, 220, 70) +
                                           barcodeLine(2, 60, 110, 14, 1, "WRONG"))));

  Outcome r = ziva({"check", "--json", good});
  ASSERT_EQ(r.exit, 0) << shown(r);
  QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_TRUE(o.value("passed").toBool()) << shown(r);
  EXPECT_EQ(o.value("fields").toArray().size(), 4) << shown(r);
  for (const auto &f : o.value("fields").toArray())
    EXPECT_EQ(f.toObject().value("status").toString(), "reads") << shown(r);

  r = ziva({"check", "--json", covered});
  EXPECT_EQ(r.exit, 1) << shown(r);
  o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  EXPECT_FALSE(o.value("passed").toBool());
  EXPECT_EQ(fieldOnLine(o, 1).value("status").toString(), "does not read") << shown(r);
  EXPECT_EQ(fieldOnLine(o, 2).value("status").toString(), "reads") << shown(r);
  EXPECT_TRUE(r.err.contains("line 1 (Code 128 \"ZIVA-128\"): does not read")) << shown(r);

  r = ziva({"check", "--json", other});
  EXPECT_EQ(r.exit, 1) << shown(r);
  o = QJsonDocument::fromJson(r.out.toUtf8()).object();
  const QJsonObject right = fieldOnLine(o, 1);
  EXPECT_EQ(right.value("status").toString(), "reads other data") << shown(r);
  EXPECT_EQ(right.value("decoded").toArray().first().toString(), "WRONG") << shown(r);
  EXPECT_EQ(fieldOnLine(o, 3).value("status").toString(), "reads") << shown(r);

  // Several formats in one run: one failing label fails the run.
  r = ziva({"check", good, covered});
  EXPECT_EQ(r.exit, 1) << shown(r);
  EXPECT_TRUE(r.out.contains("good.cmd: 1000 printed, 4 barcodes, 0 failed")) << shown(r);
  EXPECT_TRUE(r.out.contains("covered.cmd: 1000 printed, 4 barcodes, 1 failed")) << shown(r);
}

// A printer that takes the first bytes and then nothing more: the operator's
// Ctrl-C ends the send, which says how far it got.
TEST(ZivaInterrupt, AStoppedSendSaysHowFarItGot) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  QTemporaryDir folder;
  QByteArray file;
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
  ASSERT_EQ(::poll(&arrived, 1, kRunMs), 1);
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(kRunMs));
  const QString err = QString::fromLocal8Bit(p.readAllStandardError());
  EXPECT_EQ(p.exitCode(), 3) << err.toStdString();
  static const QRegularExpression howFar(
      "long.txt: stopped after (\\d+) lines delivered, at most (\\d+) bytes reached the printer; "
      "(\\d+) of 20000 lines \\((\\d+) of (\\d+) bytes\\) of the file read: stopped by the operator");
  const auto m = howFar.match(err);
  ASSERT_TRUE(m.hasMatch()) << err.toStdString();
  EXPECT_LT(m.captured(1).toInt(), 20000);
  EXPECT_LE(m.captured(1).toInt(), m.captured(3).toInt());
  EXPECT_LE(m.captured(4).toLongLong(), m.captured(5).toLongLong());
  EXPECT_EQ(m.captured(5).toLongLong(), file.size());
  ::close(slave);
  ::close(master);
}
