/*
 * Keeps one process-wide state for a TCP/IP client control and a server control, built on first
 * use by commTcpIp. TcpIp_SetClient or TcpIp_Open must hand in the client control before any
 * connect or exchange. From then on, its data and send-complete signals fill TcpIp_Buffer, set
 * TcpIp_ReadyToSend and wake EventWait. The waiting loops for connect, send and send-and-receive
 * alternate event processing with short sleeps and check those flags on each turn. Control errors
 * are parked in pendingError, with the first one kept, and are shown once by reportPending or
 * cleared by the connect wait.
 */
#include "link/comm_tcpip.h"

#include "link/comm_serial.h"
#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/reply_end.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace links {

namespace {

using W = WinsockControl;

// Function statics back the settings pointers of the shared state, so SetValues always has a
// target even before any settings are handed in.
ClassTcpIp &ownClientSettings() {
  static ClassTcpIp settings;
  return settings;
}
ClassTcpIp &ownServerSettings() {
  static ClassTcpIp settings;
  return settings;
}

// Every event of a control may end a wait.
void wakeOnEvents(WinsockControl *control) {
  wakeOn(control, &W::StateChanged);
  wakeOn(control, &W::DataArrival);
  wakeOn(control, &W::SendComplete);
  wakeOn(control, &W::CloseEvent);
  wakeOn(control, &W::Error);
  wakeOn(control, &W::ConnectionRequest);
}

// The property marks a control as already wired, so handing the same control in again adds no
// second set of connections. Each handler checks that its control is still the current client, so
// a replaced control no longer feeds the buffer.
void wireClient(WinsockControl *control) {
  static const char *kWired = "linksClientWired";
  if (!control || control->property(kWired).toBool()) return;
  control->setProperty(kWired, true);
  wakeOnEvents(control);
  QObject::connect(control, &W::DataArrival, control, [control](qint64 total) {
    if (commTcpIp().TcpIp_ClientWinsock == control) TcpIp_ClientDataArrival(total);
  });
  QObject::connect(control, &W::SendComplete, control, [control] {
    if (commTcpIp().TcpIp_ClientWinsock == control) TcpIp_SendComplete();
  });
}

// Only the wakes are connected here; the server's handlers are connected by
// TcpIp_WireServerEvents.
void wireServerWakes(WinsockControl *control) {
  static const char *kWired = "linksServerWakes";
  if (!control || control->property(kWired).toBool()) return;
  control->setProperty(kWired, true);
  wakeOnEvents(control);
}

QString clientName() {
  return QStringLiteral("TcpIp: ") + commTcpIp().TcpIp_ClientSettings->StringToDisplay();
}

// Also false when the control has been destroyed, since the QPointer then reads null.
bool clientConnected() {
  const auto &c = commTcpIp().TcpIp_ClientWinsock;
  return c && c->State() == W::sckConnected;
}

// Only the first error is kept until it is reported; later ones are dropped.
void notePendingError(WinsockControl *control) {
  if (control && commTcpIp().pendingError.isEmpty())
    commTcpIp().pendingError = control->LastErrorDescription();
}

// The common error report: shows and clears a pending error; false when none.
bool reportPending(int textNumber, const QString &detail) {
  QString &pending = commTcpIp().pendingError;
  if (pending.isEmpty()) return false;
  reportError(textNumber, detail, 0, pending);
  pending.clear();
  return true;
}

constexpr int kRetryAfterErrorMs = 200;
constexpr int kLongestSleepMs = 1000;

}  // namespace

CommTcpIpState &commTcpIp() {
  static CommTcpIpState state = [] {
    CommTcpIpState s;
    s.TcpIp_ClientSettings = &ownClientSettings();
    s.TcpIp_ServerSettings = &ownServerSettings();
    return s;
  }();
  return state;
}

