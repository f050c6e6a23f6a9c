// Shared pieces of the terminal benchmarks: the process's CPU time and a raw
// pseudo-terminal the serial link opens as COM9.
#pragma once

#include "platform/profile.h"
#include "platform/serial.h"

#include <QTemporaryDir>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <ctime>
#include <string>

namespace benchsupport {

inline double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The benchmark reads and writes `master`; the link opens `path` as COM9,
// mapped in `dir`/Vastrel.ini.
struct Pty {
  QTemporaryDir dir;
  int master = -1, slave = -1;
  std::string path;

  Pty() {
    char name[256];
    termios raw{};
    cfmakeraw(&raw);
    openpty(&master, &slave, name, &raw, nullptr);
    path = name;
    const std::string ini = dir.path().toStdString() + "/Vastrel.ini";
    platform::writeProfileString(ini, "SerialPorts", "COM9", path);
    platform::setSerialPortsFile(ini);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  Pty(const Pty &) = delete;
  Pty &operator=(const Pty &) = delete;
};

}  // namespace benchsupport
