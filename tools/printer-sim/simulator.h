// The emulated printer of the library served to one peer at a time on a TCP
// port, and on a pseudo-terminal when asked, so that the terminal can be
// tried without a printer.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "preview/interpreter/field_events.h"
#include "preview/interpreter/printer.h"
#include "preview/interpreter/printer_files.h"

namespace printersim {

struct Options {
  std::string address = "127.0.0.1";
  int port = 2101;  // 0: any free port (the one taken is printed)
  bool pty = false;
  // "OK" and LF after each executed command line: a terminal waiting for
  // "OK" then ends its wait at once instead of at its time-out.
  bool acknowledge = true;
};

// Parses the command line; false with a message in `error` for a bad one,
// and `help` set for --help.
bool parseOptions(int argc, char **argv, Options &options, bool &help, std::string &error);
const char *usage();

// A command line as the log shows it: control bytes as tokens such as <ESC>.
std::string shownBytes(std::string_view bytes);

class Simulator : private ziva::preview::ReplySink {
 public:
  Simulator(const Options &options, std::FILE *log);
  ~Simulator() override;
  Simulator(const Simulator &) = delete;
  Simulator &operator=(const Simulator &) = delete;

  // Opens the listening socket (and the pseudo-terminal). False with a
  // message in `error` when that fails.
  bool start(std::string &error);
  // Serves until `stop` becomes non-zero; `stop` is set by a signal that the
  // loop lets through only while it sleeps.
  void run(volatile std::sig_atomic_t &stop, const sigset_t &waitMask);

 private:
  struct Peer {
    int fd = -1;
    bool socket = false;
    std::string name;
    std::string out;  // replies not yet taken by the peer
    bool overflowReported = false;
  };

  void reply(std::string_view bytes) override;
  void onCommand(std::string_view line, int error);
  void acceptClient();
  void readFrom(Peer &peer);
  void flush(Peer &peer);
  void disconnect(Peer &peer, const char *why);
  void tickClock();
  void logLine(const std::string &text);

  Options options_;
  std::FILE *log_;
  // Nothing is printed here: fields are painted nowhere.
  ziva::preview::NullPainter painter_;
  ziva::preview::StoreFiles files_;
  ziva::preview::EmulatedPrinter printer_;

  int listenFd_ = -1;
  Peer client_;
  Peer pty_;
  int ptySlave_ = -1;  // kept open so the pty lives while no terminal has it
  Peer *feeding_ = nullptr;
  Peer *lastFeeder_ = nullptr;
  std::chrono::steady_clock::time_point clockBase_;
};

}  // namespace printersim
