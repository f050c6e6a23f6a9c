// The emulated printer of the library served to one peer at a time on a TCP
// port, and on a pseudo-terminal when asked, so that the terminal can be
// tried without a printer.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "preview/interpreter/field_events.h"
#include "preview/interpreter/printer.h"
#include "preview/interpreter/printer_files.h"
#include "labels.h"

namespace printersim {

struct Options {
  std::string address = "127.0.0.1";
  int port = 2101;  // 0: any free port (the one taken is printed)
  bool pty = false;
  // "OK" and LF after each executed command line: a terminal waiting for
  // "OK" then ends its wait at once instead of at its time-out.
  bool acknowledge = true;
  // Where the printed labels go; empty: nowhere (and no painter is loaded).
  std::string labels;
  long labelsKeep = 1000;
  // The numbered printers on the line, rising; empty: one printer that
  // answers every address.
  std::vector<int> printers;
};

// "1,3,7-9": numbers 1..99, single or as ranges; rising and without repeats
// in `printers`. False with a message in `error`.
bool parsePrinterList(std::string_view text, std::vector<int> &printers, std::string &error);

// Parses the command line; false with a message in `error` for a bad one,
// and `help` set for --help.
bool parseOptions(int argc, char **argv, Options &options, bool &help, std::string &error);
const char *usage();

// A command line as the log shows it: control bytes as tokens such as <ESC>.
std::string shownBytes(std::string_view bytes);

class Simulator {
 public:
  Simulator(const Options &options, std::FILE *log);
  ~Simulator();
  Simulator(const Simulator &) = delete;
  Simulator &operator=(const Simulator &) = delete;

  // Opens the listening socket (and the pseudo-terminal, and the label
  // folder). False with a message in `error` when that fails.
  bool start(std::string &error);
  // Serves until `stop` becomes non-zero; `stop` is set by a signal that the
  // loop lets through only while it sleeps, and found pending in between.
  void run(volatile std::sig_atomic_t &stop, const sigset_t &waitMask);

  // Command lines the printers executed so far.
  unsigned long executed() const { return executed_; }

 private:
  struct Peer {
    int fd = -1;
    bool socket = false;
    std::string name;
    std::string out;  // replies not yet taken by the peer
    bool overflowReported = false;
  };

  // One printer on the line, with its own store, variables, clock and errors.
  struct Unit : ziva::preview::ReplySink, ziva::preview::FieldPainter {
    Unit(Simulator &simulator, int number);
    void reply(std::string_view bytes) override { simulator.replyFrom(*this, bytes); }
    int paint(ziva::preview::FieldEvent &field) override;
    void forgetFont(const std::string &font) override;

    Simulator &simulator;
    int number;  // 0: the one printer, answering every address
    ziva::preview::NullPainter nothing;
    std::unique_ptr<LabelRenderer> renderer;  // while labels are kept
    std::vector<LabelField> fields;           // of the label being printed
    ziva::preview::StoreFiles files;
    ziva::preview::EmulatedPrinter printer;
  };

  void replyFrom(Unit &unit, std::string_view bytes);
  void onCommand(Unit &unit, std::string_view line, int error);
  void printLabels(Unit &unit);
  // The bytes from a peer to the printers they are addressed to.
  void route(std::string_view bytes);
  void sendTo(std::string_view bytes);
  void chooseTargets(std::string_view head);
  void dropPartialInput();
  bool stopPending();
  void acceptClient();
  void readFrom(Peer &peer);
  void flush(Peer &peer);
  void disconnect(Peer &peer, const char *why);
  void tickClock();
  void logLine(const std::string &text);

  Options options_;
  std::FILE *log_;
  std::vector<std::unique_ptr<Unit>> units_;  // rising numbers
  std::unique_ptr<LabelFolder> labels_;

  // Routing on a line of numbered printers: the printers the line being
  // read goes to (with its payload), the one that answers it, and the start
  // of a line whose address is not read yet.
  std::vector<Unit *> targets_;
  Unit *replier_ = nullptr;
  std::string head_;
  bool inLine_ = false;

  int listenFd_ = -1;
  Peer client_;
  Peer pty_;
  int ptySlave_ = -1;  // kept open so the pty lives while no terminal has it
  Peer *feeding_ = nullptr;
  Peer *lastFeeder_ = nullptr;
  std::chrono::steady_clock::time_point clockBase_;
  volatile std::sig_atomic_t *stop_ = nullptr;
  sigset_t stopSignals_{};
  unsigned long executed_ = 0;
};

}  // namespace printersim
