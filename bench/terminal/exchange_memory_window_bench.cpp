// The main window through a day of polling: 20,000 exchanges of "ZS", each
// typed into the command field and sent by Enter, against printer-sim over
// loopback TCP. Prints the resident memory after 2,000, 10,000 and 20,000
// exchanges; past the session log's entry bound it should level off.
#include "link/link_globals.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/program_folder.h"
#include "shell/session_log.h"
#include "shell/ziva_library.h"
#include "user_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

double residentMB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}

// printer-sim on a free loopback port; its log goes to a file nobody reads,
// so it never waits for this process.
struct Simulator {
  QTemporaryDir folder;
  QProcess process;
  quint16 port = 0;
  QString ptyPath;

  explicit Simulator(bool pty) {
    process.setProgram(QCoreApplication::applicationDirPath() + "/printer-sim");
    process.setArguments(pty ? QStringList{"--port", "0", "--pty"} : QStringList{"--port", "0"});
    process.setStandardOutputFile(folder.filePath("printer-sim.log"));
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    process.waitForStarted();
    static const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
    static const QRegularExpression ptyLine("printer-sim: pty (\\S+)");
    for (int i = 0; i < 300 && (port == 0 || (pty && ptyPath.isEmpty())); ++i) {
      QThread::msleep(50);
      QFile log(folder.filePath("printer-sim.log"));
      if (!log.open(QIODevice::ReadOnly)) continue;
      const QString text = QString::fromLatin1(log.read(4096));
      if (const auto m = listening.match(text); m.hasMatch()) port = quint16(m.captured(1).toUInt());
      if (const auto m = ptyLine.match(text); m.hasMatch()) ptyPath = m.captured(1);
    }
  }
  ~Simulator() {
    process.terminate();
    process.waitForFinished();
  }
};

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  struct Quiet final : vastrel::Dialogs {
    void ShowMessage(const std::string &, const std::string &) override {}
    bool AskYesNo(const std::string &, const std::string &) override { return false; }
    int AskYesNoCancel(const std::string &, const std::string &) override { return 0; }
    void MessageBox(const std::string &, const std::string &) override {}
  } quiet;
  vastrel::InstallDialogs(&quiet);
  links::setMessageSink([](const QString &, const QString &) {});

  // --marks=a,b,c for a shorter run (under heaptrack, say); --tcp for the
  // TCP/IP link instead of the serial link on the simulator's pty; other
  // arguments, such as Google Benchmark's, are not ours.
  std::vector<int> marks = {2000, 10000, 20000};
  bool tcp = false;
  for (const QString &arg : QCoreApplication::arguments()) {
    if (arg.startsWith(QLatin1String("--marks="))) {
      marks.clear();
      for (const QString &m : arg.mid(8).split(QLatin1Char(','))) marks.push_back(m.toInt());
    }
    if (arg == QLatin1String("--tcp")) tcp = true;
  }

  Simulator sim(!tcp);
  if (sim.port == 0 || (!tcp && sim.ptyPath.isEmpty())) {
    std::printf("exchange memory: printer-sim did not start\n");
    return 0;
  }
  QTemporaryDir program;
  const std::string folder = program.path().toStdString();
  vastrel::setProgramFolder(folder);
  platform::setUserStoreFolder(program.path());
  // The language files, so the status line reads as the operator's does.
  const QDir bin(QCoreApplication::applicationDirPath());
  for (const QString &f : bin.entryList({"*.ini", "*.lng"}, QDir::Files))
    if (f != QLatin1String("XDQ_Term.ini") && f != QLatin1String("Vastrel.ini"))
      QFile::copy(bin.filePath(f), program.filePath(f));
  vastrel::ZivaLibrary::instance().setPath(bin.filePath("libZiva_XDQ.so").toStdString());
  std::ofstream settings(folder + "/XDQ_Term.ini", std::ios::binary);
  if (tcp) {
    settings << "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n[TcpIpPortNumberClient]\r\n"
             << sim.port << "\r\n";
  } else {
    const std::string ini = folder + "/Vastrel.ini";
    platform::writeProfileString(ini, "SerialPorts", "COM9", sim.ptyPath.toStdString());
    platform::setSerialPortsFile(ini);
    settings << "[CommunicationUsed]\r\n1001\r\n[CurrentPort]\r\n9\r\n";
  }
  settings << "[CheckNetwork]\r\nFalse\r\n[TimeOutInSeconds]\r\n2\r\n";
  settings.close();

  auto window = std::make_unique<vastrel::Form1>();
  window->Load();
  window->show();
  auto *field = window->findChild<QLineEdit *>("CommandToSend");
  QApplication::processEvents();

  std::vector<double> rss(marks.size());
  QElapsedTimer clock;
  clock.start();
  int done = 0;
  std::size_t mark = 0;
  // Each exchange starts from the event loop, as a key press does: what the
  // send leaves for the loop to delete is deleted as in the program.
  std::function<void()> step = [&] {
    field->setText(QStringLiteral("ZS"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    ++done;
    if (done == marks[mark]) {
      QApplication::processEvents();
      rss[mark] = residentMB();
      std::printf("exchanges %6d  resident %7.1f MB  log entries %5d  %6.1f s\n", done, rss[mark],
                  int(window->sessionLog().count()), double(clock.elapsed()) / 1000);
      std::fflush(stdout);
      if (++mark == marks.size()) {
        QApplication::quit();
        return;
      }
    }
    QTimer::singleShot(0, step);
  };
  QTimer::singleShot(0, step);
  QApplication::exec();
  for (std::size_t m = 1; m < marks.size(); ++m)
    std::printf("growth %d -> %d exchanges: %.1f MB%s\n", marks[m - 1], marks[m], rss[m] - rss[m - 1],
                marks[m - 1] >= 10000 ? " (goal under 5 MB past the log's 10,000 entries)" : "");
  window.reset();
  vastrel::InstallDialogs(nullptr);
  return 0;
}
