// printer-sim: the library's emulated printer on a TCP port (and a pty).
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "protocol/constants.h"
#include "protocol/release.h"
#include "simulator.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(ziva::protocol::versionText("printer-sim", ziva::protocol::kVersionString).c_str(), stdout);
      return 0;
    }
  printersim::Options options;
  bool help = false;
  std::string error;
  if (!printersim::parseOptions(argc, argv, options, help, error)) {
    std::fprintf(stderr, "printer-sim: %s\n%s", error.c_str(), printersim::usage());
    return 2;
  }
  if (help) {
    std::fputs(printersim::usage(), stdout);
    return 0;
  }

  // The stop signals are held back except while the loop sleeps, so one that
  // arrives between two checks is not lost.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigdelset(&waitMask, s);
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  printersim::Simulator simulator(options, stdout);
  if (!simulator.start(error)) {
    std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
    return 1;
  }
  simulator.run(stopRequested, waitMask);
  return 0;
}
