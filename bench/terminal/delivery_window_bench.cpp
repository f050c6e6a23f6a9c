// Delivery of a realistic command file of 60,000 lines (the operator's
// guide's style: formats with elements, text, second-mode text, boxes and
// barcode fields, parameters and global elements), timed until the printer
// simulator has executed the last line, each terminal side beside a plain
// sender of the very bytes that side puts on the wire:
//   - `ziva send-file` as a process beside a plain sender process,
//   - the editor's F5 (its "send the file" action) beside a plain sender in
//     this process,
// over loopback TCP and over a pseudo-terminal. Sides alternate within each
// repetition; the median, minimum and maximum of the ratio are printed.
#include "files/forms/manage_file.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "paired.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "settings/cgen.h"
#include "shell/dialogs.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"
#include "user_store.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

constexpr int kLines = 60000;
constexpr int kRepetitions = 5;
constexpr int kComPort = 9;

QByteArray realisticFile() {
  QByteArray f;
  int lines = 0;
  char line[96];
  auto add = [&](const char *text) {
    f += text;
    f += "\r\n";
    ++lines;
  };
  for (int n = 0; lines < kLines - 1; ++n) {
    const int b = n % 50;
    const char *block[] = {"REM Label %05d",
                           "0PSPEED     %03d",
                           "0FLBL%02d",
                           "0EDAY 510",
                           "0EMON 710",
                           "0EYEAR 630",
                           "0ELOT 40001,1",
                           "0TARIAL     0040004014000PACKED {DAY}.{MON}.{YEAR}",
                           "0TARIAL     0040011012000LOT {LOT} BATCH %05d",
                           "0Y10ARIAL     0640020012000Net 500 g",
                           "0L0020002010500260000300000",
                           "0B020040030001000210000LOT%05d",
                           "0B0106000300010002101004006381333931",
                           "0K",
                           "0GEG%02d 40001,1"};
    for (const char *pattern : block) {
      if (lines >= kLines - 1) break;
      const int value = std::strstr(pattern, "SPEED") ? 100 + b : std::strstr(pattern, "%02d") ? b : n;
      std::snprintf(line, sizeof line, pattern, value);
      add(line);
    }
  }
  add("0ZF");
  return f;
}

class Simulator {
 public:
  Simulator() {
    process.setProgram(QCoreApplication::applicationDirPath() + "/printer-sim");
    process.setArguments({"--port", "0", "--pty"});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    logFile.setFileName(folder.filePath("printer-sim.log"));
    process.setStandardOutputFile(logFile.fileName());
    process.start();
    process.waitForStarted();
    logFile.open(QIODevice::ReadOnly);
    static const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
    static const QRegularExpression pty("printer-sim: pty (\\S+)");
    for (int i = 0; i < 300 && (port == 0 || ptyPath.isEmpty()); ++i) {
      QThread::msleep(100);
      log += logFile.readAll();
      const QString text = QString::fromLatin1(log);
      if (const auto m = listening.match(text); m.hasMatch()) port = quint16(m.captured(1).toUInt());
      if (const auto m = pty.match(text); m.hasMatch()) ptyPath = m.captured(1);
    }
  }
  ~Simulator() {
    process.terminate();
    process.waitForFinished();
  }
  void mark() {
    log += logFile.readAll();
    log.clear();
  }
  // Reads the log until the last line shows as executed; events run meanwhile.
  bool waitLastLine(const std::function<bool()> &ended = {}) {
    for (int i = 0; i < 120000; ++i) {
      log += logFile.readAll();
      if (log.contains("<ESC>,0ZF")) return true;
      if (ended && ended()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      QThread::usleep(500);
    }
    return false;
  }

  QTemporaryDir folder;
  QFile logFile;
  QProcess process;
  QByteArray log;
  quint16 port = 0;
  QString ptyPath;
};

int connectTo(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int openPty(const char *path) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY);
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);
  return fd;
}

// The plain sender: writes the bytes whole, reading replies on a second
// thread so neither side blocks; over TCP it half-closes and reads to the
// end, over the pty it waits for `stop`.
void plainSend(int fd, bool tcp, const QByteArray &wire, const std::atomic<bool> &stop) {
  std::thread reader([fd, tcp, &stop] {
    char buffer[65536];
    while (!stop) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (::read(fd, buffer, sizeof buffer) <= 0 && tcp) break;
    }
  });
  for (qsizetype at = 0; at < wire.size();) {
    const ssize_t n = ::write(fd, wire.constData() + at, size_t(wire.size() - at));
    if (n <= 0) break;
    at += n;
  }
  if (tcp)
    ::shutdown(fd, SHUT_WR);
  else
    ::tcdrain(fd);
  reader.join();
  ::close(fd);
}

