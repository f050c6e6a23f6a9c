// A 5 MB "TTForm" command file through the interpreter and the link session,
// over loopback TCP and over a pseudo-terminal, beside a plain write of the
// bytes it puts on the line and beside the same file sent unchanged.
#include "bench_support.h"
#include "files/command_text.h"
#include "files/file_library.h"
#include "files/file_link.h"
#include "files/file_sender.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "settings/cgen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace vastrel::files;

namespace {

constexpr qsizetype kFileSize = 5 * 1024 * 1024;

struct Command {
  QByteArray file;  // the command file
  QByteArray wire;  // what the printer receives
};

const Command &command() {
  static const Command c = [] {
    Command c;
    for (int i = 0; c.file.size() < kFileSize; ++i) {
      const QByteArray line =
          "FC" + QByteArray::number(i % 100000).rightJustified(6, '0') + ",TEXT LINE OF A LABEL FORMAT";
      c.file += line + "\r\n";
      c.wire += "\x1b" + line + "\r\n";
    }
    return c;
  }();
  return c;
}

QTemporaryDir &folder() {
  static QTemporaryDir dir;
  static bool written = [] {
    QFile f(dir.filePath("job.cmd"));
    f.open(QIODevice::WriteOnly);
    f.write(command().file);
    return true;
  }();
  (void)written;
  return dir;
}

// Reads `fd` until `count` bytes came, on its own thread; a socket is read
// on to its end and closed from this side too, as a printer does.
class Drain {
 public:
  Drain(int fd, qsizetype count, bool socket = false)
      : thread_([this, fd, count, socket] {
          std::vector<char> buffer(1 << 16);
          while (got < count || socket) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) break;
            got += n;
          }
          if (socket) ::shutdown(fd, SHUT_WR);
        }) {}
  ~Drain() { thread_.join(); }
  std::atomic<qsizetype> got{0};

 private:
  std::thread thread_;
};

struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  quint16 port = 0;
  Listener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
};

using benchsupport::Pty;

void report(benchmark::State &state, qsizetype bytes) {
  state.SetBytesProcessed(int64_t(bytes) * int64_t(state.iterations()));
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

// One send of the command file through the link session; `wire` bytes reach
// the far end, read by `fd` (an accepted socket or the pty's master).
void sendThroughSession(benchmark::State &state, vastrel::CGen &g, const char *form,
                        const std::function<int()> &farEnd, qsizetype wire) {
  NoLibrary library;
  links::LinkSession session;
  SessionFileLink link(session, g);
  const bool socket = g.CommunicationUsed == links::kLinkTcpIp;
  for (auto _ : state) {
    SendEnvironment env;
    env.link = &link;
    env.library = &library;
    env.codes.before1 = QStringLiteral("<ESC>");
    env.codes.after1 = QStringLiteral("<CR><LF>");
    env.programFolder = folder().path();
    std::unique_ptr<Drain> drain;
    int accepted = -1;
    // The far end is accepted once the link connects: read on a thread.
    std::thread acceptor([&] {
      accepted = farEnd();
      drain = std::make_unique<Drain>(accepted, wire, socket);
    });
    QByteArray box;
    const SendOutcome outcome = SendAFileTo(folder().path(), "job.cmd", form, box, env);
    acceptor.join();
    drain.reset();
    if (outcome != SendOutcome::Sent) state.SkipWithError("send failed");
  }
  report(state, wire);
}

void BM_TTFormOverTcp(benchmark::State &state) {
  Listener listener;
  vastrel::CGen g;
  g.CommunicationUsed = links::kLinkTcpIp;
  g.TcpIpAdress = "127.0.0.1";
  g.TcpIpPortNumberClient = std::to_string(listener.port);
  g.cCommGeneral.iTimeOutInSeconds = 20;
  std::vector<int> accepted;
  sendThroughSession(
      state, g, kFormInterpreted,
      [&] {
        const int fd = ::accept(listener.fd, nullptr, nullptr);
        accepted.push_back(fd);
        return fd;
      },
      command().wire.size());
  for (int fd : accepted) ::close(fd);
}

void BM_UnchangedOverTcp(benchmark::State &state) {
  Listener listener;
  vastrel::CGen g;
  g.CommunicationUsed = links::kLinkTcpIp;
  g.TcpIpAdress = "127.0.0.1";
  g.TcpIpPortNumberClient = std::to_string(listener.port);
  g.cCommGeneral.iTimeOutInSeconds = 20;
  std::vector<int> accepted;
  sendThroughSession(
      state, g, kFormUnchanged,
      [&] {
        const int fd = ::accept(listener.fd, nullptr, nullptr);
        accepted.push_back(fd);
        return fd;
      },
      command().file.size());
  for (int fd : accepted) ::close(fd);
}

// The bytes in writes of at most the argument's count (0: as many as the
// socket takes). About one interpreter batch (1060) is the floor a link that
// writes each batch at once cannot go under.
void BM_PlainWriteTcp(benchmark::State &state) {
  const qsizetype batch = qsizetype(state.range(0));
  const QByteArray &bytes = command().wire;
  Listener listener;
  for (auto _ : state) {
    const int out = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(listener.port);
    ::connect(out, reinterpret_cast<sockaddr *>(&a), sizeof a);
    const int in = ::accept(listener.fd, nullptr, nullptr);
    {
      Drain drain(in, bytes.size());
      for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype left = bytes.size() - at;
        const size_t piece = size_t(batch > 0 ? std::min(batch, left) : left);
        const ssize_t n = ::write(out, bytes.constData() + at, piece);
        if (n <= 0) break;
        at += n;
      }
    }
    ::close(out);
    ::close(in);
  }
  report(state, bytes.size());
}

