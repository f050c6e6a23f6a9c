#include "link/tcp_link.h"

#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/reply_end.h"

#include <QElapsedTimer>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>

namespace links {

namespace {
// The system's send queue gives no event when it empties: waits for it look
// again this often.
constexpr int kQueuePollMs = 2;
}  // namespace

TcpLink::TcpLink(const ClassTcpIp &settings, int timeoutSeconds)
    : LinkBase(timeoutSeconds), host_(settings.Adress), port_(settings.NumPortClient) {}

TcpLink::~TcpLink() { close(); }

QString TcpLink::address() const { return host_ + QLatin1Char(':') + QString::number(port_); }

bool TcpLink::isOpen() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState && !peerClosed_;
}

LinkFailure TcpLink::open(const StopToken &stop) {
  if (isOpen()) return {};
  close();
  socket_ = std::make_unique<QTcpSocket>();
  QTcpSocket *s = socket_.get();
  wakeOn(s, &QTcpSocket::connected);
  wakeOn(s, &QTcpSocket::disconnected);
  wakeOn(s, &QTcpSocket::errorOccurred);
  wakeOn(s, &QTcpSocket::bytesWritten);
  QObject::connect(s, &QTcpSocket::readyRead, s, [this] {
    readArrived();
    EventWait::wake();
  });
  QObject::connect(s, &QTcpSocket::disconnected, s, [this] { peerClosed_ = true; });
  peerClosed_ = false;
  resetCounts();
  undeliveredAtClose_ = 0;

  s->connectToHost(host_, port_);
  QElapsedTimer clock;
  clock.start();
  while (s->state() != QAbstractSocket::ConnectedState) {
    if (stop && stop()) {
      s->abort();
      return {kLinkStopped, kTextOpenFailed, QStringLiteral("stopped while connecting to ") + address()};
    }
    if (s->state() == QAbstractSocket::UnconnectedState) {
      switch (s->error()) {
        case QAbstractSocket::ConnectionRefusedError:
          return {kLinkOpenFailed, kTextOpenFailed, QStringLiteral("connection refused by ") + address()};
        case QAbstractSocket::HostNotFoundError:
          return {kLinkOpenFailed, kTextOpenFailed, QStringLiteral("host not found: ") + address()};
        default:
          return {kLinkOpenFailed, kTextOpenFailed,
                  s->errorString() + QStringLiteral(" (") + address() + ')'};
      }
    }
    if (clock.elapsed() >= timeoutMs()) {
      s->abort();
      return {kLinkOpenFailed, kTextOpenFailed,
              QStringLiteral("no answer from %1 within %2 s").arg(address()).arg(timeoutSeconds_)};
    }
    EventWait::sleep(linkSleepMs(timeoutMs() - clock.elapsed()));
  }
  s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  return {};
}

bool TcpLink::readArrived() {
  if (!socket_) return false;
  keep(socket_->readAll());
  return isOpen();
}

qint64 TcpLink::waiting() const {
  if (!socket_) return undeliveredAtClose_;
  qint64 queued = socket_->bytesToWrite();
  int inKernel = 0;
  const qintptr fd = socket_->socketDescriptor();
  if (fd >= 0 && ::ioctl(int(fd), SIOCOUTQ, &inKernel) == 0) queued += inKernel;
  return queued;
}

qint64 TcpLink::delivered() { return std::max<qint64>(0, handed_ - waiting()); }

LinkFailure TcpLink::lostFailure() const {
  if (peerClosed_ || !socket_ || socket_->error() == QAbstractSocket::RemoteHostClosedError)
    return {kLinkLost, kTextCommunicationError,
            QStringLiteral("the printer closed the connection (") + address() + ')'};
  return {kLinkLost, kTextCommunicationError,
          socket_->errorString() + QStringLiteral(" (") + address() + ')'};
}

LinkFailure TcpLink::notOpenFailure() const {
  if (socket_) return lostFailure();
  return {kLinkNotOpen, kTextCommunicationError, QStringLiteral("no connection to ") + address()};
}

Delivery TcpLink::sendCommand(const QByteArray &command, const StopToken &) {
  socket_->write(command);
  handed_ += command.size();
  socket_->flush();
  return {};
}

int TcpLink::queuePollMs(qint64 leftMs) const {
  // Bytes still in the socket object give an event when they leave.
  return socket_ && socket_->bytesToWrite() > 0 ? linkSleepMs(leftMs) : kQueuePollMs;
}

Delivery TcpLink::send(const QByteArray &bytes, const StopToken &stop, qint64 lines) {
  if (!isOpen()) {
    Delivery result;
    result.failure = notOpenFailure();
    result.total = handed_;
    result.delivered = delivered();
    return result;
  }
  socket_->write(bytes);
  handed_ += bytes.size();
  countLines(lines);
  socket_->flush();
  // What is on its way and not yet in the printer's hands is kept to a
  // window, so a stop takes effect soon and progress stays near the truth.
  return awaitDelivered(kWindow, stop);
}

Delivery TcpLink::flush(const StopToken &stop, const DeliveryProgress &progress) {
  return awaitDelivered(0, stop, progress);
}

void TcpLink::close() {
  if (!socket_) return;
  QTcpSocket *s = socket_.get();
  if (s->state() == QAbstractSocket::ConnectedState) {
    readArrived();
    const int graceMs = closeGraceMs(timeoutSeconds_);
    // What the socket object still holds goes out first, for a while.
    QElapsedTimer clock;
    clock.start();
    while (s->bytesToWrite() > 0 && !peerClosed_ && clock.elapsed() < graceMs) {
      s->flush();
      EventWait::sleep(linkSleepMs(graceMs - clock.elapsed()));
    }
    readArrived();
    const qintptr fd = s->socketDescriptor();
    if (fd >= 0 && !peerClosed_) ::shutdown(int(fd), SHUT_WR);
    QElapsedTimer quiet;
    quiet.start();
    // A printer that never falls quiet holds the close no longer than a reply may take.
    const qint64 longestMs = std::max<qint64>(graceMs, timeoutMs());
    qint64 seen = acks_.acknowledged() + received_.size();
    while (!peerClosed_ && s->state() == QAbstractSocket::ConnectedState && !everyLineAcknowledged() &&
           quiet.elapsed() < graceMs && clock.elapsed() < longestMs) {
      EventWait::sleep(linkSleepMs(graceMs - quiet.elapsed()));
      readArrived();
      const qint64 now = acks_.acknowledged() + received_.size();
      if (now != seen) {
        seen = now;
        quiet.restart();
      }
    }
    readArrived();
  }
  undeliveredAtClose_ = waiting();
  release();
}

qint64 TcpLink::closeDiscarding() {
  if (!socket_) return delivered();
  readArrived();
  // Bytes in the system's queue may be on the wire already; those still in
  // the socket object never left.
  const qint64 reached = handed_ - socket_->bytesToWrite();
  const qintptr fd = socket_->socketDescriptor();
  if (fd >= 0) {
    // A zero linger makes the close a reset: the queue is dropped, not sent.
    const ::linger drop{1, 0};
    ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
  }
  undeliveredAtClose_ = handed_ - reached;
  release();
  return reached;
}

void TcpLink::release() {
  QTcpSocket *s = socket_.get();
  QObject::disconnect(s, nullptr, nullptr, nullptr);
  s->abort();
  // The socket may be the sender of the signal being handled.
  socket_.release()->deleteLater();
  peerClosed_ = false;
}

}  // namespace links
