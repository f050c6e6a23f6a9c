#include "link/serial_link.h"

#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/reply_end.h"
#include "link/serial_devices.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <algorithm>

namespace links {

using namespace platform;

namespace {
constexpr DWORD kReadSize = 65536;
constexpr qint64 kSmallestPiece = 64;
// The output queue gives no event when it empties: waits look again this often.
constexpr int kQueuePollMs = 1;

QString lastErrorText() { return QString::fromStdString(describeError(GetLastError())); }
}  // namespace

QString Serial_PortName(int16_t port) { return QStringLiteral("\\\\.\\COM") + QString::number(port); }

void Serial_PrepareDCB(platform::DCB &dcb, const ClassSerialHigh &port, const ClassGeneralComm &general) {
  using platform::BYTE;
  dcb.BaudRate = static_cast<platform::DWORD>(port.Speed);
  dcb.ByteSize = static_cast<BYTE>(general.DataBits);
  dcb.StopBits = static_cast<BYTE>(general.PrepareDCB_StopBit());
  dcb.Parity = static_cast<BYTE>(general.PrepareDCB_Parity());
  // Every flag the line settings own is written, so none read back at open
  // or left by an earlier choice (RTS/CTS after 1003 or 1004) stays on.
  using namespace platform::dcb;
  dcb.flags &=
      ~(fParity | fOutxCtsFlow | fOutxDsrFlow | (3u << fDtrControlShift) | fDsrSensitivity |
        fTXContinueOnXoff | fOutX | fInX | fErrorChar | fNull | (3u << fRtsControlShift) | fAbortOnError);
  dcb.flags |= fBinary | (platform::DTR_CONTROL_ENABLE << fDtrControlShift);
  if (dcb.Parity != platform::NOPARITY) dcb.flags |= fParity;
  BYTE a = dcb.flagByteA();
  BYTE b = dcb.flagByteB();
  general.PrepareDCB_FlowControl(a, b);
  dcb.setFlagBytes(a, b);
  dcb.XonLim = 80;
  dcb.XoffLim = 200;
}

SerialLink::SerialLink(const ClassSerialHigh &port, const ClassGeneralComm &general)
    : LinkBase(general.iTimeOutInSeconds), port_(port), general_(general) {}

SerialLink::~SerialLink() { close(); }

QString SerialLink::address() const {
  const QString device = deviceForComPort(port_.NumPort);
  const QString com = QStringLiteral("COM") + QString::number(port_.NumPort);
  return device.isEmpty() ? com : com + QStringLiteral(" (") + device + ')';
}

LinkFailure SerialLink::deviceFailure(const char *call) const {
  return {kLinkOpenFailed, kTextCommunicationError,
          QString::fromLatin1(call) + QStringLiteral(": ") + lastErrorText() + QStringLiteral(" (") +
              address() + ')'};
}

LinkFailure SerialLink::open(const StopToken &) {
  if (isOpen()) return {};
  const HANDLE h =
      CreateFileA(Serial_PortName(port_.NumPort).toLatin1().constData(), GENERIC_READ | GENERIC_WRITE, 0,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (h == INVALID_HANDLE_VALUE)
    return {kLinkOpenFailed, kTextSerialPortNotOpened,
            lastErrorText() + QStringLiteral(" (") + address() + ')'};
  auto failed = [&](const char *call) {
    const LinkFailure f = deviceFailure(call);
    CloseHandle(h);
    return f;
  };
  if (!SetupComm(h, 65536, 8192)) return failed("SetupComm");
  DCB dcb;
  if (!GetCommState(h, &dcb)) return failed("GetCommState");
  Serial_PrepareDCB(dcb, port_, general_);
  if (!SetCommState(h, &dcb)) return failed("SetCommState");
  COMMTIMEOUTS timeouts;
  // Reads return at once with what is there; waits sleep in the event loop.
  timeouts.ReadIntervalTimeout = 0xFFFFFFFFu;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 0;
  // Writes take what the queue has room for; send waits in the event loop.
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 1;
  if (!SetCommTimeouts(h, &timeouts)) return failed("SetCommTimeouts");
  if (!EscapeCommFunction(h, SETDTR)) return failed("EscapeCommFunction");
  if (!EscapeCommFunction(h, SETRTS)) return failed("EscapeCommFunction");
  if (!PurgeComm(h, PURGE_RXCLEAR | PURGE_RXABORT)) return failed("PurgeComm");
  handle_ = h;
  resetCounts();
  delivered_ = 0;
  const int fd = serialDescriptor(h);
  if (fd >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    wakeOn(notifier_.get(), &QSocketNotifier::activated);
    writable_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    writable_->setEnabled(false);
    wakeOn(writable_.get(), &QSocketNotifier::activated);
  }
  return {};
}

bool SerialLink::readArrived() {
  if (!isOpen()) return false;
  if (readBuffer_.size() < qsizetype(kReadSize)) readBuffer_.resize(kReadSize);
  while (true) {
    DWORD got = 0;
    if (!ReadFile(handle_, readBuffer_.data(), kReadSize, &got, nullptr)) {
      const DWORD e = GetLastError();
      if (e == ERROR_DEVICE_REMOVED || e == ERROR_INVALID_HANDLE) {
        if (notifier_) notifier_->setEnabled(false);
        return false;
      }
      return true;
    }
    if (got == 0) return true;
    keep(QByteArray(readBuffer_.constData(), qsizetype(got)));
  }
}

LinkFailure SerialLink::notOpenFailure() const {
  return {kLinkNotOpen, kTextCommunicationError, QStringLiteral("the port is not open (") + address() + ')'};
}

LinkFailure SerialLink::lostFailure() const {
  LinkFailure f = deviceFailure("ReadFile");
  f.code = kLinkLost;
  return f;
}

// The output queue gives no event when it empties.
int SerialLink::queuePollMs(qint64) const { return kQueuePollMs; }

qint64 SerialLink::delivered() {
  COMSTAT stat;
  if (isOpen() && ClearCommError(handle_, nullptr, &stat))
    delivered_ = std::max(delivered_, handed_ - qint64(stat.cbOutQue));
  return delivered_;
}

Delivery SerialLink::send(const QByteArray &bytes, const StopToken &stop, qint64 lines) {
  Delivery result;
  if (!isOpen()) {
    result.failure = notOpenFailure();
    return result;
  }
  countLines(lines);
  // Writes of about 50 ms of line time (ten bits a byte), with at most
  // four of them waiting in the port's output queue: a write never finds
  // the queue full (which would block until the printer reads, while it
  // may itself wait for its replies to be read), and a stop takes effect
  // soon.
  const qint64 piece = std::max<qint64>(kSmallestPiece, port_.Speed / 200);
  const qint64 window = 4 * piece;
  StallWatch stall = stallWatch();
  for (qsizetype at = 0; at < bytes.size();) {
    const DWORD count = DWORD(std::min<qint64>(piece, bytes.size() - at));
    DWORD written = 0;
    const BOOL ok = WriteFile(handle_, bytes.constData() + at, count, &written, nullptr);
    handed_ += written;
    at += written;
    if (!ok) {
      result.failure = deviceFailure("WriteFile");
      result.failure.code = kLinkWriteFailed;
      result.failure.textNumber = kTextSendError;
      break;
    }
    if (written > 0) stall.took();
    readArrived();
    if (written < count) {
      // The queue is full: the printer reads (and may wait for its
      // replies to be read) while this waits in the event loop.
      if (stop && stop()) {
        result.stopped = true;
        break;
      }
      if (stall.leftMs() <= 0) {
        result.failure = stallFailure();
        break;
      }
      // Woken as soon as the queue has room again.
      if (writable_) writable_->setEnabled(true);
      EventWait::sleep(linkSleepMs(stall.leftMs()));
      if (writable_) writable_->setEnabled(false);
      continue;
    }
    const Delivery d = awaitDelivered(window, stop);
    result.stopped = d.stopped;
    result.failure = d.failure;
    if (result.stopped || result.failure) break;
    // The queue drained to its window: the printer takes what is sent.
    stall.took();
    if (at < bytes.size() && stop && stop()) {
      result.stopped = true;
      break;
    }
  }
  result.total = handed_;
  result.delivered = delivered();
  return result;
}

Delivery SerialLink::flush(const StopToken &, const DeliveryProgress &progress) {
  Delivery result;
  if (isOpen() && FlushFileBuffers(handle_)) delivered_ = handed_;
  result.total = handed_;
  result.delivered = delivered();
  if (progress) progress(result.delivered, result.total);
  return result;
}

qint64 SerialLink::closeDiscarding() {
  if (!isOpen()) return delivered_;
  const qint64 reached = delivered();
  PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR);
  // Nothing more is awaited from the printer either.
  forgetAwaitedLines();
  close();
  return reached;
}

void SerialLink::close() {
  if (!isOpen()) return;
  const int graceMs = closeGraceMs(general_.iTimeOutInSeconds);
  QElapsedTimer quiet;
  quiet.start();
  QElapsedTimer clock;
  clock.start();
  // A printer that never falls quiet holds the close no longer than a reply may take.
  const qint64 longestMs = std::max<qint64>(graceMs, timeoutMs());
  qint64 seen = -1;
  while (readArrived() && !everyLineAcknowledged() && quiet.elapsed() < graceMs &&
         clock.elapsed() < longestMs) {
    const qint64 now = acks_.acknowledged() + received_.size();
    if (now != seen) {
      seen = now;
      quiet.restart();
    }
    EventWait::sleep(linkSleepMs(graceMs - quiet.elapsed()));
  }
  notifier_.reset();
  writable_.reset();
  EscapeCommFunction(handle_, CLRDTR);
  EscapeCommFunction(handle_, CLRRTS);
  PurgeComm(handle_, PURGE_TXABORT | PURGE_RXABORT);
  CloseHandle(handle_);
  handle_ = 0;
}

}  // namespace links
