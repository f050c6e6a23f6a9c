/*
 * Serves one or more emulated printers over TCP and an optional pty. The Simulator makes one Unit
 * per printer number, or one Unit numbered 0 when no list is given. start opens the label folder,
 * the listening socket and the pty, and run then waits in ppoll. Bytes read from a peer go through
 * route, which holds each line's head until its address can be read, chooses target units and
 * passes the line to them. Printers report back through callbacks into onCommand and replyFrom,
 * which let only the replier unit answer, and the answer goes into the out buffer of feeding_, the
 * peer being read; flush sends it.
 */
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
#include <set>

namespace printersim {

namespace {

// Replies a peer has not taken yet are kept up to this size; beyond it they
// are dropped rather than let a stalled peer grow the simulator's memory.
constexpr std::size_t kMaxPendingOutput = 1 << 20;
// Each ready event is served by one read of at most this many bytes.
constexpr std::size_t kReadPiece = 4096;

struct Token {
  unsigned char byte;
  const char *text;
};
// The terminal's own tokens, so a logged line reads as it was typed.
constexpr Token kTokens[] = {{27, "<ESC>"}, {13, "<CR>"}, {10, "<LF>"}, {12, "<FF>"}};

// Keeps the existing file flags and adds O_NONBLOCK; false if either fcntl call fails.
bool setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Accepts only decimal digits, with no sign and at most 9 of them, so v stays below 10^9 and
// cannot overflow a long. "007" gives 7.
bool parseNumber(std::string_view text, long low, long high, long &value) {
  if (text.empty() || text.size() > 9) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// Rejects empty text, trailing characters and values outside 0..65535. Because strtol skips
// leading spaces and takes a '+', " 80" and "+80" are both accepted.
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
  return "usage: printer-sim [--address ADDR] [--port N] [--pty] [--no-ok] [--labels DIR]\n"
         "                   [--labels-keep N] [--printers LIST]\n"
         "  Serves an emulated printer: every byte received goes to its command\n"
         "  interpreter, its replies go back to the sender.\n"
         "  --address ADDR  listen on this IPv4 address (default 127.0.0.1)\n"
         "  --port N        listen on this TCP port (default 2101; 0 takes a free one)\n"
         "  --pty           also serve on a pseudo-terminal and print its path\n"
         "  --ok, --no-ok   send \"OK\" and LF after each command line (default: on,\n"
         "                  so a terminal waiting for \"OK\" ends its wait at once)\n"
         "  --labels DIR    keep every printed label (\"GP\") in DIR: NNNNNN-<format>.png\n"
         "                  and one JSON line per label in DIR/labels.jsonl\n"
         "  --labels-keep N keep the newest N pictures in DIR (default 1000)\n"
         "  --printers LIST numbered printers on the line, e.g. 1,3,7-9 (1..99): each\n"
         "                  has its own store, variables, clock and errors; \"NN,\" reaches\n"
         "                  printer NN only, an unaddressed command all of them, and\n"
         "                  the lowest number answers it (default: one printer that\n"
         "                  answers every address)\n"
         "  --version       print the release and exit\n"
         "  One TCP client at a time; Ctrl-C stops.\n";
}

// Options take effect in order, so a later --ok or --port overrides an earlier one. --help does
// not stop parsing, so an unknown option after it still fails. The value lambda consumes the next
// argument by advancing i.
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
      // The address is checked here, so start can pass it to inet_pton without checking again.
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
    } else if (arg == "--labels") {
      if (!value(v)) return false;
      if (!*v) {
        error = "--labels needs a folder";
        return false;
      }
      options.labels = v;
    } else if (arg == "--labels-keep") {
      if (!value(v)) return false;
      if (!parseNumber(v, 1, 99999999, options.labelsKeep)) {
        error = std::string("not a number of pictures (1..99999999): ") + v;
        return false;
      }
    } else if (arg == "--printers") {
      if (!value(v)) return false;
      if (!parsePrinterList(v, options.printers, error)) return false;
    } else {
      error = "unknown option: " + std::string(arg);
      return false;
    }
  }
  return true;
}

