#include "platform/serial.h"

#include "platform/profile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

namespace platform {

namespace detail {
bool setLineSpeed(int fd, uint32_t baud);
uint32_t lineSpeed(int fd);
}  // namespace detail

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;
// The system's own error behind lastError, for its wording; 0 when the code
// was set without one.
thread_local int lastErrno = 0;

struct Port {
  int fd = -1;
  // What the DCB holds beyond termios (DSR flow, abort on error, the line
  // controls, the XON/XOFF limits): kept as last set.
  DCB shadow;
  COMMTIMEOUTS timeouts;
};

std::mutex portsMutex;
std::map<HANDLE, Port> ports;
HANDLE nextHandle = 0x100;

std::string &portsFileSlot() {
  static std::string file;
  return file;
}

BOOL fail(DWORD error) {
  lastError = error;
  lastErrno = 0;
  return 0;
}

DWORD errorFromErrno(int e);

// The Win32 code the callers work with, keeping the system's error for the
// message.
DWORD fromErrno(int e) {
  lastErrno = e;
  return errorFromErrno(e);
}

DWORD errorFromErrno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO:
    case ENXIO:
    case ENODEV: return ERROR_DEVICE_REMOVED;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL failErrno(int e) {
  lastError = fromErrno(e);
  return 0;
}

// Copies the port record of `h` (under the lock) so callers never hold it
// while they block on the device.
bool findPort(HANDLE h, Port &out) {
  std::lock_guard lock(portsMutex);
  auto it = ports.find(h);
  if (it == ports.end()) return false;
  out = it->second;
  return true;
}

struct StandardSpeed {
  uint32_t baud;
  speed_t code;
};
constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},         {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},         {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},       {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},   {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
};

const StandardSpeed *standardSpeed(uint32_t baud) {
  for (const StandardSpeed &s : kStandardSpeeds)
    if (s.baud == baud) return &s;
  return nullptr;
}

uint32_t baudOf(speed_t code) {
  for (const StandardSpeed &s : kStandardSpeeds)
    if (s.code == code) return s.baud;
  return 0;
}

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

