/*
 * Runs the serial link over one Win32-style handle held in commSerial(), where 0 means no port is
 * open. Serial_Open copies the settings, then opens the port with exclusive access. It configures
 * the buffers, the DCB and the time-outs, raises DTR and RTS, and only then stores the handle.
 * Writes go through writeBytes in pieces, and any system error is kept in pendingError until it is
 * reported. Serial_SendAndReceive sends the command, then runs collectSerialReply until
 * ReplyEndWatch sees the reply's end, the line stays silent past the time-out, the user cancels or
 * the port is closed. Serial_Close lowers DTR and RTS, purges and closes.
 */
#include "link/comm_serial.h"

#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/reply_end.h"
#include "link/serial_link.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <memory>

int32_t GlobErrorCode = 0;

namespace links {

namespace {

using namespace platform;

enum class OpenResult { Open, NotOpened, NotConfigured };

// Text shown for a link error code in the open failure box.
QString errorCodeText(int32_t code) {
  // Only the DTR failure has its own text; every other code shows the general open failure.
  if (code == kErrSetDtr) return languageText(kTextSendingFile) + QStringLiteral("SET_DTR");
  return languageText(kTextOpenFailed);
}

}  // namespace

namespace {

// Always closes the handle and returns false, so callers can return its result directly; the
// handle must not be used afterwards.
bool configureFailed(HANDLE h, const char *call) {
  showTextAndDetail(1812, QString::fromLatin1(call));
  CloseHandle(h);
  return false;
}

bool configurePort(HANDLE h, const ClassSerialHigh &port, const ClassGeneralComm &general) {
  // The input and output queues match kSerialReadSize and kSerialWritePiece.
  if (!SetupComm(h, 65536, 8192)) return configureFailed(h, "SetupComm");
  DCB dcb;
  // Reading the current state first means the DCB starts from the port's values, not from an
  // uninitialised struct.
  if (!GetCommState(h, &dcb)) return configureFailed(h, "GetCommState");
  Serial_PrepareDCB(dcb, port, general);
  if (!SetCommState(h, &dcb)) return configureFailed(h, "SetCommState");
  // The speed kept is the one read back from the DCB that was actually set.
  commSerial().Serial_Port.Speed = static_cast<int32_t>(dcb.BaudRate);
  COMMTIMEOUTS timeouts;
  // A read returns after about 1 ms with whatever is queued, even nothing, so the reply loop never
  // blocks in ReadFile; each write call may take up to 5000 ms.
  timeouts.ReadIntervalTimeout = 1;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = 1;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 5000;
  if (!SetCommTimeouts(h, &timeouts)) return configureFailed(h, "SetCommTimeouts");
  return true;
}

OpenResult Serial_OpenPort(int16_t portNumber) {
  CommSerialState &s = commSerial();
  // Only one port may be open; a second open fails without touching the first.
  if (s.Serial_Handle != 0) {
    GlobErrorCode = kErrPortAlreadyOpen;
    return OpenResult::NotOpened;
  }
  const HANDLE h =
      CreateFileA(Serial_PortName(portNumber).toLatin1().constData(), GENERIC_READ | GENERIC_WRITE, 0,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (h == INVALID_HANDLE_VALUE) {
    GlobErrorCode = kErrNoPortOpen;
    return OpenResult::NotOpened;
  }
  // configurePort has already shown its box and closed the handle, so Serial_Open shows nothing
  // more.
  if (!configurePort(h, s.Serial_Port, s.Serial_General)) return OpenResult::NotConfigured;
  if (!EscapeCommFunction(h, SETDTR)) {
    CloseHandle(h);
    GlobErrorCode = kErrSetDtr;
    return OpenResult::NotOpened;
  }
  if (!EscapeCommFunction(h, SETRTS)) {
    configureFailed(h, "EscapeCommFunction");
    return OpenResult::NotConfigured;
  }
  // The handle is stored only after every step succeeded, so a failed open leaves Serial_Handle at
  // 0.
  s.Serial_Handle = h;
  return OpenResult::Open;
}

// Writes bytes in pieces: the total written, -2 when a piece failed with a
// system error, minus the piece's count when a piece went out short.
int32_t writeBytes(const char *data, int32_t count) {
  CommSerialState &s = commSerial();
  int32_t total = 0;
  for (int32_t at = 0; at < count;) {
    // For example, 20000 bytes go out as 8192, 8192 and 3616.
    const int32_t piece = std::min(kSerialWritePiece, count - at);
    DWORD written = 0;
    const BOOL ok = WriteFile(s.Serial_Handle, data + at, static_cast<DWORD>(piece), &written, nullptr);
    if (ok) total += static_cast<int32_t>(written);
    // A failed write with no last error falls through to the short-write test.
    if (!ok && GetLastError() != 0) {
      s.pendingError = QString::fromStdString(describeError(GetLastError()));
      return -2;
    }
    // The earlier pieces' total is lost: a second piece that wrote 100 of 8192 returns -100, and
    // one that wrote nothing returns 0.
    if (static_cast<int32_t>(written) < piece) return -static_cast<int32_t>(written);
    at += piece;
  }
  return total;
}

void reportPendingError(int textNumber, const QString &detail) {
  CommSerialState &s = commSerial();
  if (s.pendingError.isEmpty()) return;
  reportError(textNumber, detail, 0, s.pendingError);
  // Cleared after reporting, so each error is shown once.
  s.pendingError.clear();
}

}  // namespace

CommSerialState &commSerial() {
  static CommSerialState state;
  return state;
}

void Serial_ApplySettings(const ClassGeneralComm *general, const ClassSerialHigh *serial) {
  CommSerialState &s = commSerial();
  // Only the listed fields are copied; a null pointer keeps the settings already held.
  if (serial) {
    s.Serial_Port.NumPort = serial->NumPort;
    s.Serial_Port.Speed = serial->Speed;
  }
  if (general) {
    s.Serial_General.DataBits = general->DataBits;
    s.Serial_General.DataControl = general->DataControl;
    s.Serial_General.iTimeOutInSeconds = general->iTimeOutInSeconds;
    s.Serial_General.Parity = general->Parity;
    s.Serial_General.StopBit = general->StopBit;
  }
}

bool Serial_Open(ClassGeneralComm *general, ClassSerialHigh *serial, const QVariant &, QObject *owner,
                 int32_t drainMode) {
  CommSerialState &s = commSerial();
  if (general) s.Serial_General = *general;
  if (serial) s.Serial_Port = *serial;
  if (owner) s.Serial_Owner = owner;
  const OpenResult result = Serial_OpenPort(s.Serial_Port.NumPort);
  if (result == OpenResult::NotOpened) {
    // The box pairs the text of the error code with the port.
    showMessage(
        languageText(kTextSerialPortNotOpened),
        errorCodeText(GlobErrorCode) + QStringLiteral(":Port: ") + QString::number(s.Serial_Port.NumPort));
    return false;
  }
  if (result == OpenResult::NotConfigured) return false;
  // Drain mode 1 empties whatever is waiting before the first exchange.
  if (drainMode == 1) Serial_Drain();
  s.Serial_Reply.clear();
  return true;
}

void Serial_Close() {
  CommSerialState &s = commSerial();
  // A pending error is dropped unreported on close.
  s.pendingError.clear();
  EventWait::processEvents();
  if (s.Serial_Handle != 0) {
    EscapeCommFunction(s.Serial_Handle, CLRDTR);
    EscapeCommFunction(s.Serial_Handle, CLRRTS);
    PurgeComm(s.Serial_Handle, PURGE_TXABORT | PURGE_RXABORT);
    // The handle is cleared only when CloseHandle succeeds; otherwise it stays set, and the next
    // open fails as already open.
    if (CloseHandle(s.Serial_Handle)) s.Serial_Handle = 0;
  }
  s.Serial_Owner = nullptr;
}

int32_t Serial_WriteText(const QString &text, int32_t count) {
  // A count of 0 or one past the end means the whole text.
  if (count == 0 || count > text.size()) count = static_cast<int32_t>(text.size());
  if (count <= 0) return 0;
  const QByteArray bytes = textToBytes(QStringView(text).left(count));
  return writeBytes(bytes.constData(), count);
}

bool Serial_SendString(const QString &text) {
  CommSerialState &s = commSerial();
  if (s.Serial_Handle == 0) {
    GlobErrorCode = kErrNoPortOpen;
    showTexts(kTextOpening, kTextCommunicationError);
    return false;
  }
  const int32_t written = Serial_WriteText(text, 0);
  // Zero, a short-write result or -2 all fall to the failure below, which shows the text and drops
  // any pending description.
  if (written >= 1) {
    if (!s.pendingError.isEmpty()) {
      GlobErrorCode = kErrRaisedWhileSending;
      reportPendingError(1800, {});
      return false;
    }
    return true;
  }
  GlobErrorCode = kErrNothingWritten;
  showTextAndDetail(1802, text);
  s.pendingError.clear();
  return false;
}

void collectSerialReply(const SerialWait &wait, QString &reply) {
  // Sleep between turns until the port has data (or a stop flag, or the
  // time-out): the loop keeps its shape, without spinning.
  std::unique_ptr<QSocketNotifier> notifier;
  const int fd = serialDescriptor(wait.handle);
  if (fd >= 0) {
    notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    wakeOn(notifier.get(), &QSocketNotifier::activated);
  }
  QByteArray buffer(kSerialReadSize, '\0');
  QElapsedTimer sinceData;
  sinceData.start();
  qint64 received = 0;
  bool idle = false;
  bool done = false;
  bool untested = false;
  while (!done) {
    // Sleeping happens only after an empty read; after data arrives, events are processed and the
    // next read follows at once.
    if (idle)
      EventWait::sleep(static_cast<int>(std::max<qint64>(0, wait.timeoutMs - sinceData.elapsed())));
    else
      EventWait::processEvents();
    if (wait.stopped && wait.stopped()) break;  // also when an event handler closed the port
    DWORD got = 0;
    const BOOL ok = ReadFile(wait.handle, buffer.data(), kSerialReadSize, &got, nullptr);
    if (!ok && (GetLastError() == ERROR_DEVICE_REMOVED || GetLastError() == ERROR_INVALID_HANDLE)) {
      // The device went away: keep what arrived and say why the wait ended.
      if (notifier) notifier->setEnabled(false);
      showTextAndDetail(1812,
                        QStringLiteral("ReadFile: ") + QString::fromStdString(describeError(GetLastError())));
      break;
    }
    // An empty read is tested only when the caller asked for it or the last piece went untested.
    if (!ok || got == 0) {
      // The last streamed piece may have carried the end mark.
      if (wait.testEmptyReads || untested) done = wait.isComplete(reply);
      untested = false;
      idle = true;
    } else {
      const QString piece = bytesToText(QByteArray::fromRawData(buffer.constData(), got));
      reply += piece;
      if (wait.onPiece) wait.onPiece(piece);
      received += got;
      // A large transfer still streaming is not tested piece by piece.
      const bool streaming = got >= 1024 && received >= kSerialReadSize;
      if (!streaming) done = wait.isComplete(reply);
      untested = streaming;
      sinceData.restart();
      idle = false;
    }
    // sinceData restarts with each piece, so the time-out measures silence, not the length of the
    // whole exchange.
    if (sinceData.elapsed() >= wait.timeoutMs) done = true;
    if (wait.stopped && wait.stopped()) done = true;
  }
}

int32_t Serial_SendAndReceive(const QString &command, int32_t replyFlags) {
  CommSerialState &s = commSerial();
  GlobErrorCode = 0;
  if (s.Serial_Handle == 0) {
    GlobErrorCode = kErrNoPortOpen;
    return 0;
  }
  s.Serial_Reply.clear();
  const qint64 timeoutMs = qint64(s.Serial_General.iTimeOutInSeconds) * 1000;
  // An empty command only listens; a failed send returns 0, the size of the reply just cleared.
  if (!command.isEmpty() && !Serial_SendString(command)) return static_cast<int32_t>(s.Serial_Reply.size());

  // Only the low 8 bits of the flags are used.
  const uint8_t flags = static_cast<uint8_t>(replyFlags);
  SerialWait wait;
  wait.handle = s.Serial_Handle;
  wait.timeoutMs = timeoutMs;
  ReplyEndWatch watch;
  // watch lives on this frame; the lambda holds a reference to it, which is only used while
  // collectSerialReply runs.
  wait.isComplete = [flags, &watch](const QString &reply) { return watch.isComplete(reply, flags); };
  wait.testEmptyReads = (flags & kReplyWhileEmpty) != 0;
  // Serial_Close run from an event handler sets the handle to 0 and so ends the wait.
  wait.stopped = [] { return WaitCancelled() || commSerial().Serial_Handle == 0; };
  collectSerialReply(wait, s.Serial_Reply);
  int32_t result = static_cast<int32_t>(s.Serial_Reply.size());
  if (WaitCancelled()) {
    GlobErrorCode = kErrCancelledByUser;
    // A cancelled exchange returns 0 while the partial reply stays in Serial_Reply.
    result = 0;
  }
  return result;
}

void Serial_SendFile(const QString &fileName) {
  CommSerialState &s = commSerial();
  if (s.Serial_Handle == 0) {
    GlobErrorCode = kErrNoPortOpen;
    showTexts(kTextOpening, kTextCommunicationError);
    return;
  }
  const qint64 size = QFileInfo(fileName).size();
  const bool opened = SendFileInPieces(
      fileName, kSerialFilePiece, s.pendingError, [&](const QByteArray &piece, qint64 offset) {
        const int32_t written = writeBytes(piece.constData(), static_cast<int32_t>(piece.size()));
        if (written > 0) reportSendProgress(offset + written, size);
        // A port that takes nothing more would otherwise cost a write time-out per piece.
        if (written != piece.size()) {
          if (s.pendingError.isEmpty())
            s.pendingError = QString::fromStdString(describeError(ERROR_SEM_TIMEOUT));
          return false;
        }
        EventWait::processEvents();
        return true;
      });
  // A file that could not be opened ends here, with no stop flag and no report.
  if (!opened) return;
  setStopToSend(true);
  reportPendingError(1800, {});
}

void Serial_ReleaseSettings() {
  // Default-constructed objects give port 2, 115200 and the line defaults.
  commSerial().Serial_Port = ClassSerialHigh();
  commSerial().Serial_General = ClassGeneralComm();
}

int32_t Serial_Drain() {
  CommSerialState &s = commSerial();
  if (s.Serial_Handle == 0) {
    GlobErrorCode = kErrNoPortOpen;
    return kSerialFailure;
  }
  // Pending I/O is cancelled, then whatever arrives until an end mark or silence is read and
  // thrown away; the result is 0 even if that listen failed.
  CancelIo(s.Serial_Handle);
  Serial_SendAndReceive(QString(), kReplyEscDoneReady | kReplyWhileEmpty);
  s.Serial_Reply.clear();
  return 0;
}

}  // namespace links
