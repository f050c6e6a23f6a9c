#include "simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace printersim {

namespace {

// Replies a peer has not taken yet are kept up to this size; beyond it they
// are dropped rather than let a stalled peer grow the simulator's memory.
constexpr std::size_t kMaxPendingOutput = 1 << 20;
constexpr std::size_t kReadPiece = 4096;

struct Token {
  unsigned char byte;
  const char *text;
};
// The terminal's own tokens, so a logged line reads as it was typed.
constexpr Token kTokens[] = {{27, "<ESC>"}, {13, "<CR>"}, {10, "<LF>"}, {12, "<FF>"}};

bool setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool parsePort(const char *text, int &port) {
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < 0 || v > 65535) return false;
  port = static_cast<int>(v);
  return true;
}

}  // namespace

const char *usage() {
  return "usage: printer-sim [--address ADDR] [--port N] [--pty] [--no-ok]\n"
         "  Serves an emulated printer: every byte received goes to its command\n"
         "  interpreter, its replies go back to the sender.\n"
         "  --address ADDR  listen on this IPv4 address (default 127.0.0.1)\n"
         "  --port N        listen on this TCP port (default 2101; 0 takes a free one)\n"
         "  --pty           also serve on a pseudo-terminal and print its path\n"
         "  --ok, --no-ok   send \"OK\" and LF after each command line (default: on,\n"
         "                  so a terminal waiting for \"OK\" ends its wait at once)\n"
         "  --version       print the release and exit\n"
         "  One TCP client at a time; Ctrl-C stops.\n";
}

bool parseOptions(int argc, char **argv, Options &options, bool &help, std::string &error) {
  help = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](const char *&out) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    const char *v = nullptr;
    if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--pty") {
      options.pty = true;
    } else if (arg == "--ok") {
      options.acknowledge = true;
    } else if (arg == "--no-ok") {
      options.acknowledge = false;
    } else if (arg == "--address") {
      if (!value(v)) return false;
      in_addr a{};
      if (inet_pton(AF_INET, v, &a) != 1) {
        error = std::string("not an IPv4 address: ") + v;
        return false;
      }
      options.address = v;
    } else if (arg == "--port") {
      if (!value(v)) return false;
      if (!parsePort(v, options.port)) {
        error = std::string("not a port number (0..65535): ") + v;
        return false;
      }
    } else {
      error = "unknown option: " + std::string(arg);
      return false;
    }
  }
  return true;
}

std::string shownBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const char *token = nullptr;
    for (const Token &t : kTokens)
      if (t.byte == b) token = t.text;
    if (token) {
      out += token;
    } else if (b < 32 || b >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<x%02X>", b);
      out += buf;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

Simulator::Simulator(const Options &options, std::FILE *log)
    : options_(options), log_(log), printer_(painter_, files_, *this) {
  files_.formatAndMount();
  printer_.reset();
  printer_.setCommandObserver([this](std::string_view line, int error) { onCommand(line, error); });
  // The printer's clock starts at the host's local time and runs with it.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  printer_.clock().setDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, std::min(local.tm_sec, 59));
  clockBase_ = std::chrono::steady_clock::now();
  client_.socket = true;
  client_.name = "tcp";
  pty_.name = "pty";
}

Simulator::~Simulator() {
  for (int fd : {client_.fd, pty_.fd, ptySlave_, listenFd_})
    if (fd >= 0) ::close(fd);
}

bool Simulator::start(std::string &error) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int yes = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(options_.port));
  inet_pton(AF_INET, options_.address.c_str(), &addr.sin_addr);
  if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 4) != 0 || !setNonBlocking(listenFd_)) {
    error = "cannot listen on " + options_.address + ":" + std::to_string(options_.port) + ": " +
            std::strerror(errno);
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
  logLine("printer-sim: listening on " + options_.address + ":" + std::to_string(ntohs(addr.sin_port)));

  if (options_.pty) {
    char path[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&pty_.fd, &ptySlave_, path, &raw, nullptr) != 0 || !setNonBlocking(pty_.fd)) {
      error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    fcntl(pty_.fd, F_SETFD, FD_CLOEXEC);
    fcntl(ptySlave_, F_SETFD, FD_CLOEXEC);
    logLine(std::string("printer-sim: pty ") + path);
  }
  return true;
}