// Items are separated by commas, and each is N or N-M within 1..99 with N ≤ M. The set sorts the
// numbers and removes duplicates: "7-9,3,3" gives 3,7,8,9. An empty item, as in "1,,2" or "1,", or
// a range like "9-7" rejects the whole list.
bool parsePrinterList(std::string_view text, std::vector<int> &printers, std::string &error) {
  std::set<int> numbers;
  const std::string whole(text);
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    long first = 0, last = 0;
    const bool ok = dash == std::string_view::npos
                        ? parseNumber(item, 1, 99, first) && parseNumber(item, 1, 99, last)
                        : parseNumber(item.substr(0, dash), 1, 99, first) &&
                              parseNumber(item.substr(dash + 1), 1, 99, last) && first <= last;
    if (!ok) {
      error = "not a list of printer numbers 1..99 such as 1,3,7-9: " + whole;
      return false;
    }
    for (long n = first; n <= last; ++n) numbers.insert(static_cast<int>(n));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  printers.assign(numbers.begin(), numbers.end());
  return true;
}

// Makes bytes readable for the log. For example, ESC "01,GP" CR becomes "<ESC>01,GP<CR>", a zero
// byte becomes "<x00>", and 0xE9 becomes "<xE9>".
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

// The store is formatted and mounted before the printer is reset. Fields are collected only when
// the unit has a renderer, that is, only with --labels.
Simulator::Unit::Unit(Simulator &owner, int n) : simulator(owner), number(n), printer(*this, files, *this) {
  files.formatAndMount();
  printer.reset();
  printer.setCommandObserver(
      [this](std::string_view line, int error) { simulator.onCommand(*this, line, error); });
  printer.setFieldListener([this](const ziva::preview::FieldEvent &field, int error) {
    if (renderer) fields.push_back({field.kind, field.rect, field.data, error});
  });
  // The printer's clock starts at the host's local time and runs with it.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_sec can be 60 during a leap second, and the printer clock is never given more than 59.
  printer.clock().setDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min, std::min(local.tm_sec, 59));
}

// Paints with the renderer's painter when labels are kept; otherwise the field goes to the unit's
// own nothing painter.
int Simulator::Unit::paint(ziva::preview::FieldEvent &field) {
  return renderer ? renderer->painter().paint(field) : nothing.paint(field);
}

void Simulator::Unit::forgetFont(const std::string &font) {
  if (renderer) renderer->painter().forgetFont(font);
}

// With no printer list there is one unit numbered 0, which takes every byte. Either way the first
// unit answers until routing picks another.
Simulator::Simulator(const Options &options, std::FILE *log) : options_(options), log_(log) {
  if (options_.printers.empty()) {
    units_.push_back(std::make_unique<Unit>(*this, 0));
  } else {
    for (int n : options_.printers) units_.push_back(std::make_unique<Unit>(*this, n));
  }
  replier_ = units_.front().get();
  clockBase_ = std::chrono::steady_clock::now();
  client_.socket = true;
  client_.name = "tcp";
  pty_.name = "pty";
  sigemptyset(&stopSignals_);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals_, s);
}

Simulator::~Simulator() {
  for (int fd : {client_.fd, pty_.fd, ptySlave_, listenFd_})
    if (fd >= 0) ::close(fd);
}