std::string programFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool iequalsPrefix(const std::string &s, std::size_t at, const char *prefix) {
  for (std::size_t i = 0; prefix[i]; ++i) {
    if (at + i >= s.size()) return false;
    if (std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string serialPortsFile() {
  if (!portsFileSlot().empty()) return portsFileSlot();
  return programFolder() + "/Vastrel.ini";
}

void setSerialPortsFile(const std::string &path) { portsFileSlot() = path; }

std::string serialDeviceForPort(int portNumber) {
  const std::string key = "COM" + std::to_string(portNumber);
  std::string device = readProfileString(serialPortsFile(), "SerialPorts", key, "");
  if (!device.empty()) return device;
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

std::string serialDeviceForPath(const std::string &fileName) {
  std::size_t at = 0;
  if (fileName.rfind("\\\\.\\", 0) == 0) at = 4;
  if (iequalsPrefix(fileName, at, "com") && fileName.size() > at + 3) {
    int n = 0;
    std::size_t i = at + 3;
    for (; i < fileName.size() && std::isdigit(static_cast<unsigned char>(fileName[i])); ++i) {
      n = n * 10 + (fileName[i] - '0');
      if (n > 9999) break;
    }
    if (i == fileName.size() && n > 0) return serialDeviceForPort(n);
  }
  return fileName;
}

DCB stateFromTermios(int fd, const struct termios &tio);

HANDLE CreateFileA(const char *fileName, DWORD desiredAccess, DWORD shareMode, void *securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  if (!fileName || creationDisposition != OPEN_EXISTING) {
    lastError = ERROR_INVALID_PARAMETER;
    lastErrno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  const std::string device = serialDeviceForPath(fileName);
  int mode = O_RDWR;
  if ((desiredAccess & GENERIC_WRITE) == 0)
    mode = O_RDONLY;
  else if ((desiredAccess & GENERIC_READ) == 0)
    mode = O_WRONLY;
  const int fd = ::open(device.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastError = fromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  // Only serial devices are ports.
  struct termios tio {};
  if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    lastError = ERROR_FILE_NOT_FOUND;
    lastErrno = ENOTTY;
    return INVALID_HANDLE_VALUE;
  }
  // A port is never shared: a second open fails while the first holds it.
  if (shareMode == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    lastError = ERROR_ACCESS_DENIED;
    lastErrno = EBUSY;
    return INVALID_HANDLE_VALUE;
  }
  // A COM port carries bytes untouched: no echo, no line editing, no
  // translation, reads return what is there.
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    const int e = errno;
    ::close(fd);
    lastError = fromErrno(e);
    return INVALID_HANDLE_VALUE;
  }

  Port port;
  port.fd = fd;
  port.shadow = stateFromTermios(fd, tio);
  std::lock_guard lock(portsMutex);
  const HANDLE h = nextHandle++;
  ports[h] = port;
  lastError = ERROR_SUCCESS;
  lastErrno = 0;
  return h;
}

BOOL SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  // The kernel sizes its own queues; the request is only checked.
  if (inQueue == 0 && outQueue == 0) return fail(ERROR_INVALID_PARAMETER);
  return 1;
}

// The state a port starts with: what the device's termios holds.
DCB stateFromTermios(int fd, const struct termios &tio) {
  DCB d;
  d.flags = dcb::fBinary | (DTR_CONTROL_ENABLE << dcb::fDtrControlShift) |
            (RTS_CONTROL_ENABLE << dcb::fRtsControlShift);
  d.XonLim = 2048;
  d.XoffLim = 512;
  d.BaudRate = detail::lineSpeed(fd);
  if (d.BaudRate == 0) d.BaudRate = baudOf(::cfgetospeed(&tio));
  switch (tio.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
  }
  if (!(tio.c_cflag & PARENB))
    d.Parity = NOPARITY;
  else if (tio.c_cflag & CMSPAR)
    d.Parity = (tio.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  else
    d.Parity = (tio.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  d.StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  if (tio.c_iflag & INPCK) d.flags |= dcb::fParity;
  if (tio.c_iflag & IXON) d.flags |= dcb::fOutX;
  if (tio.c_iflag & IXOFF) d.flags |= dcb::fInX;
  if (tio.c_cflag & CRTSCTS) d.flags |= dcb::fOutxCtsFlow;
  d.XonChar = static_cast<char>(tio.c_cc[VSTART]);
  d.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
  return d;
}

// As a Windows driver does, the port holds the whole block as last set:
// several of its fields (DSR flow, abort on error, the limits) have no
// termios equivalent, and a pseudo-terminal keeps no character size or parity.
BOOL GetCommState(HANDLE h, DCB *out) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  if (!out) return fail(ERROR_INVALID_PARAMETER);
  if (::fcntl(port.fd, F_GETFL) < 0) return failErrno(errno);
  *out = port.shadow;
  out->DCBlength = sizeof(DCB);
  return 1;
}

BOOL SetCommState(HANDLE h, const DCB *in) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  if (!in || in->BaudRate == 0 || in->ByteSize < 5 || in->ByteSize > 8 || in->Parity > SPACEPARITY ||
      in->StopBits > TWOSTOPBITS)
    return fail(ERROR_INVALID_PARAMETER);
  // One and a half stop bits has no equivalent on this system.
  if (in->StopBits == ONE5STOPBITS) return fail(ERROR_NOT_SUPPORTED);

  struct termios tio {};
  if (::tcgetattr(port.fd, &tio) != 0) return failErrno(errno);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= kSizes[in->ByteSize - 5];
  switch (in->Parity) {
    case ODDPARITY: tio.c_cflag |= PARENB | PARODD; break;
    case EVENPARITY: tio.c_cflag |= PARENB; break;
    case MARKPARITY: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SPACEPARITY: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (in->StopBits == TWOSTOPBITS) tio.c_cflag |= CSTOPB;
  // RTS toggling has no equivalent here; its nearest is the hardware handshake.
  if ((in->flags & dcb::fOutxCtsFlow) || dcb::rtsControl(in->flags) >= RTS_CONTROL_HANDSHAKE)
    tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  if (in->flags & dcb::fOutX) tio.c_iflag |= IXON;
  if (in->flags & dcb::fInX) tio.c_iflag |= IXOFF;
  if ((in->flags & dcb::fParity) && in->Parity != NOPARITY) tio.c_iflag |= INPCK;
  tio.c_cc[VSTART] = static_cast<cc_t>(in->XonChar);
  tio.c_cc[VSTOP] = static_cast<cc_t>(in->XoffChar);

  const StandardSpeed *standard = standardSpeed(in->BaudRate);
  const speed_t code = standard ? standard->code : B38400;
  ::cfsetispeed(&tio, code);
  ::cfsetospeed(&tio, code);
  if (::tcsetattr(port.fd, TCSANOW, &tio) != 0) return failErrno(errno);
  if (!standard && !detail::setLineSpeed(port.fd, in->BaudRate)) return failErrno(errno);

  std::lock_guard lock(portsMutex);
  auto it = ports.find(h);
  if (it == ports.end()) return fail(ERROR_INVALID_HANDLE);
  it->second.shadow = *in;
  return 1;
}

BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS *timeouts) {
  if (!timeouts) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(portsMutex);
  auto it = ports.find(h);
  if (it == ports.end()) return fail(ERROR_INVALID_HANDLE);
  it->second.timeouts = *timeouts;
  return 1;
}

BOOL GetCommTimeouts(HANDLE h, COMMTIMEOUTS *timeouts) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  if (!timeouts) return fail(ERROR_INVALID_PARAMETER);
  *timeouts = port.timeouts;
  return 1;
}

BOOL EscapeCommFunction(HANDLE h, DWORD function) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  int request = 0;
  int bits = 0;
  switch (function) {
    case SETRTS:
      request = TIOCMBIS;
      bits = TIOCM_RTS;
      break;
    case CLRRTS:
      request = TIOCMBIC;
      bits = TIOCM_RTS;
      break;
    case SETDTR:
      request = TIOCMBIS;
      bits = TIOCM_DTR;
      break;
    case CLRDTR:
      request = TIOCMBIC;
      bits = TIOCM_DTR;
      break;
    case 1:  // SETXOFF
      return ::tcflow(port.fd, TCOOFF) == 0 ? 1 : failErrno(errno);
    case 2:  // SETXON
      return ::tcflow(port.fd, TCOON) == 0 ? 1 : failErrno(errno);
    case 8:  // SETBREAK
      return ::ioctl(port.fd, TIOCSBRK) == 0 ? 1 : failErrno(errno);
    case 9:  // CLRBREAK
      return ::ioctl(port.fd, TIOCCBRK) == 0 ? 1 : failErrno(errno);
    default: return fail(ERROR_INVALID_PARAMETER);
  }
  if (::ioctl(port.fd, request, &bits) == 0) return 1;
  // Pseudo-terminals and some adapters have no modem lines.
  if (errno == ENOTTY || errno == EINVAL) return 1;
  return failErrno(errno);
}

BOOL PurgeComm(HANDLE h, DWORD flags) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  // Every call here is synchronous, so the ABORT flags find nothing to
  // abort; the CLEAR flags drop what the queues hold.
  const bool tx = flags & PURGE_TXCLEAR;
  const bool rx = flags & PURGE_RXCLEAR;
  if (tx || rx) {
    const int which = tx && rx ? TCIOFLUSH : tx ? TCOFLUSH : TCIFLUSH;
    if (::tcflush(port.fd, which) != 0) return failErrno(errno);
  }
  return 1;
}