void Simulator::run(volatile std::sig_atomic_t &stop, const sigset_t &waitMask) {
  while (!stop) {
    pollfd fds[3];
    nfds_t n = 0;
    Peer *peers[3] = {};
    // The next client waits in the backlog until the present one has gone.
    if (client_.fd < 0) fds[n++] = {listenFd_, POLLIN, 0};
    for (Peer *p : {&client_, &pty_}) {
      if (p->fd < 0) continue;
      peers[n] = p;
      fds[n++] = {p->fd, static_cast<short>(POLLIN | (p->out.empty() ? 0 : POLLOUT)), 0};
    }
    if (ppoll(fds, n, nullptr, &waitMask) < 0) {
      if (errno != EINTR) logLine(std::string("printer-sim: poll: ") + std::strerror(errno));
      continue;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (!peers[i]) {
        acceptClient();
        continue;
      }
      Peer &p = *peers[i];
      if (fds[i].revents & POLLOUT) flush(p);
      if (p.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) readFrom(p);
    }
  }
  logLine("printer-sim: stopped");
}

void Simulator::acceptClient() {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;  // gone again before we took it
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  char host[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
  client_.fd = fd;
  client_.out.clear();
  client_.overflowReported = false;
  client_.name = std::string("tcp ") + host + ":" + std::to_string(ntohs(peer.sin_port));
  logLine("printer-sim: " + client_.name + " connected");
}

void Simulator::readFrom(Peer &peer) {
  char buf[kReadPiece];
  ssize_t got = ::read(peer.fd, buf, sizeof buf);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (got <= 0) {
    if (peer.socket) disconnect(peer, got == 0 ? "disconnected" : std::strerror(errno));
    return;  // a pty with no terminal on it just stays quiet
  }
  // Bytes from another peer than the last one do not continue its half command.
  if (lastFeeder_ && lastFeeder_ != &peer) printer_.dropPartialInput();
  lastFeeder_ = &peer;
  tickClock();
  feeding_ = &peer;
  printer_.sendAll(std::string_view(buf, static_cast<std::size_t>(got)));
  feeding_ = nullptr;
  if (peer.fd >= 0) flush(peer);
}

void Simulator::reply(std::string_view bytes) {
  Peer *peer = feeding_;
  if (!peer || peer->fd < 0) return;
  if (peer->out.size() + bytes.size() > kMaxPendingOutput) {
    if (!peer->overflowReported) logLine("printer-sim: " + peer->name + " takes no replies; dropping them");
    peer->overflowReported = true;
    return;
  }
  peer->out.append(bytes);
}

void Simulator::onCommand(std::string_view line, int error) {
  std::string text = (feeding_ ? feeding_->name : std::string("?")) + " " + shownBytes(line);
  if (error) text += "  -> error " + std::to_string(error);
  logLine(text);
  if (options_.acknowledge) reply("OK\n");
}

void Simulator::flush(Peer &peer) {
  while (!peer.out.empty()) {
    ssize_t n = peer.socket ? ::send(peer.fd, peer.out.data(), peer.out.size(), MSG_NOSIGNAL)
                            : ::write(peer.fd, peer.out.data(), peer.out.size());
    if (n > 0) {
      peer.out.erase(0, static_cast<std::size_t>(n));
      peer.overflowReported = false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (peer.socket)
      disconnect(peer, n < 0 ? std::strerror(errno) : "closed");
    else
      peer.out.clear();
    return;
  }
}

void Simulator::disconnect(Peer &peer, const char *why) {
  logLine("printer-sim: " + peer.name + " " + why);
  ::close(peer.fd);
  peer.fd = -1;
  peer.out.clear();
  // Half a command from a peer that has gone must not prefix the next one's.
  if (lastFeeder_ == &peer) {
    printer_.dropPartialInput();
    lastFeeder_ = nullptr;
  }
}

void Simulator::tickClock() {
  using namespace std::chrono;
  auto now = steady_clock::now();
  auto whole = duration_cast<seconds>(now - clockBase_);
  if (whole.count() <= 0) return;
  clockBase_ += whole;
  auto &clock = printer_.clock();
  clock.set(clock.day(), static_cast<int64_t>(clock.seconds()) + whole.count());
}

void Simulator::logLine(const std::string &text) {
  std::fprintf(log_, "%s\n", text.c_str());
  std::fflush(log_);
}

}  // namespace printersim