bool Simulator::start(std::string &error) {
  if (!options_.labels.empty()) {
    // The label folder and a renderer for each unit are set up before the socket, so a missing
    // painter module stops the program before it starts listening.
    labels_ = std::make_unique<LabelFolder>(options_.labels, options_.labelsKeep);
    if (!labels_->open(error)) return false;
    for (auto &unit : units_) {
      unit->renderer = labels_->newRenderer();
      if (!unit->renderer) {
        error = "no memory for the label canvas";
        return false;
      }
      unit->printer.setPrintRequest([this, u = unit.get()] { printLabels(*u); });
    }
  }
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int yes = 1;
  // SO_REUSEADDR lets a quick restart bind a port whose earlier connections are still in
  // TIME_WAIT.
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
  // Reads the bound port back, so with --port 0 the log shows the port the kernel chose.
  getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
  logLine("printer-sim: listening on " + options_.address + ":" + std::to_string(ntohs(addr.sin_port)));

  if (options_.pty) {
    char path[128] = {};
    termios raw{};
    cfmakeraw(&raw);
    // Raw mode passes bytes through unchanged, with no echo or line editing. The slave descriptor
    // stays open until the destructor runs.
    if (openpty(&pty_.fd, &ptySlave_, path, &raw, nullptr) != 0 || !setNonBlocking(pty_.fd)) {
      error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    fcntl(pty_.fd, F_SETFD, FD_CLOEXEC);
    fcntl(ptySlave_, F_SETFD, FD_CLOEXEC);
    logLine(std::string("printer-sim: pty ") + path);
  }
  if (!options_.printers.empty()) {
    std::string list;
    for (const auto &unit : units_) list += (list.empty() ? "" : ",") + std::to_string(unit->number);
    logLine("printer-sim: printers " + list + " on the line; unaddressed commands reach all, printer " +
            std::to_string(units_.front()->number) + " answers them");
  }
  logLine(labels_ ? "printer-sim: labels go to " + labels_->folder() + " (newest " +
                        std::to_string(options_.labelsKeep) + " pictures kept, data in labels.jsonl)"
                  : std::string("printer-sim: labels are not kept (--labels DIR keeps them)"));
  return true;
}

// Turns a pending, blocked stop signal into the stop flag, so callers can check it at any point.
bool Simulator::stopPending() {
  // While peers keep the loop busy it never sleeps, so a stop signal would
  // stay pending, held back: look for it.
  sigset_t pending;
  if (sigpending(&pending) == 0)
    for (int s : {SIGINT, SIGTERM, SIGHUP})
      if (sigismember(&pending, s)) *stop_ = 1;
  return *stop_ != 0;
}

// stop_ is kept so that stopPending can also be reached from the print callback. ppoll installs
// waitMask only while it waits, so a stop signal is delivered there, its handler sets the flag,
// ppoll returns with EINTR, and the loop condition ends the run.
void Simulator::run(volatile std::sig_atomic_t &stop, const sigset_t &waitMask) {
  stop_ = &stop;
  while (!stopPending()) {
    pollfd fds[3];
    nfds_t n = 0;
    Peer *peers[3] = {};
    // The next client waits in the backlog until the present one has gone.
    if (client_.fd < 0) fds[n++] = {listenFd_, POLLIN, 0};
    for (Peer *p : {&client_, &pty_}) {
      if (p->fd < 0) continue;
      peers[n] = p;
      // POLLOUT is requested only while output is waiting, so the loop does not wake for a socket
      // that is merely writable.
      fds[n++] = {p->fd, static_cast<short>(POLLIN | (p->out.empty() ? 0 : POLLOUT)), 0};
    }
    if (ppoll(fds, n, nullptr, &waitMask) < 0) {
      if (errno != EINTR) logLine(std::string("printer-sim: poll: ") + std::strerror(errno));
      continue;
    }
    // Remaining events are skipped once a stop has been seen in the middle of a pass.
    for (nfds_t i = 0; i < n && !*stop_; ++i) {
      if (!fds[i].revents) continue;
      if (!peers[i]) {
        acceptClient();
        continue;
      }
      Peer &p = *peers[i];
      // flush can disconnect the peer, so fd is checked again before reading.
      if (fds[i].revents & POLLOUT) flush(p);
      if (p.fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) readFrom(p);
    }
  }
  logLine("printer-sim: stopped after " + std::to_string(executed_) + " command lines");
}

void Simulator::acceptClient() {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  // accept4 makes the client socket non-blocking and close-on-exec in a single call.
  int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;  // gone again before we took it
  int yes = 1;
  // TCP_NODELAY sends short replies such as "OK\n" at once instead of holding them back.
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
    // Read returned 0 or failed: a socket peer is closed with the reason, while a pty is left
    // open.
    if (peer.socket) disconnect(peer, got == 0 ? "disconnected" : std::strerror(errno));
    return;  // a pty with no terminal on it just stays quiet
  }
  // Bytes from another peer than the last one do not continue its half command.
  if (lastFeeder_ && lastFeeder_ != &peer) dropPartialInput();
  lastFeeder_ = &peer;
  // The clocks advance before the bytes are routed, so commands in this piece see the current
  // time.
  tickClock();
  feeding_ = &peer;
  // feeding_ is set only during this call, so replies and log names are tied to this peer; a reply
  // produced at any other time finds no peer and is dropped.
  route(std::string_view(buf, static_cast<std::size_t>(got)));
  feeding_ = nullptr;
  if (peer.fd >= 0) flush(peer);
}