// Always returns true. A null control clears the client and wires nothing; a null display leaves
// the previous one in place.
bool TcpIp_SetClient(WinsockControl *control, uint16_t port, const QString &address, QObject *display) {
  CommTcpIpState &s = commTcpIp();
  s.TcpIp_ClientWinsock = control;
  wireClient(control);
  s.TcpIp_ClientSettings->SetValues(port, address);
  if (display) s.TcpIp_Display = display;
  return true;
}

bool TcpIp_SetServer(WinsockControl *control, uint16_t port, QObject *display) {
  CommTcpIpState &s = commTcpIp();
  s.TcpIp_ServerWinsock = control;
  wireServerWakes(control);
  s.TcpIp_ServerSettings->SetValues(port, QString());
  if (display) s.TcpIp_Display = display;
  return true;
}

// A port of 0 is ignored and the settings stay as they were.
void TcpIp_SetClientPort(uint16_t port, const QString &address) {
  if (port >= 1) commTcpIp().TcpIp_ClientSettings->SetValues(port, address);
}

void TcpIp_SetServerPort(uint16_t port) {
  if (port > 0) commTcpIp().TcpIp_ServerSettings->SetValues(port, QString());
}

QString TcpIp_Connect() {
  CommTcpIpState &s = commTcpIp();
  WinsockControl *c = s.TcpIp_ClientWinsock;
  // Does nothing and returns an empty text when the control is in any state numbered above
  // sckClosed, so a connect in progress is not restarted.
  if (!c || c->State() > W::sckClosed) return {};
  c->setRemoteHost(s.TcpIp_ClientSettings->Adress);
  c->setRemotePort(s.TcpIp_ClientSettings->NumPortClient);
  // The text is returned even when Connect fails; the failure waits in pendingError.
  if (!c->Connect()) notePendingError(c);
  return QStringLiteral("Connecting...");
}

QString TcpIp_Listen() {
  CommTcpIpState &s = commTcpIp();
  WinsockControl *c = s.TcpIp_ServerWinsock;
  if (!c || c->State() > W::sckClosed) return {};
  c->setLocalPort(s.TcpIp_ServerSettings->NumPortClient);
  if (!c->Listen()) notePendingError(c);
  return QStringLiteral("Listening...");
}

QString TcpIp_CloseClient() {
  if (WinsockControl *c = commTcpIp().TcpIp_ClientWinsock) c->Close();
  return QStringLiteral("Disconnected...");
}

QString TcpIp_CloseServer() {
  if (WinsockControl *c = commTcpIp().TcpIp_ServerWinsock) c->Close();
  return QStringLiteral("Disconnected...");
}

QString TcpIp_AcceptRequest(long requestID) {
  WinsockControl *c = commTcpIp().TcpIp_ServerWinsock;
  const QString greeting = QStringLiteral("connected...OK\n");
  if (!c) return greeting;
  // A listening control is closed first so the same control can take the accepted connection; the
  // server thus serves one peer at a time.
  if (c->State() == W::sckListening) c->Close();
  if (!c->Accept(requestID) || !c->SendData(textToBytes(greeting))) notePendingError(c);
  return greeting;
}

// Wired to the peer's close, so the control closes and listens again on the stored server port.
QString TcpIp_RestartServer() {
  if (WinsockControl *c = commTcpIp().TcpIp_ServerWinsock) c->Close();
  TcpIp_Listen();
  return QStringLiteral("Closing...");
}

void TcpIp_ClientDataArrival(qint64 bytesTotal) {
  CommTcpIpState &s = commTcpIp();
  if (!s.TcpIp_ClientWinsock) return;
  s.TcpIp_Buffer += bytesToText(s.TcpIp_ClientWinsock->GetData(bytesTotal));
  s.TcpIp_DataArrived = true;
  EventWait::wake();
}

void TcpIp_SendComplete() {
  commTcpIp().TcpIp_ReadyToSend = true;
  EventWait::wake();
}

