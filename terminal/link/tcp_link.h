// The TCP/IP link as an object: one connection to host:port, owned here.
#pragma once

#include "link/printer_link.h"

#include <QTcpSocket>

#include <memory>

namespace links {

class TcpLink final : public PrinterLink {
 public:
  TcpLink(const ClassTcpIp &settings, int timeoutSeconds);
  ~TcpLink() override;

  QString address() const override;
  // Connects, waiting up to the reply time-out; a stop ends the wait.
  LinkFailure open(const StopToken &stop) override;
  bool isOpen() const override;
  ExchangeResult exchange(const QByteArray &command, uint8_t replyFlags, const StopToken &stop,
                          const ReplyPiece &onPiece = {}) override;
  Delivery send(const QByteArray &bytes, const StopToken &stop, qint64 lines = -1) override;
  Delivery flush(const StopToken &stop, const DeliveryProgress &progress = {}) override;
  qint64 handedOn() const override { return handed_; }
  qint64 delivered() override;
  QByteArray takeReceived() override;
  const AckCounter &acknowledgements() const override { return acks_; }
  // Never closes with unread data: reads what has come, half-closes the
  // sending side, then listens until every line sent is acknowledged, the
  // printer closes, or it has been quiet for closeGraceMs.
  void close() override;
  // Resets the connection: the socket's and the system's queues are thrown
  // away. What can have reached the printer is what left the socket object.
  qint64 closeDiscarding() override;

  // Bytes handed on and not yet delivered before send waits.
  static constexpr qint64 kWindow = 1024 * 1024;
  // Bytes received and not taken are kept up to this bound (the newest).
  static constexpr qint64 kReceivedBound = 4 * 1024 * 1024;

 private:
  void readArrived();
  // Lets the socket go (after its queue was dealt with).
  void release();
  // Bytes handed on and not yet delivered: the socket object's buffer and
  // the system's send queue.
  qint64 waiting() const;
  bool everyLineAcknowledged() const;
  LinkFailure lostFailure() const;
  qint64 timeoutMs() const { return qint64(timeoutSeconds_) * 1000; }

  QString host_;
  quint16 port_ = 0;
  int timeoutSeconds_ = 8;
  std::unique_ptr<QTcpSocket> socket_;
  QByteArray received_;
  AckCounter acks_;
  qint64 handed_ = 0;
  qint64 undeliveredAtClose_ = 0;
  qint64 linesSent_ = 0;
  bool linesUnknown_ = false;
  // A reply being collected is kept whole.
  bool exchanging_ = false;
  bool peerClosed_ = false;
};

}  // namespace links