BOOL FlushFileBuffers(HANDLE h) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  while (::tcdrain(port.fd) != 0) {
    if (errno != EINTR) return failErrno(errno);
  }
  return 1;
}

BOOL ReadFile(HANDLE h, void *buffer, DWORD toRead, DWORD *read, void *overlapped) {
  if (read) *read = 0;
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  if (!buffer && toRead > 0) return fail(ERROR_INVALID_PARAMETER);
  const COMMTIMEOUTS &t = port.timeouts;
  constexpr DWORD kMaxDword = 0xFFFFFFFFu;
  // Interval MAXDWORD with no totals: return at once with what is there.
  const bool immediate = t.ReadIntervalTimeout == kMaxDword && t.ReadTotalTimeoutConstant == 0 &&
                         t.ReadTotalTimeoutMultiplier == 0;
  const uint64_t totalMs = uint64_t(t.ReadTotalTimeoutMultiplier) * toRead + t.ReadTotalTimeoutConstant;
  const bool hasTotal = !immediate && totalMs > 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(hasTotal ? totalMs : 0);
  const bool hasInterval = t.ReadIntervalTimeout > 0 && t.ReadIntervalTimeout != kMaxDword;

  auto *bytes = static_cast<unsigned char *>(buffer);
  DWORD got = 0;
  while (got < toRead) {
    const ssize_t n = ::read(port.fd, bytes + got, toRead - got);
    if (n > 0) {
      got += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      if (read) *read = got;
      return failErrno(errno);
    }
    // Nothing more now: wait for the next byte, no longer than the total
    // time-out allows nor, once bytes came, than the interval.
    int waitMs = -1;
    if (immediate)
      waitMs = 0;
    else if (hasTotal)
      waitMs = remainingMs(deadline);
    if (got > 0 && hasInterval)
      waitMs = waitMs < 0 ? int(t.ReadIntervalTimeout) : std::min<int>(waitMs, int(t.ReadIntervalTimeout));
    struct pollfd p {
      port.fd, POLLIN, 0
    };
    const int r = ::poll(&p, 1, waitMs);
    if (r < 0 && errno != EINTR) return failErrno(errno);
    // A device that went away (unplugged, or the far end of a
    // pseudo-terminal closed) reads as empty for ever: say so.
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      if (got > 0) break;
      return fail(ERROR_DEVICE_REMOVED);
    }
    if (r == 0) break;
  }
  if (read) *read = got;
  lastError = ERROR_SUCCESS;
  lastErrno = 0;
  return 1;
}