// What a side puts on the wire: a loopback printer that records every byte
// and answers "OK" LF to each line, as the simulator does.
class Recorder {
 public:
  Recorder() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listener_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
          std::string acks;
          for (ssize_t i = 0; i < n; ++i)
            if (buffer[i] == '\n') acks += "OK\n";
          ::send(fd, acks.data(), acks.size(), MSG_NOSIGNAL);
          std::lock_guard<std::mutex> hold(mutex_);
          bytes_.append(buffer, n);
        }
        ::close(fd);
      }
    });
  }
  ~Recorder() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  QByteArray take() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::exchange(bytes_, {});
  }
  qsizetype size() {
    std::lock_guard<std::mutex> hold(mutex_);
    return bytes_.size();
  }
  quint16 port = 0;

 private:
  int listener_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  QByteArray bytes_;
};

// The commands of the wire as the simulator's log shows them, for the last one.
bool endsWithLastLine(const QByteArray &wire) { return wire.contains("\x1b,0ZF"); }

struct Editor {
  vastrel::CGen settings;
  links::LinkSession session;
  std::unique_ptr<vastrel::ManageFile> window;
  Editor(const QString &folder, quint16 tcpPort, const QString &ptyPath) {
    if (tcpPort) {
      settings.CommunicationUsed = links::kLinkTcpIp;
      settings.TcpIpAdress = "127.0.0.1";
      settings.TcpIpPortNumberClient = std::to_string(tcpPort);
    } else {
      const std::string ini = folder.toStdString() + "/Vastrel.ini";
      platform::writeProfileString(ini, "SerialPorts", "COM" + std::to_string(kComPort),
                                   ptyPath.toStdString());
      platform::setSerialPortsFile(ini);
      settings.CommunicationUsed = links::kLinkSerial;
      settings.NumPort = std::to_string(kComPort);
      settings.Speed = "115200";
    }
    settings.cCommGeneral.iTimeOutInSeconds = 20;
    window = std::make_unique<vastrel::ManageFile>(settings, session, nullptr);
    window->show();
    window->OpenFile(folder, "LABELS.CMD");
  }
  // The editor's F5: its "send the file" action.
  void send() { window->findChild<QAction *>("MenuSend")->trigger(); }
};

// The guide's lines carry the device digit: the middle code is "," alone,
// as the editor frames them (ziva's own default, ",0", would double it).
QStringList zivaArguments(quint16 tcpPort, const QString &ptyPath, const QString &file) {
  QStringList args{"send-file", "--middle", ","};
  if (tcpPort)
    args << "--tcp" << QStringLiteral("127.0.0.1:%1").arg(tcpPort);
  else
    args << "--serial" << ptyPath << "--baud"
         << "115200";
  return args << file;
}

}  // namespace

