// What the loop test costs: CPU used while it watches a silent line, and how
// fast it takes a printer's stream over a pseudo-terminal.
#include "bench_support.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "looptest/loop_test.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "settings/cgen.h"
#include "winsock_control.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

using benchsupport::cpuSeconds;
using benchsupport::Pty;

// A LoopView that only tallies the characters passed to appendData into received; the other
// overrides return empty or fixed values.
class CountingView : public vastrel::LoopView {
 public:
  void appendData(const QString &text) override { received += text.size(); }
  void clearData() override {}
  QString dataText() override { return {}; }
  void setMessage(const QString &) override {}
  void setLoopCaption(const QString &) override {}
  QString commandText() override { return {}; }
  bool directToFile() override { return false; }
  QString fileName() override { return {}; }
  bool clientRole() override { return true; }
  qint64 received = 0;
};

// Members are built in declaration order, so g, view, session and server exist before loop takes
// references to them; moving loop above them would hand it unbuilt objects.
struct Loop {
  vastrel::CGen g;
  CountingView view;
  links::LinkSession session;
  platform::WinsockControl server;
  vastrel::LoopTest loop{view, g, session, &server};
  Loop() {
    g.NumPort = "9";
    g.ExportToClassComm();
  }
};

void BM_LoopSilentLineCpu(benchmark::State &state) {
  Pty pty;
  Loop l;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    // The 3 s timer is what ends this LoopReceiveData call, so the watch lasts about 3 s of wall
    // time.
    QTimer::singleShot(3000, [&] { l.loop.Exit(); });
    const double c0 = cpuSeconds();
    const auto t0 = Clock::now();
    l.loop.LoopReceiveData();
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += cpuSeconds() - c0;
  }
  state.counters["watched_s"] = wall;
  // For example, 0.03 s of CPU over 3 s watched gives 1%.
  state.counters["cpu_percent"] = 100 * cpu / wall;
}
BENCHMARK(BM_LoopSilentLineCpu)->Iterations(1)->Unit(benchmark::kSecond);

void BM_LoopStreamThroughput(benchmark::State &state) {
  Pty pty;
  Loop l;
  // 4 << 20 is 4,194,304 bytes, 1024 pieces of 4096.
  const qint64 total = 4 << 20;
  double seconds = 0, cpu = 0;
  for (auto _ : state) {
    l.view.received = 0;
    std::atomic<bool> stop{false};
    std::thread printer;
    Clock::time_point t0;
    double c0 = 0;
    // The printer thread starts on the first turned signal after the link is open, and never
    // twice, so t0 and c0 leave out the time spent opening. A later turn ends the loop once the
    // view has counted total characters.
    QObject::connect(&l.loop, &vastrel::LoopTest::turned, &l.loop, [&] {
      if (!printer.joinable() && l.session.link().isOpen()) {
        t0 = Clock::now();
        c0 = cpuSeconds();
        printer = std::thread([&] {
          const std::string piece(4096, 'x');
          // stop lets the writer quit early if the loop returned first.
          for (qint64 sent = 0; sent < total && !stop; sent += qint64(piece.size()))
            (void)!write(pty.master, piece.data(), piece.size());
        });
      }
      if (l.view.received >= total) l.loop.Exit();
    });
    l.loop.LoopReceiveData();
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += cpuSeconds() - c0;
    stop = true;
    if (printer.joinable()) printer.join();
    // The handler captures this iteration's locals, so it must not survive into the next one.
    QObject::disconnect(&l.loop, &vastrel::LoopTest::turned, nullptr, nullptr);
  }
  // For example, 3 runs of 4,194,304 bytes in 2 s total give about 6.29 MB/s.
  state.counters["MB_per_s"] = double(total) * double(state.iterations()) / seconds / 1e6;
  state.counters["cpu_percent"] = 100 * cpu / seconds;
}
BENCHMARK(BM_LoopStreamThroughput)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // Link messages are dropped.
  links::setMessageSink([](const QString &, const QString &) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
