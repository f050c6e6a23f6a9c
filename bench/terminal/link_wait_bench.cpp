// What a reply wait costs: CPU used while the link waits with nothing
// arriving, and the delay from a byte's arrival to the end of the wait, over
// a pseudo-terminal (serial link) and a loopback connection (TCP/IP link).
#include "bench_support.h"
#include "link/link_globals.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "platform/profile.h"
#include "platform/serial.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace links;
using Clock = std::chrono::steady_clock;

namespace {

using benchsupport::cpuSeconds;
using benchsupport::Pty;

// The serial link on the pseudo-terminal's COM 9.
std::unique_ptr<SerialLink> openSerial(int16_t seconds) {
  // The timeout given here bounds how long each exchange waits for its reply. COM 9 is the
  // pseudo-terminal's port, so every caller builds its Pty before calling this.
  ClassGeneralComm general;
  general.iTimeOutInSeconds = seconds;
  ClassSerialHigh serial;
  serial.NumPort = 9;
  auto link = std::make_unique<SerialLink>(serial, general);
  link->open({});
  return link;
}

// An exchange that sends nothing and waits for "OK" LF.
ExchangeResult waitForReply(PrinterLink &link) { return link.exchange({}, kReplyOkLf, {}); }

void BM_SerialIdleWait(benchmark::State &state) {
  Pty pty;
  // The argument comes from Arg(8). Nothing is ever written to the pty, so the wait can end only
  // by the link's own timeout, and wait_s shows how long that took.
  const auto link = openSerial(static_cast<int16_t>(state.range(0)));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    // CPU time and wall time are taken around the same call. cpu_percent_of_wait is 100 * cpu /
    // wall: for example, 0.04 s of CPU over an 8 s wait reads 0.5.
    const double c0 = cpuSeconds();
    const auto t0 = Clock::now();
    waitForReply(*link);
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += cpuSeconds() - c0;
  }
  link->close();
  // The totals are divided by the iteration count. With Iterations(1), each counter is the figure
  // for that one wait.
  state.counters["wait_s"] = wall / double(state.iterations());
  state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations());
  state.counters["cpu_percent_of_wait"] = 100 * cpu / wall;
}
BENCHMARK(BM_SerialIdleWait)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SerialArrivalToEnd(benchmark::State &state) {
  Pty pty;
  const auto link = openSerial(8);
  double total = 0, worst = 0;
  int n = 0;
  for (auto _ : state) {
    // The printer thread stores the raw steady_clock tick count in an atomic, so the main thread
    // can read it safely after the join.
    std::atomic<int64_t> sentAt{0};
    std::thread printer([&] {
      // The sleep is 20 plus n % 30 ms, so from 20 to 49 ms; iteration 35, for example, sleeps 25
      // ms. The link is therefore already waiting when the reply arrives, at a delay that varies
      // from one iteration to the next.
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + n % 30));
      sentAt = Clock::now().time_since_epoch().count();
      (void)!write(pty.master, "OK\n", 3);
    });
    waitForReply(*link);
    const auto end = Clock::now().time_since_epoch().count();
    // After the join, the write has happened and sentAt holds its time. end minus sentAt is in
    // clock ticks, and dividing by 1e6 turns nanosecond ticks into milliseconds.
    printer.join();
    const double ms = double(end - sentAt.load()) / 1e6;
    total += ms;
    worst = std::max(worst, ms);
    ++n;
  }
  link->close();
  // n is the number of iterations run, 50 as registered below.
  state.counters["mean_delay_ms"] = total / n;
  state.counters["max_delay_ms"] = worst;
}
BENCHMARK(BM_SerialArrivalToEnd)->Iterations(50)->Unit(benchmark::kMillisecond);

