// The main window waiting for a reply from a printer on a pseudo-terminal:
// CPU used by an idle wait, the delay from the reply's last byte to the end
// of the send, and how long the event loop stalls while a printer streams
// about 1 MB/s into the reply display (15 runs beside an idle loop).
#include "bench_support.h"
#include "link/link_globals.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/program_folder.h"
#include "user_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

using benchsupport::cpuSeconds;

// A program folder (the pty's) whose settings point the serial link at the pty.
struct Bench {
  benchsupport::Pty pty;
  std::unique_ptr<vastrel::Form1> window;

  // With a port, the settings choose TCP/IP to 127.0.0.1 on it instead.
  explicit Bench(int timeoutSeconds, int tcpPort = 0) {
    const std::string folder = pty.dir.path().toStdString();
    vastrel::setProgramFolder(folder);
    platform::setUserStoreFolder(pty.dir.path());
    std::ofstream ini(folder + "/XDQ_Term.ini", std::ios::binary);
    if (tcpPort > 0)
      ini << "[CommunicationUsed]\r\n1000\r\n[TcpIpAdress]\r\n127.0.0.1\r\n"
          << "[TcpIpPortNumberClient]\r\n"
          << tcpPort << "\r\n";
    else
      ini << "[CommunicationUsed]\r\n1001\r\n[CurrentPort]\r\n9\r\n";
    ini << "[CheckNetwork]\r\nFalse\r\n[TimeOutInSeconds]\r\n" << timeoutSeconds << "\r\n";
    ini.close();
    window = std::make_unique<vastrel::Form1>();
    window->Load();
    // The figures are of one exchange: no error check behind it.
    window->findChild<QCheckBox *>("CheckErrors")->setChecked(false);
    window->resize(1000, 700);
    window->show();
    window->findChild<QLineEdit *>("CommandToSend")->setText("ZS");
  }
  ~Bench() { window.reset(); }
  void send() { window->CmdSend_Click(); }
  // Reads what the window wrote so the pty never fills.
  void drain() {
    char buf[256];
    while (read(pty.master, buf, sizeof buf) == sizeof buf) {
    }
  }
};

void BM_WindowIdleWait(benchmark::State &state) {
  Bench bench(int(state.range(0)));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = cpuSeconds();
    const auto t0 = Clock::now();
    bench.send();
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += cpuSeconds() - c0;
  }
  state.counters["wait_s"] = wall / double(state.iterations());
  state.counters["cpu_percent_of_wait"] = 100 * cpu / wall;
}
BENCHMARK(BM_WindowIdleWait)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

// Notes when the wait indicator goes off: the end of the wait as the
// operator sees it (the fields are stored after that).
struct HideClock : QObject {
  std::atomic<int64_t> at{0};
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Hide) at = Clock::now().time_since_epoch().count();
    return false;
  }
};

void BM_WindowArrivalToEnd(benchmark::State &state) {
  Bench bench(8);
  HideClock hidden;
  bench.window->findChild<QPushButton *>("MsgWait")->installEventFilter(&hidden);
  double total = 0, worst = 0, sendTotal = 0;
  int n = 0;
  for (auto _ : state) {
    std::atomic<int64_t> sentAt{0};
    std::thread printer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30 + n % 30));
      sentAt = Clock::now().time_since_epoch().count();
      (void)!write(bench.pty.master, "OK\n", 3);
    });
    bench.send();
    const auto end = Clock::now().time_since_epoch().count();
    printer.join();
    bench.drain();
    const double ms = double(hidden.at.load() - sentAt.load()) / 1e6;
    sendTotal += double(end - sentAt.load()) / 1e6;
    total += ms;
    worst = std::max(worst, ms);
    ++n;
  }
  state.counters["mean_delay_ms"] = total / n;
  state.counters["max_delay_ms"] = worst;
  // Including the five per-user store writes after the wait.
  state.counters["mean_to_send_end_ms"] = sendTotal / n;
}
BENCHMARK(BM_WindowArrivalToEnd)->Iterations(30)->Unit(benchmark::kMillisecond);