void TcpIp_ServerDataArrival(qint64 bytesTotal) {
  CommTcpIpState &s = commTcpIp();
  // The flag is raised even when no server control is left to read from.
  s.TcpIp_ServerDataArrived = true;
  if (s.TcpIp_ServerWinsock) s.TcpIp_ServerBuffer += bytesToText(s.TcpIp_ServerWinsock->GetData(bytesTotal));
  EventWait::wake();
}

void TcpIp_WireServerEvents(WinsockControl *control) {
  wireServerWakes(control);
  QObject::connect(control, &W::ConnectionRequest, control, [](long id) { TcpIp_AcceptRequest(id); });
  QObject::connect(control, &W::DataArrival, control, [](qint64 total) { TcpIp_ServerDataArrival(total); });
  QObject::connect(control, &W::CloseEvent, control, [] { TcpIp_RestartServer(); });
}

// Ready-to-send is forced true so the next send does not wait for a completion left over from an
// earlier exchange.
void TcpIp_ResetReception() {
  CommTcpIpState &s = commTcpIp();
  s.TcpIp_DataArrived = false;
  s.TcpIp_Buffer.clear();
  s.TcpIp_Reply.clear();
  s.TcpIp_ReadyToSend = true;
}

// Moves what arrived since the last take to the end of TcpIp_Reply.
void TcpIp_TakeReception() {
  CommTcpIpState &s = commTcpIp();
  s.TcpIp_Reply += s.TcpIp_Buffer;
  s.TcpIp_DataArrived = false;
  s.TcpIp_Buffer.clear();
}

namespace {

bool sendBytes(const QByteArray &bytes) {
  CommTcpIpState &s = commTcpIp();
  // A piece waits for the send-complete event of the one before it; the
  // flag is checked before any wait, as the completion usually came with
  // the write itself.
  bool firstTurn = true;
  while (!s.TcpIp_ReadyToSend) {
    if (firstTurn)
      EventWait::processEvents();
    else
      EventWait::sleep(kLongestSleepMs);
    firstTurn = false;
    if (s.TcpIp_ReadyToSend) break;
    if (WaitCancelled()) return false;
    // No completion will come on a connection that is gone.
    if (!clientConnected()) {
      s.TcpIp_ReadyToSend = true;
      return false;
    }
  }
  // Cleared before the write so the next piece waits for this one's SendComplete; it is restored
  // on failure so later sends are not blocked forever.
  s.TcpIp_ReadyToSend = false;
  if (!s.TcpIp_ClientWinsock || !s.TcpIp_ClientWinsock->SendData(bytes)) {
    notePendingError(s.TcpIp_ClientWinsock);
    s.TcpIp_ReadyToSend = true;
    return false;
  }
  EventWait::processEvents();
  // True only when the write was handed over and no cancel was seen while events ran.
  return !WaitCancelled();
}

}  // namespace

bool TcpIp_SendData(const QString &text) { return sendBytes(textToBytes(text)); }

