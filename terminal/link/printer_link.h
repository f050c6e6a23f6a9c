// The printer link as an object: open, exchange a command with its reply,
// hand bytes on, close without losing what the printer still has to say.
// Failures are values; nothing here shows a window. SerialLink and TcpLink
// implement it; LinkSession owns the one the settings choose.
#pragma once

#include "link/class_general_comm.h"
#include "link/class_serial_high.h"
#include "link/class_tcp_ip.h"
#include "link/reply_end.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace links {

// Why an operation of a link failed: the links' error code, the language text
// that heads its message and the detail (the reason, naming host:port or the
// device).
struct LinkFailure {
  int32_t code = 0;
  int textNumber = 0;
  QString detail;
  explicit operator bool() const { return code != 0; }
};

// Codes of link failures; each message is headed by a language text
// ("Cannot open the connection", "Error while sending", "Communication
// error", "Cancelled by the user").
enum LinkFailureCode : int32_t {
  kLinkNotOpen = 1200,
  kLinkOpenFailed = 1803,
  kLinkWriteFailed = 1800,
  kLinkLost = 1812,
  kLinkStopped = 1837,
};

// Asked between the turns of every wait: true once the operator stopped it.
using StopToken = std::function<bool()>;
// Sees each piece of a reply as it arrives.
using ReplyPiece = std::function<void(const QByteArray &piece)>;

enum class ExchangeEnd { Complete, TimedOut, Stopped, PeerClosed, Failed };

struct ExchangeResult {
  QByteArray reply;
  ExchangeEnd end = ExchangeEnd::Complete;
  LinkFailure failure;
};

// Bytes the link has handed on to the printer: over TCP those that have
// left the socket's send queue, over serial those drained from the port.
struct Delivery {
  qint64 delivered = 0;
  qint64 total = 0;
  bool stopped = false;
  LinkFailure failure;
  bool complete() const { return !stopped && !failure && delivered >= total; }
};
using DeliveryProgress = std::function<void(qint64 delivered, qint64 total)>;

// Counts the printer's "OK" line ends in what it sends and keeps every
// other reply line (bounded), piece by piece.
class AckCounter {
 public:
  static constexpr int kKeptReplies = 1000;
  void feed(const QByteArray &bytes);
  qint64 acknowledged() const { return acks_; }
  // Other replies, whole lines without their line end; the oldest are
  // dropped past the bound, counted in droppedReplies().
  const QStringList &otherReplies() const { return others_; }
  qint64 droppedReplies() const { return dropped_; }
  void reset() { *this = AckCounter(); }

 private:
  QByteArray line_;
  qint64 acks_ = 0;
  QStringList others_;
  qint64 dropped_ = 0;
};

class PrinterLink {
 public:
  virtual ~PrinterLink() = default;
  // "host:port", or the COM port and its device.
  virtual QString address() const = 0;
  virtual LinkFailure open(const StopToken &stop) = 0;
  virtual bool isOpen() const = 0;
  // Sends `command` (when not empty) and collects the reply until its end
  // rule holds (ReplyFlag values), the reply time-out passes with nothing
  // new, the printer goes away or `stop` holds.
  virtual ExchangeResult exchange(const QByteArray &command, uint8_t replyFlags, const StopToken &stop,
                                  const ReplyPiece &onPiece = {}) = 0;
  // Hands `bytes` on. Returns once they are on their way (a window of
  // bytes may still wait in the queue); `lines` is how many command lines
  // they hold, -1 when unknown, so that close knows what to wait for.
  virtual Delivery send(const QByteArray &bytes, const StopToken &stop, qint64 lines = -1) = 0;
  // Waits until every byte handed on has been delivered.
  virtual Delivery flush(const StopToken &stop, const DeliveryProgress &progress = {}) = 0;
  // Totals since the link opened.
  virtual qint64 handedOn() const = 0;
  virtual qint64 delivered() = 0;
  // What the printer sent outside an exchange since the last call.
  virtual QByteArray takeReceived() = 0;
  // The "OK" replies and other reply lines received since the link opened.
  virtual const AckCounter &acknowledgements() const = 0;
  // Reads what the printer still has to say (kept for takeReceived), then
  // lets the line go; see each link for how long it listens.
  virtual void close() = 0;
  // Lets the line go at once, after a stop: what still waits to leave is
  // thrown away, not flushed. Returns the most bytes the printer can have
  // received since the link opened.
  virtual qint64 closeDiscarding() {
    const qint64 reached = delivered();
    close();
    return reached;
  }

  // A file in pieces through send, then flush; progress counts delivered
  // bytes of the file's size. `lines`: -1 when the file's command lines
  // are not known, 0 for a payload.
  Delivery sendFile(const QString &path, const StopToken &stop, const DeliveryProgress &progress,
                    qint64 lines = -1);
};

// Settings of a link as one value: the choice and both links' settings.
struct LinkSettings {
  int32_t choice = 1001;  // kLinkSerial
  ClassSerialHigh serial;
  ClassTcpIp tcp;
  ClassGeneralComm general;
};

// The time a closing link listens for the printer's last replies after the
// last data: about a second, never longer than the reply time-out.
int closeGraceMs(int timeoutSeconds);

// How a wait for the printer's acknowledgements ended.
enum class AckWaitEnd { AllAcknowledged, Quiet, PrinterGone, Stopped };

// Reads what the printer sends until `expected` "OK" lines have come in all
// since the link opened, the printer has sent nothing for `quietMs` (a
// reply time-out), it went away, or `stop` holds. A printer still
// acknowledging holds the wait as long as it goes on.
AckWaitEnd awaitAcknowledgements(PrinterLink &link, qint64 expected, qint64 quietMs, const StopToken &stop);

// One turn after another of an exchange's wait, the same on every link: each
// new piece of the reply goes to `onPiece` and restarts the quiet time; the
// reply-end rule or the operator's stop ends the wait.
class ReplyWait {
 public:
  ReplyWait(uint8_t replyFlags, const StopToken &stop, const ReplyPiece &onPiece);
  // Complete or Stopped once `received` (the reply so far) ends the wait.
  std::optional<ExchangeEnd> turn(const QByteArray &received);
  // Since the last piece arrived (or the wait began).
  qint64 quietMs() const { return sinceData_.elapsed(); }

 private:
  uint8_t flags_;
  const StopToken &stop_;
  const ReplyPiece &onPiece_;
  ReplyEndWatch watch_;
  QElapsedTimer sinceData_;
  qsizetype seen_ = 0;
};

// Each byte becomes the character of the same code, for showing what came
// from the printer; textToBytes gives back the bytes of such a text.
QString bytesToText(const QByteArray &bytes);
QByteArray textToBytes(QStringView text);

// The message lines of a failure: its heading text and the detail.
QString failureText(const LinkFailure &failure);

}  // namespace links