// The longest stall of the event loop, a 1 ms timer's worst gap, in runs of
// 3 s: a printer streaming about 1 MB/s of text lines into the display,
// beside the same loop left idle, the two alternating; 15 runs, each run's
// maximum printed.
double worstGapWhile(const std::function<void()> &run) {
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  double worst = 0;
  auto last = Clock::now();
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    worst = std::max(worst, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  ticker.start(1);
  last = Clock::now();
  run();
  ticker.stop();
  return worst;
}

void BM_WindowStreamIntoDisplay(benchmark::State &state) {
  constexpr int kRuns = 15;
  Bench bench(2);
  std::vector<double> streamed, idle;
  qsizetype shown = 0;
  for (auto _ : state) {
    for (int r = 0; r < kRuns; ++r) {
      auto streamRun = [&] {
        std::thread printer([&] {
          // Text lines of 50 bytes, 500 bytes every half millisecond.
          std::string piece;
          for (int i = 0; i < 10; ++i) piece += std::string(48, char('a' + i)) + "\r\n";
          const auto end = Clock::now() + std::chrono::seconds(3);
          auto next = Clock::now();
          while (Clock::now() < end) {
            (void)!write(bench.pty.master, piece.data(), piece.size());
            next += std::chrono::microseconds(500);
            std::this_thread::sleep_until(next);
          }
          (void)!write(bench.pty.master, "OK\n", 3);
        });
        streamed.push_back(worstGapWhile([&] { bench.send(); }));
        printer.join();
        bench.drain();
        shown = bench.window->findChild<QPlainTextEdit *>("Label1")->document()->characterCount();
      };
      auto idleRun = [&] {
        idle.push_back(worstGapWhile([] {
          QEventLoop loop;
          QTimer::singleShot(3000, &loop, &QEventLoop::quit);
          loop.exec();
        }));
      };
      if (r % 2 == 0) {
        streamRun();
        idleRun();
      } else {
        idleRun();
        streamRun();
      }
      std::printf("stall run %2d: streaming %.1f ms, idle loop %.1f ms\n", r + 1, streamed.back(),
                  idle.back());
      std::fflush(stdout);
    }
  }
  std::sort(streamed.begin(), streamed.end());
  std::sort(idle.begin(), idle.end());
  state.counters["stream_max_of_runs_ms"] = streamed.back();
  state.counters["stream_median_of_runs_ms"] = streamed[streamed.size() / 2];
  state.counters["idle_max_of_runs_ms"] = idle.back();
  state.counters["idle_median_of_runs_ms"] = idle[idle.size() / 2];
  state.counters["runs_over_50ms"] =
      double(std::count_if(streamed.begin(), streamed.end(), [](double g) { return g > 50; }));
  state.counters["shown_MB"] = double(shown) / 1e6;
}
BENCHMARK(BM_WindowStreamIntoDisplay)->Iterations(1)->Unit(benchmark::kSecond);

// The same stream over TCP: a printer on a loopback port that answers the
// command with 3 s of text at about 1 MB/s, then "OK", then closes when the
// window half-closes.
void BM_WindowStreamIntoDisplayTcp(benchmark::State &state) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(listener, 1);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
  Bench bench(2, ntohs(a.sin_port));
  std::vector<double> gaps;
  qsizetype shown = 0;
  for (auto _ : state) {
    std::thread printer([&] {
      const int fd = ::accept(listener, nullptr, nullptr);
      char command[64];
      (void)!::read(fd, command, sizeof command);
      std::string piece;
      for (int i = 0; i < 10; ++i) piece += std::string(48, char('a' + i)) + "\r\n";
      const auto end = Clock::now() + std::chrono::seconds(3);
      auto next = Clock::now();
      while (Clock::now() < end) {
        (void)!::write(fd, piece.data(), piece.size());
        next += std::chrono::microseconds(500);
        std::this_thread::sleep_until(next);
      }
      (void)!::write(fd, "OK\n", 3);
      while (::read(fd, command, sizeof command) > 0) {
      }
      ::close(fd);
    });
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    auto last = Clock::now();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const auto now = Clock::now();
      gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    });
    ticker.start(1);
    bench.send();
    ticker.stop();
    printer.join();
    shown = bench.window->findChild<QPlainTextEdit *>("Label1")->document()->characterCount();
  }
  ::close(listener);
  std::sort(gaps.begin(), gaps.end());
  state.counters["max_event_loop_gap_ms"] = gaps.empty() ? 0 : gaps.back();
  state.counters["p99_event_loop_gap_ms"] = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
  state.counters["median_event_loop_gap_ms"] = gaps.empty() ? 0 : gaps[gaps.size() / 2];
  state.counters["shown_MB"] = double(shown) / 1e6;
}
BENCHMARK(BM_WindowStreamIntoDisplayTcp)->Iterations(1)->Unit(benchmark::kSecond);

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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vastrel::InstallDialogs(nullptr);
  return 0;
}