void BM_TTFormOverPty(benchmark::State &state) {
  Pty pty;
  vastrel::CGen g;
  g.CommunicationUsed = links::kLinkSerial;
  g.NumPort = "9";
  g.cCommGeneral.iTimeOutInSeconds = 20;
  sendThroughSession(
      state, g, kFormInterpreted, [&] { return pty.master; }, command().wire.size());
}

void BM_UnchangedOverPty(benchmark::State &state) {
  Pty pty;
  vastrel::CGen g;
  g.CommunicationUsed = links::kLinkSerial;
  g.NumPort = "9";
  g.cCommGeneral.iTimeOutInSeconds = 20;
  sendThroughSession(
      state, g, kFormUnchanged, [&] { return pty.master; }, command().file.size());
}

// The interpreter alone: a link that takes every write at once.
void BM_TTFormInterpreterOnly(benchmark::State &state) {
  class NullLink final : public FileLink {
   public:
    bool open() override { return true; }
    bool sendString(const QString &text) override {
      bytes += text.size();
      return true;
    }
    bool sendFile(const QString &, const Progress &) override { return true; }
    void close() override {}
    qsizetype bytes = 0;
  } link;
  NoLibrary library;
  for (auto _ : state) {
    SendEnvironment env;
    env.link = &link;
    env.library = &library;
    env.codes.before1 = QStringLiteral("<ESC>");
    env.codes.after1 = QStringLiteral("<CR><LF>");
    env.programFolder = folder().path();
    QByteArray box;
    SendAFileTo(folder().path(), "job.cmd", kFormInterpreted, box, env);
  }
  report(state, command().wire.size());
}

void BM_PlainWritePty(benchmark::State &state) {
  const QByteArray &bytes = command().wire;
  Pty pty;
  for (auto _ : state) {
    Drain drain(pty.master, bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
      const ssize_t n = ::write(pty.slave, bytes.constData() + at, size_t(bytes.size() - at));
      if (n <= 0) break;
      at += n;
    }
  }
  report(state, bytes.size());
}

// One send per run, five runs each: the median is the figure to compare.
#define ZIVA_SEND_BENCHMARK(name)     \
  BENCHMARK(name)                     \
      ->Iterations(1)                 \
      ->Repetitions(5)                \
      ->DisplayAggregatesOnly(true)   \
      ->Unit(benchmark::kMillisecond) \
      ->UseRealTime()
ZIVA_SEND_BENCHMARK(BM_PlainWriteTcp)->Arg(0)->Arg(1060);
ZIVA_SEND_BENCHMARK(BM_TTFormOverTcp);
ZIVA_SEND_BENCHMARK(BM_UnchangedOverTcp);
ZIVA_SEND_BENCHMARK(BM_TTFormInterpreterOnly);
ZIVA_SEND_BENCHMARK(BM_PlainWritePty);
ZIVA_SEND_BENCHMARK(BM_TTFormOverPty);
ZIVA_SEND_BENCHMARK(BM_UnchangedOverPty);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  links::setMessageSink([](const QString &a, const QString &b) {
    std::fprintf(stderr, "%s %s\n", a.toLocal8Bit().constData(), b.toLocal8Bit().constData());
  });
  // The data and the command file are made before anything is timed.
  command();
  folder();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