bool TcpIp_WaitConnected(bool flush, int16_t seconds) {
  CommTcpIpState &s = commTcpIp();
  if (!s.TcpIp_ClientWinsock) return false;
  // Example: seconds 5 gives a 5000 ms deadline, and retryAt starts at 0 so a closed control
  // connects on the first turn.
  const qint64 periodMs = qint64(seconds) * 1000;
  QElapsedTimer clock;
  clock.start();
  qint64 deadline = periodMs;
  qint64 retryAt = 0;
  bool result = false;
  bool done = false;
  bool firstTurn = true;
  while (!done) {
    if (firstTurn) {
      EventWait::processEvents();
    } else {
      qint64 until = deadline;
      // While the control is closed, the sleep lasts only until the next retry is due and never
      // past the deadline; each sleep is at most a second and ends early on a wake.
      if (s.TcpIp_ClientWinsock && s.TcpIp_ClientWinsock->State() == W::sckClosed)
        until = std::min(until, retryAt);
      EventWait::sleep(int(std::clamp<qint64>(until - clock.elapsed(), 0, kLongestSleepMs)));
    }
    firstTurn = false;
    WinsockControl *c = s.TcpIp_ClientWinsock;
    if (!c) break;
    qint64 noted = clock.elapsed();
    if (WaitCancelled()) {
      showTexts(kTextCommunicationError, kTextCancelled);
      TcpIp_CloseClient();
      break;
    }
    switch (c->State()) {
      case W::sckConnected:
      case W::sckListening:
        result = true;
        done = true;
        break;
      case W::sckConnecting:
      case W::sckResolvingHost:
      case W::sckHostResolved: break;
      case W::sckClosed:
        if (noted >= retryAt) {
          TcpIp_Connect();
          // Refused at once (no host given): try again after a pause, not at once.
          if (c->State() == W::sckClosed) retryAt = clock.elapsed() + kRetryAfterErrorMs;
        }
        break;
      case W::sckError:
      case W::sckClosing:
        // Refused, unreachable or closed by the peer: start again after a pause.
        TcpIp_CloseClient();
        retryAt = clock.elapsed() + kRetryAfterErrorMs;
        break;
      // Any state not listed restarts the full period from now.
      default: deadline = noted + periodMs; break;
    }
    if (!done && noted >= deadline) done = true;
  }
  s.pendingError.clear();  // the failure box below says it
  if (result && flush) TcpIp_Flush();
  // Shows text 1803 with the client's name when no connection came.
  if (!result) showTextAndDetail(1803, clientName());
  return result;
}

// Reconnects the control already handed in, using the given settings or the stored client ones;
// drainMode 1 flushes once connected. The timeout comes from the general settings, or from the
// stored copy when general is null.
bool TcpIp_Open(ClassGeneralComm *general, ClassTcpIp *settings, const QVariant &, QObject *display,
                int32_t drainMode) {
  CommTcpIpState &s = commTcpIp();
  if (general) s.TcpIp_General = *general;
  const ClassTcpIp &use = settings ? *settings : *s.TcpIp_ClientSettings;
  TcpIp_SetClient(s.TcpIp_ClientWinsock, use.NumPortClient, use.Adress, display);
  return TcpIp_WaitConnected(drainMode == 1, s.TcpIp_General.iTimeOutInSeconds);
}

// Discards bytes the control still holds and clears reception. It then runs an exchange with no
// command, so whatever keeps arriving is collected until the reply watch is satisfied or a full
// timeout passes quietly.
void TcpIp_Flush() {
  CommTcpIpState &s = commTcpIp();
  WinsockControl *c = s.TcpIp_ClientWinsock;
  if (c && c->BytesReceived() > 0 && c->State() == W::sckConnected) c->GetData();
  TcpIp_ResetReception();
  TcpIp_SendAndReceive(QString(), kReplyEscDoneReady | kReplyWhileEmpty);
}

bool TcpIp_SendString(const QString &text) {
  CommTcpIpState &s = commTcpIp();
  if (!s.TcpIp_ClientWinsock) {
    showTexts(kTextOpening, kTextCommunicationError);
    return false;
  }
  // Clears the reply before sending so it holds only what answers this text.
  TcpIp_ResetReception();
  const bool sent = TcpIp_SendData(text);
  // A piece sent has just let the events run; a refused one has not.
  if (!sent) EventWait::processEvents();
  const int state = s.TcpIp_ClientWinsock ? s.TcpIp_ClientWinsock->State() : 0;
  // A parked error is shown with text 1800 and the control's state number as detail, and it makes
  // the result false even when the bytes went out.
  if (reportPending(1800, QString::number(state))) return false;
  return sent;
}

