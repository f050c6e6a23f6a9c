/*
 * Listen opens a QTcpServer whose incoming connections are parked in a process-wide table under
 * fresh ids and announced by ConnectionRequest. Accept takes one out of that table, closes any
 * listener and adopts the socket, whose Qt signals become DataArrival, SendComplete, CloseEvent
 * and Error. The state goes from Closed to Listening, then Connected, then Closing or Error, and
 * Close sets it back to Closed from any state. Methods return false through raise, which keeps the
 * number and text for LastError.
 */
#include "winsock_control.h"

#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace platform {

namespace {

// Connections waiting for an Accept, by request id, shared by every control
// (a listener typically closes itself and then accepts).
QMap<long, QPointer<QTcpSocket>> &pendingRequests() {
  static QMap<long, QPointer<QTcpSocket>> requests;
  return requests;
}
// The counter is shared by every control and starts at 1, so two listeners never hand out the same
// id.
long nextRequestId = 1;

// Any Qt error not listed maps to sckUnknownError (40000).
int errorNumber(QAbstractSocket::SocketError e) {
  switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return WinsockControl::sckConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError: return WinsockControl::sckConnectionReset;
    case QAbstractSocket::HostNotFoundError: return WinsockControl::sckHostNotFound;
    case QAbstractSocket::SocketTimeoutError: return WinsockControl::sckTimedout;
    case QAbstractSocket::NetworkError: return WinsockControl::sckNetworkUnreachable;
    case QAbstractSocket::AddressInUseError: return WinsockControl::sckAddressInUse;
    default: return WinsockControl::sckUnknownError;
  }
}

}  // namespace

WinsockControl::WinsockControl(QObject *parent) : QObject(parent) {}

WinsockControl::~WinsockControl() { Close(); }

quint16 WinsockControl::LocalPort() const {
  if (server && server->isListening()) return server->serverPort();
  if (socket) return socket->localPort();
  return localPort;
}

qint64 WinsockControl::BytesReceived() const { return socket ? socket->bytesAvailable() : 0; }

// StateChanged fires only on a real change, so a second Close on a closed control emits nothing.
void WinsockControl::setState(int value) {
  if (state == value) return;
  state = value;
  emit StateChanged(value);
}

// Always false, so callers can write "return raise(...)".
bool WinsockControl::raise(int number, const QString &description) {
  lastError = number;
  lastErrorDescription = description;
  return false;
}

// The member is cleared and the old socket's signals to this control are cut first, so its late
// disconnected or error signals cannot reach the handlers set up in adopt.
void WinsockControl::dropSocket() {
  if (!socket) return;
  QTcpSocket *old = socket;
  socket = nullptr;
  old->disconnect(this);
  // Bytes already handed over still go out before the connection ends.
  if (old->state() == QAbstractSocket::ConnectedState) {
    QObject::connect(old, &QAbstractSocket::disconnected, old, &QObject::deleteLater);
    old->disconnectFromHost();
    // A socket that is already unconnected after the call is scheduled for deletion here directly.
    if (old->state() == QAbstractSocket::UnconnectedState) old->deleteLater();
  } else {
    old->abort();
    old->deleteLater();
  }
}

// Parenting to the control deletes the socket with it. The handlers test socket because dropSocket
// sets it to null before tearing down.
void WinsockControl::adopt(QTcpSocket *s) {
  socket = s;
  s->setParent(this);
  connect(s, &QTcpSocket::readyRead, this, [this] {
    if (socket) emit DataArrival(socket->bytesAvailable());
  });
  connect(s, &QTcpSocket::bytesWritten, this, [this] {
    // Partial drains emit nothing; SendComplete comes once the write buffer is empty.
    if (socket && socket->bytesToWrite() == 0) emit SendComplete();
  });
  // Both the disconnected signal and RemoteHostClosedError lead here. The sckConnected check makes
  // CloseEvent fire once.
  connect(s, &QAbstractSocket::disconnected, this, [this] {
    if (state == sckConnected) {
      setState(sckClosing);
      emit CloseEvent();
    }
  });
  connect(s, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (!socket) return;
    if (e == QAbstractSocket::RemoteHostClosedError) {
      if (state == sckConnected) {
        setState(sckClosing);
        emit CloseEvent();
      }
      return;
    }
    raise(errorNumber(e), socket->errorString());
    setState(sckError);
    emit Error(lastError, lastErrorDescription);
  });
}

