// A TCP socket control in the server role, with the state values and events
// of the Winsock control the terminal was written against, on QTcpSocket and
// QTcpServer. Events are Qt signals; a failing method returns
// false and leaves its reason in LastError/LastErrorDescription (the control
// raised a run-time error there).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace platform {

class WinsockControl : public QObject {
  Q_OBJECT
 public:
  enum StateValue {
    sckClosed = 0,
    sckOpen = 1,
    sckListening = 2,
    sckConnectionPending = 3,
    sckResolvingHost = 4,
    sckHostResolved = 5,
    sckConnecting = 6,
    sckConnected = 7,
    sckClosing = 8,
    sckError = 9,
  };
  enum ErrorNumber {
    sckInvalidOp = 40020,
    sckBadState = 40006,
    sckAddressInUse = 10048,
    sckNetworkUnreachable = 10051,
    sckConnectionReset = 10054,
    sckTimedout = 10060,
    sckConnectionRefused = 10061,
    sckHostNotFound = 11001,
    sckUnknownError = 40000,
  };

  explicit WinsockControl(QObject *parent = nullptr);
  ~WinsockControl() override;

  // The port listened on; after Listen with port 0, the one the system chose.
  quint16 LocalPort() const;
  void setLocalPort(quint16 port) { localPort = port; }
  int State() const { return state; }
  qint64 BytesReceived() const;

  bool Listen();
  // Takes over the connection of a ConnectionRequest (this or another control's).
  bool Accept(long requestID);
  bool SendData(const QByteArray &data);
  // Reads what has arrived, at most `maxLength` bytes when it is positive.
  QByteArray GetData(qint64 maxLength = -1);
  void Close();

  int LastError() const { return lastError; }
  QString LastErrorDescription() const { return lastErrorDescription; }

 signals:
  void DataArrival(qint64 bytesTotal);
  void ConnectionRequest(long requestID);
  // The peer closed the connection.
  void CloseEvent();
  void SendComplete();
  void Error(int number, const QString &description);
  void StateChanged(int state);

 private:
  void setState(int value);
  void adopt(QTcpSocket *socket);
  void dropSocket();
  bool raise(int number, const QString &description);

  quint16 localPort = 0;
  int state = sckClosed;
  int lastError = 0;
  QString lastErrorDescription;
  QPointer<QTcpSocket> socket;
  QPointer<QTcpServer> server;
};

}  // namespace platform