int32_t TcpIp_SendAndReceive(const QString &command, int32_t replyFlags) {
  CommTcpIpState &s = commTcpIp();
  // Returns the reply's length in characters, or 0 when there is no control or it is not
  // connected.
  GlobErrorCode = 0;
  if (!s.TcpIp_ClientWinsock) {
    showTexts(kTextOpening, kTextCommunicationError);
    return 0;
  }
  if (!clientConnected()) return 0;
  const qint64 periodMs = qint64(s.TcpIp_General.iTimeOutInSeconds) * 1000;
  // Only the low eight bits of replyFlags are used.
  const uint8_t flags = static_cast<uint8_t>(replyFlags);
  bool wait = true;
  // A failed send skips the wait, and the result is then the length of the reply just cleared.
  if (!command.isEmpty() && !TcpIp_SendString(command)) wait = false;

  ReplyEndWatch watch;
  QElapsedTimer clock;
  clock.start();
  qint64 deadline = periodMs;
  bool idle = false;
  while (wait && clock.elapsed() < deadline) {
    if (idle)
      EventWait::sleep(int(std::clamp<qint64>(deadline - clock.elapsed(), 0, kLongestSleepMs)));
    else
      EventWait::processEvents();
    if (!s.TcpIp_DataArrived) {
      EventWait::processEvents();
      // With kReplyWhileEmpty the end rule is also tried on a turn without new data, so the wait
      // can end without further data when the watch accepts what is already there.
      if ((flags & kReplyWhileEmpty) && watch.isComplete(s.TcpIp_Reply, flags)) break;
      idle = !s.TcpIp_DataArrived;
      // The peer closed and everything it sent is taken: nothing more can come.
      if (idle && !clientConnected()) {
        showTextAndDetail(1803, clientName());
        break;
      }
    } else {
      // Each arrival restarts the period, so the timeout counts quiet time: with 10 s, data at 4 s
      // moves the end to 14 s.
      deadline = clock.elapsed() + periodMs;
      TcpIp_TakeReception();
      if (watch.isComplete(s.TcpIp_Reply, flags)) break;
      idle = false;
    }
    EventWait::processEvents();
    if (WaitCancelled()) {
      GlobErrorCode = kErrCancelledByUser;
      break;
    }
  }
  const int32_t result = static_cast<int32_t>(s.TcpIp_Reply.size());
  // A cancel noticed after the loop ended some other way is still reported.
  if (WaitCancelled()) GlobErrorCode = kErrCancelledByUser;
  return result;
}

void TcpIp_SendFile(const QString &fileName) {
  CommTcpIpState &s = commTcpIp();
  if (!s.TcpIp_ClientWinsock) {
    showTexts(kTextOpening, kTextCommunicationError);
    return;
  }
  // The file's size gives the progress total; the pieces are kTcpIpFilePiece bytes each.
  const qint64 size = QFileInfo(fileName).size();
  const bool opened = SendFileInPieces(fileName, kTcpIpFilePiece, s.pendingError,
                                       [&](const QByteArray &piece, qint64 offset) {
                                         // A lost connection or a cancel ends the file, not just the piece.
                                         if (!sendBytes(piece)) {
                                           // A failure with no parked error and no cancel gets the
                                           // client's name as its error, so the report below has
                                           // something to show.
                                           if (s.pendingError.isEmpty() && !WaitCancelled())
                                             s.pendingError = clientName();
                                           return false;
                                         }
                                         // The piece sent has just let the events run.
                                         reportSendProgress(offset + piece.size(), size);
                                         return true;
                                       });
  // Shown only when SendFileInPieces returns true, as text 1800 with no detail.
  if (opened) reportPending(1800, {});
}

void TcpIp_Close() { TcpIp_CloseClient(); }

// Only the general settings are reset; ports, address and controls stay.
void TcpIp_ReleaseSettings() { commTcpIp().TcpIp_General = ClassGeneralComm(); }

void TcpIp_CloseAll() {
  TcpIp_CloseClient();
  TcpIp_CloseServer();
}

}  // namespace links