void Simulator::route(std::string_view bytes) {
  // One printer answering every address takes everything as it comes.
  if (options_.printers.empty()) {
    units_.front()->printer.sendAll(bytes);
    return;
  }
  while (!bytes.empty()) {
    // A payload, or the LF after a CR, belongs to the printers of the line before.
    std::size_t owed = 0;
    // Owed bytes are checked only between lines; the largest count owed by any target decides how
    // many bytes go on to the same targets.
    if (!inLine_)
      for (Unit *u : targets_) owed = std::max(owed, u->printer.owedBytes());
    if (owed > 0) {
      const std::size_t n = std::min(owed, bytes.size());
      sendTo(bytes.substr(0, n));
      bytes.remove_prefix(n);
      continue;
    }
    if (inLine_) {
      const std::size_t end = bytes.find_first_of("\r\n");
      // The slice includes its CR or LF: with "GP\rX", 3 bytes are sent and inLine_ ends; "X" then
      // starts a new line.
      const std::size_t n = end == std::string_view::npos ? bytes.size() : end + 1;
      sendTo(bytes.substr(0, n));
      bytes.remove_prefix(n);
      if (end != std::string_view::npos) inLine_ = false;
      continue;
    }
    // The start of a line: held until its address can be read.
    const char c = bytes.front();
    head_.push_back(c);
    bytes.remove_prefix(1);
    const bool ended = c == '\r' || c == '\n';
    const std::size_t esc = head_.find('\x1b');
    // The address is readable once ESC and three more bytes have arrived, as in ESC "07,".
    const bool addressKnown = esc != std::string::npos && head_.size() - esc >= 4;
    // A head with no ESC and no line end is still released at LineCutter::kLongestLine bytes, so
    // head_ cannot grow without limit.
    if (ended || addressKnown || head_.size() >= ziva::preview::LineCutter::kLongestLine) {
      chooseTargets(head_);
      std::string head;
      head.swap(head_);
      sendTo(head);
      // When the head already held the line's end, the next byte starts a new line.
      inLine_ = !ended;
    }
  }
}

void Simulator::chooseTargets(std::string_view head) {
  targets_.clear();
  const std::size_t esc = head.find('\x1b');
  // Only ESC, two digits and a comma count as an address. ESC "7A," or ESC "07X" is treated as
  // unaddressed and goes to every printer.
  if (esc != std::string_view::npos && head.size() - esc >= 4 &&
      std::isdigit(static_cast<unsigned char>(head[esc + 1])) &&
      std::isdigit(static_cast<unsigned char>(head[esc + 2])) && head[esc + 3] == ',') {
    const int number = (head[esc + 1] - '0') * 10 + (head[esc + 2] - '0');
    for (auto &unit : units_)
      if (unit->number == number) targets_.push_back(unit.get());
    // An address not on the line leaves both targets_ and replier_ empty, so the line reaches no
    // printer and gets no answer. For example, ESC "05," with printers 1,3 does this.
    replier_ = targets_.empty() ? nullptr : targets_.front();
    if (targets_.empty()) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "printer-sim: %s: no printer %02d on the line; its command goes unanswered",
                    feeding_ ? feeding_->name.c_str() : "?", number);
      logLine(text);
    }
    return;
  }
  // Unaddressed: every printer takes it, the lowest number answers.
  for (auto &unit : units_) targets_.push_back(unit.get());
  replier_ = targets_.front();
}

void Simulator::sendTo(std::string_view bytes) {
  for (Unit *u : targets_) u->printer.sendAll(bytes);
}

// Clears each printer's partial input and the routing state, and makes the first unit the replier
// again.
void Simulator::dropPartialInput() {
  for (auto &unit : units_) unit->printer.dropPartialInput();
  head_.clear();
  inLine_ = false;
  targets_.clear();
  replier_ = units_.front().get();
}

void Simulator::replyFrom(Unit &unit, std::string_view bytes) {
  Peer *peer = feeding_;
  // Only the replier's bytes go out, and only while a peer is being fed and is still open.
  if (&unit != replier_ || !peer || peer->fd < 0) return;
  // A reply that would push pending output past 1 MiB is dropped whole. The overflow is logged
  // once, and flush clears the flag when it makes progress, so a later overflow is logged again.
  if (peer->out.size() + bytes.size() > kMaxPendingOutput) {
    if (!peer->overflowReported) logLine("printer-sim: " + peer->name + " takes no replies; dropping them");
    peer->overflowReported = true;
    return;
  }
  peer->out.append(bytes);
}

