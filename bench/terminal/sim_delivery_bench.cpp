// Time until the printer simulator has executed the last of 60,000 command
// lines: the terminal's send of the command file (as the editor sends it,
// over the program's link session) beside a plain sender that writes the
// same framed bytes, half-closes and reads until the simulator closes, over
// loopback TCP and over a pseudo-terminal. The ratio of the two is printed
// at the end.
#include "files/file_library.h"
#include "files/file_link.h"
#include "files/file_sender.h"
#include "link/class_comm.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "settings/cgen.h"
#include "user_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

using namespace vastrel::files;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLines = 60000;
constexpr int kComPort = 9;

// All lines but the last ask for the status; the last lists the formats,
// so its execution shows in the log by its own text.
QByteArray commandFile() {
  QByteArray box;
  for (int i = 0; i < kLines - 1; ++i) box += "0ZS\r\n";
  return box + "0ZF\r\n";
}

QByteArray framedBytes() {
  QByteArray wire;
  for (int i = 0; i < kLines - 1; ++i) wire += "\x1b,0ZS\r\n";
  return wire + "\x1b,0ZF\r\n";
}

class NoLibrary final : public FileLibrary {
 public:
  std::optional<int32_t> versionOld() override { return std::nullopt; }
  std::optional<int32_t> versionNew() override { return std::nullopt; }
  std::optional<int16_t> convertBitmap(const QString &, const QString &, int32_t) override {
    return std::nullopt;
  }
  std::optional<QByteArray> code128Data(const QByteArray &) override { return std::nullopt; }
};

class Simulator {
 public:
  Simulator() {
    process.setProgram(QCoreApplication::applicationDirPath() + "/printer-sim");
    process.setArguments({"--port", "0", "--pty"});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The log goes to a file, so the simulator never waits for this
    // process to read it.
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
    const std::string ini = folder.path().toStdString() + "/Vastrel.ini";
    platform::writeProfileString(ini, "SerialPorts", "COM" + std::to_string(kComPort), ptyPath.toStdString());
    platform::setSerialPortsFile(ini);
  }
  ~Simulator() {
    process.terminate();
    process.waitForFinished();
  }
  // Marks where the next run's log begins.
  void mark() {
    log += logFile.readAll();
    from = log.size();
  }
  // Reads the log until the last line shows as executed.
  bool waitLastLine() {
    for (int i = 0; i < 60000; ++i) {
      log += logFile.readAll();
      if (log.indexOf("<ESC>,0ZF", from) >= 0) {
        // The log only grows: keep what the next run needs.
        log.clear();
        from = 0;
        return true;
      }
      QThread::msleep(1);
    }
    return false;
  }

  QTemporaryDir folder;
  QFile logFile;
  QProcess process;
  QByteArray log;
  qsizetype from = 0;
  quint16 port = 0;
  QString ptyPath;
};

Simulator &simulator() {
  static Simulator s;
  return s;
}

std::map<std::string, double> &medians() {
  static std::map<std::string, double> m;
  return m;
}

void record(benchmark::State &state, const std::string &name, std::vector<double> &runs) {
  std::sort(runs.begin(), runs.end());
  const double median = runs.empty() ? 0 : runs[runs.size() / 2];
  medians()[name] = median;
  state.counters["median_s"] = median;
}

void terminalSend(benchmark::State &state, bool tcp) {
  Simulator &sim = simulator();
  vastrel::CGen g;
  if (tcp) {
    g.CommunicationUsed = links::kLinkTcpIp;
    g.TcpIpAdress = "127.0.0.1";
    g.TcpIpPortNumberClient = std::to_string(sim.port);
  } else {
    g.CommunicationUsed = links::kLinkSerial;
    g.NumPort = std::to_string(kComPort);
    g.Speed = "115200";
  }
  g.cCommGeneral.iTimeOutInSeconds = 20;
  NoLibrary library;
  links::LinkSession session;
  SessionFileLink link(session, g);
  std::vector<double> runs;
  for (auto _ : state) {
    SendEnvironment env;
    env.link = &link;
    env.library = &library;
    env.codes = {"<ESC>", ",", "0", "<CR><LF>", ""};
    env.programFolder = env.currentPathOnly = sim.folder.path();
    QByteArray box = commandFile();
    sim.mark();
    const auto t0 = Clock::now();
    const SendOutcome outcome = SendAFileTo({}, {}, "TTForm", box, env);
    if (outcome != SendOutcome::Sent || !sim.waitLastLine()) {
      state.SkipWithError("the send did not arrive whole");
      break;
    }
    runs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    state.SetIterationTime(runs.back());
  }
  record(state, std::string("terminal_") + (tcp ? "tcp" : "pty"), runs);
}

void plainSend(benchmark::State &state, bool tcp) {
  Simulator &sim = simulator();
  const QByteArray wire = framedBytes();
  std::vector<double> runs;
  for (auto _ : state) {
    sim.mark();
    const auto t0 = Clock::now();
    // The sender on its own thread; this one reads the simulator's log.
    std::atomic<bool> done{false};
    std::thread sender([&] {
      int fd = -1;
      if (tcp) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(sim.port);
        ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
      } else {
        fd = ::open(sim.ptyPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
      }
      // The replies are read as they come so neither side ever blocks;
      // over the pty until the last line has run (it never ends there).
      std::thread reader([fd, tcp, &done] {
        char buffer[65536];
        while (!done) {
          pollfd p{fd, POLLIN, 0};
          if (::poll(&p, 1, 20) <= 0) continue;
          const ssize_t n = ::read(fd, buffer, sizeof buffer);
          if (n <= 0 && tcp) break;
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
    });
    const bool arrived = sim.waitLastLine();
    done = true;
    sender.join();
    if (!arrived) {
      state.SkipWithError("the plain send did not arrive whole");
      break;
    }
    runs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    state.SetIterationTime(runs.back());
  }
  record(state, std::string("plain_") + (tcp ? "tcp" : "pty"), runs);
}

void BM_TerminalSendTcp(benchmark::State &state) { terminalSend(state, true); }
void BM_PlainSendTcp(benchmark::State &state) { plainSend(state, true); }
void BM_TerminalSendPty(benchmark::State &state) { terminalSend(state, false); }
void BM_PlainSendPty(benchmark::State &state) { plainSend(state, false); }

BENCHMARK(BM_PlainSendTcp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalSendTcp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSendPty)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerminalSendPty)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir store;
  platform::setUserStoreFolder(store.path());
  links::setMessageSink([](const QString &a, const QString &b) {
    std::fprintf(stderr, "%s %s\n", a.toLocal8Bit().constData(), b.toLocal8Bit().constData());
  });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const char *link : {"tcp", "pty"}) {
    const double plain = medians()[std::string("plain_") + link];
    const double terminal = medians()[std::string("terminal_") + link];
    if (plain > 0 && terminal > 0)
      std::printf(
          "60,000 lines over %s until executed: terminal %.3f s, plain sender %.3f s, "
          "ratio %.2f (goal at most 1.2)\n",
          link, terminal, plain, terminal / plain);
  }
  return 0;
}