// A printer streaming about 1 MB/s in small pieces for three seconds: how
// long the event loop goes without a turn while the serial link collects it.
void BM_SerialStreamingEventLoopGap(benchmark::State &state) {
  Pty pty;
  // No piece contains "OK" LF, so the wait ends only at this 1 s limit, while the printer thread
  // would go on writing for up to 3 s.
  const auto link = openSerial(1);
  double worstGap = 0;
  qsizetype collected = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::thread printer([&] {
      // A 500-byte piece every 500 µs makes 1,000,000 bytes a second. Sleeping until next, rather
      // than for a fixed time, keeps that pace even when a write itself takes time.
      const std::string piece(500, 'x');
      const auto end = Clock::now() + std::chrono::seconds(3);
      auto next = Clock::now();
      while (Clock::now() < end && !stop) {
        (void)!write(pty.master, piece.data(), piece.size());
        next += std::chrono::microseconds(500);
        std::this_thread::sleep_until(next);
      }
    });
    // The 1 ms precise ticker can fire only when the event loop gets a turn. Each tick records the
    // time since the previous tick, so a 300 ms stretch with no turn shows as a gap of about 300
    // ms.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    auto last = Clock::now();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const auto now = Clock::now();
      worstGap = std::max(worstGap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    });
    ticker.start(1);
    collected = waitForReply(*link).reply.size();
    ticker.stop();
    // stop is set once the wait has ended, so the printer thread quits at its next check instead
    // of running out its 3 s before join returns.
    stop = true;
    printer.join();
  }
  link->close();
  state.counters["max_event_loop_gap_ms"] = worstGap;
  // collected is the size of the reply from the last iteration.
  state.counters["collected_MB"] = double(collected) / 1e6;
}
BENCHMARK(BM_SerialStreamingEventLoopGap)->Iterations(1)->Unit(benchmark::kSecond);

// A one-connection printer on a thread of its own.
struct LoopbackPrinter {
  // peer stays -1 until openTcp's accept thread sets it, so the destructor closes it only once it
  // exists.
  int listener = -1, peer = -1;
  quint16 port = 0;
  LoopbackPrinter() {
    // The address is zeroed, so the port is 0 and the kernel picks a free one; getsockname then
    // reads that port back.
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~LoopbackPrinter() {
    if (peer >= 0) close(peer);
    close(listener);
  }
};

std::unique_ptr<TcpLink> openTcp(LoopbackPrinter &printer, int16_t seconds) {
  // accept blocks, so it runs on a thread of its own while open connects. Joining after open makes
  // peer valid before any benchmark writes to it.
  std::thread accepter([&] { printer.peer = accept(printer.listener, nullptr, nullptr); });
  ClassTcpIp settings;
  settings.SetValues(printer.port, "127.0.0.1");
  auto link = std::make_unique<TcpLink>(settings, seconds);
  link->open({});
  accepter.join();
  return link;
}

void BM_TcpIdleWait(benchmark::State &state) {
  LoopbackPrinter printer;
  const auto link = openTcp(printer, static_cast<int16_t>(state.range(0)));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = cpuSeconds();
    const auto t0 = Clock::now();
    waitForReply(*link);
    wall += std::chrono::duration<double>(Clock::now() - t0).count();
    cpu += cpuSeconds() - c0;
  }
  link->close();
  state.counters["wait_s"] = wall / double(state.iterations());
  state.counters["cpu_ms"] = 1000 * cpu / double(state.iterations());
  state.counters["cpu_percent_of_wait"] = 100 * cpu / wall;
}
BENCHMARK(BM_TcpIdleWait)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

void BM_TcpArrivalToEnd(benchmark::State &state) {
  LoopbackPrinter printer;
  const auto link = openTcp(printer, 8);
  double total = 0, worst = 0;
  int n = 0;
  for (auto _ : state) {
    std::atomic<int64_t> sentAt{0};
    // The reply goes out on peer, the accepted end of the connection the link opened.
    std::thread sender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + n % 30));
      sentAt = Clock::now().time_since_epoch().count();
      (void)!write(printer.peer, "OK\n", 3);
    });
    waitForReply(*link);
    const auto end = Clock::now().time_since_epoch().count();
    sender.join();
    const double ms = double(end - sentAt.load()) / 1e6;
    total += ms;
    worst = std::max(worst, ms);
    ++n;
  }
  link->close();
  state.counters["mean_delay_ms"] = total / n;
  state.counters["max_delay_ms"] = worst;
}
BENCHMARK(BM_TcpArrivalToEnd)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // The Qt application object exists before any link or QTimer is made. Link messages go to a sink
  // that drops them.
  QCoreApplication app(argc, argv);
  links::setMessageSink([](const QString &, const QString &) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