void Simulator::onCommand(Unit &unit, std::string_view line, int error) {
  const bool answering = &unit == replier_;
  // The other printers of an unaddressed command are heard of only when they refuse it.
  if (!answering && !error) return;
  std::string text = feeding_ ? feeding_->name : std::string("?");
  if (unit.number) {
    char number[32];
    std::snprintf(number, sizeof number, " [%02d]", unit.number);
    text += number;
  }
  text += " " + shownBytes(line);
  if (error) text += "  -> error " + std::to_string(error);
  logLine(text);
  if (!answering) return;
  // executed_ counts only commands from the answering unit, so an unaddressed line handled by
  // three printers counts once.
  ++executed_;
  if (options_.acknowledge) replyFrom(unit, "OK\n");
}

void Simulator::printLabels(Unit &unit) {
  if (!unit.renderer) return;
  auto &printer = unit.printer;
  // The format name is read before printing, so every label of the run is filed under the same
  // name.
  const std::string format = printer.activeFormat();
  unit.renderer->clear();
  unit.fields.clear();
  int error = 0;
  printer.printLabels(
      [&](long label, int labelError) {
        PrintedLabel printed;
        const auto &clock = printer.clock();
        const auto date = clock.date();
        char time[32];
        std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month, date.day,
                      clock.hour(), clock.minute(), clock.second());
        printed.time = time;
        printed.peer = feeding_ ? feeding_->name : std::string();
        printed.network = unit.number;
        printed.format = format;
        printed.label = label;
        // The fields the listener collected for this label move into its record; clearing the
        // renderer and the fields afterwards gives the next label an empty canvas.
        printed.fields = std::move(unit.fields);
        printed.error = labelError;
        printed.errors = printer.errors();
        const std::string problem = labels_->keep(*unit.renderer, printed);
        if (!problem.empty()) {
          std::string errors;
          for (int e : printed.errors) errors += (errors.empty() ? "" : ", ") + std::to_string(e);
          logLine("printer-sim: label " + std::to_string(label) + " of format \"" + format +
                  "\" not rendered: " + problem +
                  "; the printer's errors: " + (errors.empty() ? "none" : errors));
        }
        unit.renderer->clear();
        unit.fields.clear();
        // A long run gives way to a stop signal.
        return !stopPending();
      },
      error);
  // A missing format is reported two ways: with no format selected, or with a name that is not in
  // the store.
  if (error == ziva::preview::kErrFormatMissing && format.empty())
    logLine("printer-sim: \"GP\" with no format selected (\"S\"): nothing printed");
  else if (error == ziva::preview::kErrFormatMissing)
    logLine("printer-sim: \"GP\": no format \"" + format + "\" in the store: nothing printed");
}

void Simulator::flush(Peer &peer) {
  while (!peer.out.empty()) {
    // MSG_NOSIGNAL keeps a closed socket from raising SIGPIPE during this send; the pty is written
    // with write.
    ssize_t n = peer.socket ? ::send(peer.fd, peer.out.data(), peer.out.size(), MSG_NOSIGNAL)
                            : ::write(peer.fd, peer.out.data(), peer.out.size());
    if (n > 0) {
      peer.out.erase(0, static_cast<std::size_t>(n));
      // Any progress clears the overflow flag, so a later overflow is logged again.
      peer.overflowReported = false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // A write that returns 0 or fails on a socket disconnects the client; on the pty it discards
    // the waiting output.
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
    dropPartialInput();
    lastFeeder_ = nullptr;
  }
}

// The clocks advance only by whole seconds, and the base moves by the same amount so the fraction
// carries over. For example, after 2.7 s each clock gains 2 s, and the remaining 0.7 s counts
// toward the next tick.
void Simulator::tickClock() {
  using namespace std::chrono;
  auto now = steady_clock::now();
  auto whole = duration_cast<seconds>(now - clockBase_);
  if (whole.count() <= 0) return;
  clockBase_ += whole;
  for (auto &unit : units_) {
    auto &clock = unit->printer.clock();
    clock.set(clock.day(), static_cast<int64_t>(clock.seconds()) + whole.count());
  }
}

// Each line is flushed at once, so the log appears immediately even when stdout is a pipe.
void Simulator::logLine(const std::string &text) {
  std::fprintf(log_, "%s\n", text.c_str());
  std::fflush(log_);
}

}  // namespace printersim
