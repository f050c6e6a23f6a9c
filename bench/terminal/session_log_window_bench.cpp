// The main window with a full session log: how long the event loop stalls
// while a printer streams about 1 MB/s into the reply display with 0 or
// 10,000 entries in the log, the stall of a hex toggle over all of them, and
// the memory the log holds against its bound.
#include "bench_support.h"
#include "link/link_globals.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/forms/session_log_view.h"
#include "shell/program_folder.h"
#include "shell/session_log.h"
#include "user_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

double residentMB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
  return 0;
}

// A program folder (the pty's) whose settings point the serial link at the pty.
struct Bench {
  benchsupport::Pty pty;
  std::unique_ptr<vastrel::Form1> window;

  Bench() {
    const std::string folder = pty.dir.path().toStdString();
    vastrel::setProgramFolder(folder);
    platform::setUserStoreFolder(pty.dir.path());
    std::ofstream(folder + "/XDQ_Term.ini", std::ios::binary)
        << "[CommunicationUsed]\r\n1001\r\n[CurrentPort]\r\n9\r\n[CheckNetwork]\r\nFalse\r\n"
        << "[TimeOutInSeconds]\r\n2\r\n";
    window = std::make_unique<vastrel::Form1>();
    window->Load();
    // The figures are of one exchange: no error check behind it.
    window->findChild<QCheckBox *>("CheckErrors")->setChecked(false);
    window->resize(1100, 760);
    window->show();
    window->findChild<QLineEdit *>("CommandToSend")->setText("ZS");
  }
  ~Bench() { window.reset(); }
  // Entries as a busy session leaves them: a frame and a reply of a few lines.
  void fill(int entries) {
    vastrel::SessionLog &log = window->sessionLog();
    for (int i = 0; i < entries; ++i) {
      vastrel::LogEntry e;
      e.time = QDateTime::currentDateTime();
      e.link = QStringLiteral("COM9 (/dev/pts/9)");
      e.sent =
          "\x1b"
          ",0ZXSYSDATE\r\n";
      e.reply = "\x1bXSYSDATE 13122026\n" + QByteArray(160, 'r') + "\nOK\n";
      log.add(std::move(e));
    }
    QApplication::processEvents();
  }
};

// Notes when the wait indicator goes off: the end of the wait as the
// operator sees it.
struct HideClock : QObject {
  qint64 at = 0;
  QElapsedTimer clock;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Hide) at = clock.nsecsElapsed();
    return false;
  }
};

// The longest gap between 1 ms ticks while `work` runs in the event loop.
template <class Work>
double longestGap(Work work) {
  double worst = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  auto last = Clock::now();
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const auto now = Clock::now();
    worst = std::max(worst, std::chrono::duration<double, std::milli>(now - last).count());
    last = now;
  });
  ticker.start(1);
  work();
  ticker.stop();
  return worst;
}

void BM_LogWhileStreaming(benchmark::State &state) {
  Bench bench;
  const double rssBefore = residentMB();
  QElapsedTimer fillClock;
  fillClock.start();
  bench.fill(int(state.range(0)));
  const double fillMs = double(fillClock.nsecsElapsed()) / 1e6;
  double gap = 0;
  for (auto _ : state) {
    std::thread printer([&] {
      // Text lines of 50 bytes, 500 bytes every half millisecond: 1 MB/s.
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
    HideClock hidden;
    bench.window->findChild<QWidget *>("MsgWait")->installEventFilter(&hidden);
    hidden.clock.start();
    gap = longestGap([&] { bench.window->CmdSend_Click(); });
    state.counters["send_s"] = double(hidden.clock.nsecsElapsed()) / 1e9;
    state.counters["wait_s"] = double(hidden.at) / 1e9;
    printer.join();
    // The first paint of the window after the send (the whole reply, the new entry).
    QElapsedTimer paint;
    paint.start();
    QApplication::processEvents();
    state.counters["paint_after_send_ms"] = double(paint.nsecsElapsed()) / 1e6;
  }
  vastrel::SessionLog &log = bench.window->sessionLog();
  const double hexGap = longestGap([&] {
    QTimer::singleShot(0, [&] {
      bench.window->findChild<QCheckBox *>("CheckLogHex")->setChecked(true);
      bench.window->sessionLogView()->view()->viewport()->repaint();
    });
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QApplication::processEvents();
  });
  state.counters["entries"] = log.count();
  state.counters["fill_ms"] = fillMs;
  state.counters["max_event_loop_gap_ms"] = gap;
  state.counters["hex_toggle_gap_ms"] = hexGap;
  state.counters["log_MB"] = double(log.bytes()) / 1e6;
  state.counters["log_bound_MB"] = double(log.maxBytes()) / 1e6;
  state.counters["last_reply_kept_KB"] = double(log.at(log.count() - 1).reply.size()) / 1024;
  state.counters["rss_growth_MB"] = residentMB() - rssBefore;
  // 0: the wait ended on "OK" (see ExchangeEnd).
  state.counters["last_end"] = int(log.at(log.count() - 1).end);
}
BENCHMARK(BM_LogWhileStreaming)->Arg(0)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// Past the entry bound the oldest go; the cost of adding stays flat.
void BM_LogAddPastTheBound(benchmark::State &state) {
  Bench bench;
  bench.fill(10000);
  QElapsedTimer clock;
  clock.start();
  int added = 0;
  for (auto _ : state) {
    bench.fill(1000);
    added += 1000;
  }
  state.counters["us_per_entry"] = double(clock.nsecsElapsed()) / 1e3 / added;
  state.counters["entries"] = bench.window->sessionLog().count();
}
BENCHMARK(BM_LogAddPastTheBound)->Iterations(5)->Unit(benchmark::kMillisecond);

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