int main(int argc, char **argv) {
  // A plain sender process: bench --plain-send tcp PORT|pty PATH WIREFILE.
  if (argc == 5 && std::strcmp(argv[1], "--plain-send") == 0) {
    QFile in(argv[4]);
    in.open(QIODevice::ReadOnly);
    const QByteArray wire = in.readAll();
    const bool tcp = std::strcmp(argv[2], "tcp") == 0;
    const int fd = tcp ? connectTo(quint16(std::atoi(argv[3]))) : openPty(argv[3]);
    if (fd < 0) return 1;
    std::atomic<bool> stop{false};
    if (tcp) {
      plainSend(fd, true, wire, stop);
    } else {
      // Over the pty the parent ends this process once the last line ran.
      plainSend(fd, false, wire, stop);
      ::pause();
    }
    return 0;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  struct Quiet final : vastrel::Dialogs {
    void ShowMessage(const std::string &, const std::string &) override {}
    bool AskYesNo(const std::string &, const std::string &) override { return true; }
    int AskYesNoCancel(const std::string &, const std::string &) override { return 0; }
    void MessageBox(const std::string &, const std::string &) override {}
  } quiet;
  vastrel::InstallDialogs(&quiet);
  links::setMessageSink([](const QString &a, const QString &b) {
    std::fprintf(stderr, "%s %s\n", a.toLocal8Bit().constData(), b.toLocal8Bit().constData());
  });
  QTemporaryDir folder;
  vastrel::setProgramFolder(folder.path().toStdString());
  platform::setUserStoreFolder(folder.path());
  // The editor converts Code 128 data through the library, as the terminal
  // does from its own folder; without it those lines would not go out.
  vastrel::ZivaLibrary::instance().setPath(
      (QCoreApplication::applicationDirPath() + "/libZiva_XDQ.so").toStdString());
  Simulator sim;
  if (sim.port == 0 || sim.ptyPath.isEmpty()) {
    std::printf("printer-sim did not start\n");
    return 1;
  }
  const QString file = folder.filePath("LABELS.CMD");
  {
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(realisticFile());
  }
  const QString ziva = QCoreApplication::applicationDirPath() + "/ziva";
  const QString self = QCoreApplication::applicationFilePath();

  // The bytes each side sends, recorded once over TCP.
  Recorder recorder;
  QByteArray zivaWire, editorWire;
  {
    QProcess p;
    p.start(ziva, zivaArguments(recorder.port, {}, file));
    p.waitForFinished(120000);
    QThread::msleep(200);
    zivaWire = recorder.take();
    Editor editor(folder.path(), recorder.port, {});
    editor.send();
    editor.window.reset();
    QThread::msleep(200);
    editorWire = recorder.take();
  }
  std::printf("realistic file: %d lines; ziva puts %lld bytes on the wire, the editor %lld\n", kLines,
              static_cast<long long>(zivaWire.size()), static_cast<long long>(editorWire.size()));
  if (!endsWithLastLine(zivaWire) || !endsWithLastLine(editorWire)) {
    std::printf("a side did not send the last line; no figures\n");
    return 1;
  }
  const QString zivaWireFile = folder.filePath("ziva.wire");
  {
    QFile out(zivaWireFile);
    out.open(QIODevice::WriteOnly);
    out.write(zivaWire);
  }

  for (const bool tcp : {true, false}) {
    const char *link = tcp ? "TCP" : "pty";
    const quint16 port = tcp ? sim.port : 0;
    // ziva as a process beside a plain sender process.
    auto zivaSide = [&](int) {
      sim.mark();
      const double t = paired::now();
      QProcess p;
      p.start(ziva, zivaArguments(port, sim.ptyPath, file));
      const bool done = sim.waitLastLine();
      const double s = paired::now() - t;
      p.waitForFinished(60000);
      return done ? s : 0.0;
    };
    auto plainProcess = [&](int) {
      sim.mark();
      const double t = paired::now();
      QProcess p;
      p.start(self,
              {"--plain-send", tcp ? "tcp" : "pty", tcp ? QString::number(port) : sim.ptyPath, zivaWireFile});
      const bool done = sim.waitLastLine();
      const double s = paired::now() - t;
      if (tcp) {
        p.waitForFinished(60000);
      } else {
        p.terminate();
        p.waitForFinished(5000);
      }
      return done ? s : 0.0;
    };
    paired::print(std::string("60,000 lines, ziva send-file vs plain process, ") + link,
                  paired::run(kRepetitions, zivaSide, plainProcess), "s", 1);

    // The editor's F5 beside a plain sender in this process.
    Editor editor(folder.path(), port, sim.ptyPath);
    auto editorSide = [&](int) {
      sim.mark();
      const double t = paired::now();
      editor.send();
      const bool done = sim.waitLastLine();
      return done ? paired::now() - t : 0.0;
    };
    auto plainInProcess = [&](int) {
      sim.mark();
      const double t = paired::now();
      std::atomic<bool> stop{false};
      const int fd = tcp ? connectTo(port) : openPty(sim.ptyPath.toLocal8Bit().constData());
      std::thread sender([&] { plainSend(fd, tcp, editorWire, stop); });
      const bool done = sim.waitLastLine();
      const double s = paired::now() - t;
      stop = true;
      sender.join();
      return done ? s : 0.0;
    };
    // The editor keeps its link open between sends, and a pty or a TCP
    // port takes one sender at a time: it lets go after each send.
    auto editorOnce = [&](int r) {
      const double s = editorSide(r);
      editor.session.close();
      return s;
    };
    paired::print(std::string("60,000 lines, editor F5 vs plain sender in process, ") + link,
                  paired::run(kRepetitions, editorOnce, plainInProcess), "s", 1);
  }
  vastrel::InstallDialogs(nullptr);
  return 0;
}
