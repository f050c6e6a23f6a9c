/*
 * Implements the printer end of a raw pseudo-terminal and the serial-port map used by the link
 * tests. PtyPrinter's reader thread polls the master, appends what arrives to inbox under the
 * mutex and signals changed. run's writer thread waits on changed until inbox reaches each step's
 * byte count before writing. The reader, the writer and write all take the master descriptor under
 * the mutex, and hangUp joins both threads before closing it. PortMap gives each instance a new
 * numbered file in one temporary folder and installs it as the serial ports file until destroyed.
 */
#include "link_test_support.h"

#include "platform/profile.h"
#include "platform/serial.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace linktest {

PtyPrinter::PtyPrinter() {
  char name[256] = {};
  struct termios raw {};
  ::cfmakeraw(&raw);
  // The pair is opened in raw mode so bytes pass with no echo or line editing.
  if (::openpty(&master, &slaveKeep, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
  slavePath = name;
  // The slave stays open here too so the printer end never sees a hang-up
  // between the link's opens.
  reader = std::thread([this] { readerLoop(); });
}

PtyPrinter::~PtyPrinter() {
  stopping = true;
  changed.notify_all();
  if (writer.joinable()) writer.join();
  if (reader.joinable()) reader.join();
  if (master >= 0) ::close(master);
  if (slaveKeep >= 0) ::close(slaveKeep);
}

void PtyPrinter::readerLoop() {
  char buf[4096];
  while (!stopping) {
    int fd;
    {
      std::lock_guard lock(mutex);
      fd = master;
    }
    if (fd < 0) return;
    struct pollfd p {
      fd, POLLIN, 0
    };
    // The 20 ms timeout makes the loop re-check stopping at least that often.
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      std::lock_guard lock(mutex);
      inbox.append(buf, static_cast<std::size_t>(n));
      changed.notify_all();
    } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
      return;
    } else {
      // A zero read, EAGAIN, EINTR or EIO waits 5 ms and polls again rather than ending the
      // reader. This avoids a busy spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

void PtyPrinter::run(std::vector<Step> script) {
  // Joining the previous script's writer first keeps only one writer at a time. It blocks until
  // that script ends or stopping is set.
  if (writer.joinable()) writer.join();
  writer = std::thread([this, script = std::move(script)] {
    for (const Step &step : script) {
      {
        std::unique_lock lock(mutex);
        // Each step waits at most 30 s; after that it writes even if its byte count never arrived.
        changed.wait_for(lock, std::chrono::seconds(30),
                         [&] { return stopping || inbox.size() >= step.after; });
      }
      if (stopping) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
      write(step.send);
    }
  });
}

void PtyPrinter::write(const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    int fd;
    {
      std::lock_guard lock(mutex);
      fd = master;
    }
    if (fd < 0) return;
    // A partial write resumes from done, and EAGAIN or EINTR retries after 1 ms.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (errno == EAGAIN || errno == EINTR)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
      return;
  }
}

std::string PtyPrinter::received() {
  std::lock_guard lock(mutex);
  return inbox;
}

// The result is false if maxMs passes before count bytes have arrived.
bool PtyPrinter::waitReceived(std::size_t count, int maxMs) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(maxMs), [&] { return inbox.size() >= count; });
}

void PtyPrinter::hangUp() {
  // Stop both threads before the descriptors go, so no number is reused under them.
  stopping = true;
  changed.notify_all();
  if (writer.joinable()) writer.join();
  if (reader.joinable()) reader.join();
  std::lock_guard lock(mutex);
  if (slaveKeep >= 0) {
    ::close(slaveKeep);
    slaveKeep = -1;
  }
  if (master >= 0) {
    ::close(master);
    master = -1;
  }
}

PortMap::PortMap() {
  // One folder serves the whole process, and the counter gives each PortMap its own file name.
  static QTemporaryDir dir;
  static int counter = 0;
  path = (dir.path() + QStringLiteral("/Vastrel%1.ini").arg(++counter)).toStdString();
  platform::setSerialPortsFile(path);
}

PortMap::~PortMap() {
  // The ports file is uninstalled before the file is removed.
  platform::setSerialPortsFile({});
  ::unlink(path.c_str());
}

void PortMap::map(int port, const std::string &device) {
  platform::writeProfileString(path, "SerialPorts", "COM" + std::to_string(port), device);
}

}  // namespace linktest
