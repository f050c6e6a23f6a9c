// The TCP/IP link as an object: one connection to host:port, owned here.
#pragma once

#include "link/link_base.h"

#include <QTcpSocket>

#include <memory>

namespace links {

class TcpLink final : public LinkBase {
 public:
  TcpLink(const ClassTcpIp &settings, int timeoutSeconds);
  ~TcpLink() override;

  QString address() const override;
  // Connects, waiting up to the reply time-out; a stop ends the wait.
  LinkFailure open(const StopToken &stop) override;
  bool isOpen() const override;
  Delivery send(const QByteArray &bytes, const StopToken &stop, qint64 lines = -1) override;
  Delivery flush(const StopToken &stop, const DeliveryProgress &progress = {}) override;
  qint64 delivered() override;
  // Never closes with unread data: reads what has come, half-closes the
  // sending side, then listens until every line sent is acknowledged, the
  // printer closes, or it has been quiet for closeGraceMs.
  void close() override;
  // Resets the connection: the socket's and the system's queues are thrown
  // away. What can have reached the printer is what left the socket object.
  qint64 closeDiscarding() override;

  // Bytes handed on and not yet delivered before send waits.
  static constexpr qint64 kWindow = 1024 * 1024;

 private:
  bool readArrived() override;
  LinkFailure notOpenFailure() const override;
  LinkFailure lostFailure() const override;
  // The command goes out whole, without waiting for the window.
  Delivery sendCommand(const QByteArray &command, const StopToken &stop) override;
  int queuePollMs(qint64 leftMs) const override;
  // Lets the socket go (after its queue was dealt with).
  void release();
  // Bytes handed on and not yet delivered: the socket object's buffer and
  // the system's send queue.
  qint64 waiting() const;

  QString host_;
  quint16 port_ = 0;
  std::unique_ptr<QTcpSocket> socket_;
  qint64 undeliveredAtClose_ = 0;
  bool peerClosed_ = false;
};

}  // namespace links
