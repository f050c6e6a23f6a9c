// The TCP/IP link: a client control for the exchanges with the printer and,
// for the loop test, a server control that greets one peer and collects what
// it sends.
#pragma once

#include "link/class_general_comm.h"
#include "link/class_tcp_ip.h"
#include "winsock_control.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace links {

using platform::WinsockControl;

struct CommTcpIpState {
  QPointer<WinsockControl> TcpIp_ClientWinsock;
  ClassTcpIp *TcpIp_ClientSettings = nullptr;
  // A copy of the general settings last handed in.
  ClassGeneralComm TcpIp_General;
  QPointer<WinsockControl> TcpIp_ServerWinsock;
  ClassTcpIp *TcpIp_ServerSettings = nullptr;
  QPointer<QObject> TcpIp_Display;
  bool TcpIp_ReadyToSend = true;
  bool TcpIp_DataArrived = false;
  QString TcpIp_Buffer;
  QString TcpIp_Reply;
  bool TcpIp_ServerDataArrived = false;
  QString TcpIp_ServerBuffer;
  // Description of an error the control raised, until reported.
  QString pendingError;
};
CommTcpIpState &commTcpIp();

inline constexpr int kTcpIpFilePiece = 128;

// Remembers the client control and its port and address. The control's data
// arrival and send-complete events are connected to the handlers below the
// first time a control is handed in, so its owner need not forward them.
bool TcpIp_SetClient(WinsockControl *control, uint16_t port, const QString &address, QObject *display);
bool TcpIp_SetServer(WinsockControl *control, uint16_t port, QObject *display);
void TcpIp_SetClientPort(uint16_t port, const QString &address);
void TcpIp_SetServerPort(uint16_t port);

bool TcpIp_Open(ClassGeneralComm *general, ClassTcpIp *settings, const QVariant &ignored, QObject *display,
                int32_t drainMode);
int32_t TcpIp_SendAndReceive(const QString &command, int32_t replyFlags);
bool TcpIp_SendString(const QString &text);
void TcpIp_SendFile(const QString &fileName);
void TcpIp_Close();
void TcpIp_CloseAll();

QString TcpIp_Connect();
QString TcpIp_Listen();
QString TcpIp_CloseClient();
QString TcpIp_CloseServer();
QString TcpIp_RestartServer();
QString TcpIp_AcceptRequest(long requestID);

bool TcpIp_SendData(const QString &text);
bool TcpIp_WaitConnected(bool flush, int16_t seconds);
void TcpIp_Flush();
void TcpIp_ResetReception();
void TcpIp_TakeReception();

// Event handlers.
void TcpIp_ClientDataArrival(qint64 bytesTotal);
void TcpIp_SendComplete();
void TcpIp_ServerDataArrival(qint64 bytesTotal);
// Goes back to the default general settings.
void TcpIp_ReleaseSettings();
// Connects a server control's events (connection request, data arrival, peer
// closed) to the handlers above, for a window that has nothing to add.
void TcpIp_WireServerEvents(WinsockControl *control);

}  // namespace links