bool WinsockControl::Listen() {
  if (state != sckClosed)
    return raise(
        sckBadState,
        QStringLiteral("Wrong protocol or connection state for the requested transaction or request"));
  auto *srv = new QTcpServer(this);
  // On failure the server is deleted and the state stays Closed; for example, a port already in
  // use reports sckAddressInUse (10048).
  if (!srv->listen(QHostAddress::Any, localPort)) {
    const QString why = srv->errorString();
    const int number = errorNumber(srv->serverError());
    delete srv;
    return raise(number, why);
  }
  server = srv;
  connect(srv, &QTcpServer::newConnection, this, [this, srv] {
    while (QTcpSocket *incoming = srv->nextPendingConnection()) {
      // Detached from the server, so closing or deleting the listener, as Accept does, leaves
      // waiting sockets alive.
      incoming->setParent(nullptr);
      const long id = nextRequestId++;
      pendingRequests().insert(id, incoming);
      // One nobody accepts goes when its peer does.
      connect(incoming, &QAbstractSocket::disconnected, incoming, [id] {
        if (auto s = pendingRequests().take(id)) s->deleteLater();
      });
      emit ConnectionRequest(id);
    }
  });
  setState(sckListening);
  return true;
}

bool WinsockControl::Accept(long requestID) {
  // The entry leaves the table whether Accept succeeds or not; a socket deleted meanwhile gives a
  // null QPointer.
  QPointer<QTcpSocket> s = pendingRequests().take(requestID);
  if (!s || s->state() != QAbstractSocket::ConnectedState) {
    if (s) s->deleteLater();
    return raise(sckInvalidOp, QStringLiteral("Invalid operation"));
  }
  if (server) {
    server->close();
    server->deleteLater();
    server = nullptr;
  }
  // Any current connection is replaced.
  dropSocket();
  QObject::disconnect(s, &QAbstractSocket::disconnected, s, nullptr);  // pending clean-up
  adopt(s);
  setState(sckConnected);
  // Data may have come with the connection.
  if (s->bytesAvailable() > 0)
    QTimer::singleShot(0, this, [this] {
      if (socket && socket->bytesAvailable() > 0) emit DataArrival(socket->bytesAvailable());
    });
  return true;
}

bool WinsockControl::SendData(const QByteArray &data) {
  if (state != sckConnected || !socket)
    return raise(
        sckBadState,
        QStringLiteral("Wrong protocol or connection state for the requested transaction or request"));
  if (data.isEmpty()) {
    // Completion is still reported after SendData returns, as it is for real data.
    QTimer::singleShot(0, this, [this] { emit SendComplete(); });
    return true;
  }
  // A write that takes fewer bytes than given counts as a failure.
  if (socket->write(data) != data.size()) return raise(errorNumber(socket->error()), socket->errorString());
  // Hand the bytes to the OS now rather than on a later turn of the event
  // loop: when it takes them all, the completion is known at once.
  socket->flush();
  return true;
}

QByteArray WinsockControl::GetData(qint64 maxLength) {
  if (!socket) return {};
  // A length of zero or less reads everything waiting.
  return maxLength > 0 ? socket->read(maxLength) : socket->readAll();
}

// Works from any state, and the destructor calls it.
void WinsockControl::Close() {
  if (server) {
    server->close();
    server->deleteLater();
    server = nullptr;
  }
  dropSocket();
  setState(sckClosed);
}

}  // namespace platform