BOOL WriteFile(HANDLE h, const void *buffer, DWORD toWrite, DWORD *written, void *overlapped) {
  if (written) *written = 0;
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  if (!buffer && toWrite > 0) return fail(ERROR_INVALID_PARAMETER);
  const COMMTIMEOUTS &t = port.timeouts;
  const uint64_t totalMs = uint64_t(t.WriteTotalTimeoutMultiplier) * toWrite + t.WriteTotalTimeoutConstant;
  const auto deadline = Clock::now() + std::chrono::milliseconds(totalMs);

  const auto *bytes = static_cast<const unsigned char *>(buffer);
  DWORD done = 0;
  while (done < toWrite) {
    const ssize_t n = ::write(port.fd, bytes + done, toWrite - done);
    if (n > 0) {
      done += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      if (written) *written = done;
      return failErrno(errno);
    }
    const int waitMs = totalMs > 0 ? remainingMs(deadline) : -1;
    if (waitMs == 0) break;  // timed out: a short write, reported by the count
    struct pollfd p {
      port.fd, POLLOUT, 0
    };
    if (::poll(&p, 1, waitMs) < 0 && errno != EINTR) return failErrno(errno);
  }
  if (written) *written = done;
  lastError = ERROR_SUCCESS;
  lastErrno = 0;
  return 1;
}

BOOL ClearCommError(HANDLE h, DWORD *errors, COMSTAT *stat) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  if (errors) *errors = 0;
  if (stat) {
    int in = 0, out = 0;
    if (::ioctl(port.fd, FIONREAD, &in) != 0 || ::ioctl(port.fd, TIOCOUTQ, &out) != 0)
      return failErrno(errno);
    *stat = COMSTAT{0, DWORD(in), DWORD(out)};
  }
  return 1;
}

BOOL CancelIo(HANDLE h) {
  Port port;
  if (!findPort(h, port)) return fail(ERROR_INVALID_HANDLE);
  return 1;  // no asynchronous operation is ever pending
}

BOOL CloseHandle(HANDLE h) {
  int fd = -1;
  {
    std::lock_guard lock(portsMutex);
    auto it = ports.find(h);
    if (it == ports.end()) return fail(ERROR_INVALID_HANDLE);
    fd = it->second.fd;
    ports.erase(it);
  }
  ::close(fd);
  return 1;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) {
  lastError = error;
  lastErrno = 0;
}

// In the system's own words: the error behind the last failure when it is
// the one asked about, else the system error the code stands for.
std::string describeError(DWORD error) {
  if (error == lastError && lastErrno != 0) return std::strerror(lastErrno);
  switch (error) {
    case ERROR_SUCCESS: return std::strerror(0);
    case ERROR_FILE_NOT_FOUND: return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED: return std::strerror(EACCES);
    case ERROR_INVALID_HANDLE: return std::strerror(EBADF);
    case ERROR_GEN_FAILURE: return std::strerror(EIO);
    case ERROR_NOT_SUPPORTED: return std::strerror(EOPNOTSUPP);
    case ERROR_INVALID_PARAMETER: return std::strerror(EINVAL);
    case ERROR_SEM_TIMEOUT: return std::strerror(ETIMEDOUT);
    case ERROR_DEVICE_REMOVED: return std::strerror(ENODEV);
    default: return "Error " + std::to_string(error);
  }
}

int serialDescriptor(HANDLE h) {
  Port port;
  return findPort(h, port) ? port.fd : -1;
}

}  // namespace platform
