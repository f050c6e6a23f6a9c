// What SerialLink and TcpLink share: what came from the printer and its
// acknowledgements, the bytes and command lines handed on, the exchange
// loop and the check that the printer still takes what is sent. Each link
// reads its own line, says whether it is open and names why it was lost.
#pragma once

#include "link/printer_link.h"

#include <QElapsedTimer>

namespace links {

class LinkBase : public PrinterLink {
 public:
  // Sends `command` through sendCommand, then reads until the reply's end
  // rule holds, the reply time-out passes with nothing new, the printer
  // goes away or `stop` holds.
  ExchangeResult exchange(const QByteArray &command, uint8_t replyFlags, const StopToken &stop,
                          const ReplyPiece &onPiece = {}) final;
  qint64 handedOn() const final { return handed_; }
  QByteArray takeReceived() final;
  const AckCounter &acknowledgements() const final { return acks_; }

  // Bytes received and not taken are kept up to this bound (the newest).
  static constexpr qint64 kReceivedBound = 4 * 1024 * 1024;

 protected:
  explicit LinkBase(int timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

  // Reads what is waiting on the line into keep(); false once the printer
  // is gone.
  virtual bool readArrived() = 0;
  // Why an operation on a link that is not open fails.
  virtual LinkFailure notOpenFailure() const = 0;
  // Why a link that was open is gone.
  virtual LinkFailure lostFailure() const = 0;
  // Puts an exchange's command on its way.
  virtual Delivery sendCommand(const QByteArray &command, const StopToken &stop) {
    return send(command, stop, 0);
  }
  // How long a wait for the queue to drain sleeps, `leftMs` before the
  // printer counts as taking nothing.
  virtual int queuePollMs(qint64 leftMs) const = 0;

  // Takes in bytes from the printer.
  void keep(const QByteArray &bytes);
  // A link that opens starts counting afresh.
  void resetCounts();
  // `lines` command lines were handed on; -1 when unknown.
  void countLines(qint64 lines);
  bool everyLineAcknowledged() const { return !linesUnknown_ && acks_.acknowledged() >= linesSent_; }
  // After a stop, nothing more is awaited from the printer.
  void forgetAwaitedLines();
  // Waits until at most `window` bytes handed on are not yet delivered,
  // reporting each turn to `progress`.
  Delivery awaitDelivered(qint64 window, const StopToken &stop, const DeliveryProgress &progress = {});

  qint64 timeoutMs() const { return qint64(timeoutSeconds_) * 1000; }

  // Whether the printer still takes what is sent: it has to take a byte
  // within the reply time-out.
  class StallWatch {
   public:
    StallWatch(qint64 timeoutMs, qint64 delivered) : timeoutMs_(timeoutMs), last_(delivered) {
      since_.start();
    }
    // Notes how far delivery got; true when nothing was taken for the time-out.
    bool stalled(qint64 delivered);
    // The printer took something the link does not see as delivered yet.
    void took() { since_.restart(); }
    qint64 leftMs() const { return timeoutMs_ - since_.elapsed(); }

   private:
    qint64 timeoutMs_;
    qint64 last_;
    QElapsedTimer since_;
  };
  StallWatch stallWatch() { return StallWatch(timeoutMs(), delivered()); }
  LinkFailure stallFailure() const;

  const int timeoutSeconds_;
  QByteArray received_;
  AckCounter acks_;
  qint64 handed_ = 0;
  qint64 linesSent_ = 0;
  bool linesUnknown_ = false;
  // A reply being collected is kept whole.
  bool exchanging_ = false;
};

// The longest single sleep of a link's waits: a wait `left` ms from its end.
int linkSleepMs(qint64 left);

}  // namespace links
