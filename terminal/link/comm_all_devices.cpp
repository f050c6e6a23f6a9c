/*
 * Forwards each link operation to the serial or TCP/IP functions, chosen by the link type of the
 * ClassComm remembered in one process-wide CommAllDevicesState. AllDevices_Initialise or
 * AllDevices_Open remembers that ClassComm; AllDevices_Close and AllDevices_Release forget it.
 * While none is remembered, the choice reads as 0, and every operation does nothing or returns
 * false or 0. AllDevices_Release also resets both links' settings to their defaults.
 */
#include "link/comm_all_devices.h"

#include "link/comm_serial.h"
#include "link/comm_tcpip.h"

namespace links {

namespace {
// The link choice, read once at the start of each call.
int32_t currentChoice() {
  const ClassComm *comm = commAllDevices().comm;
  // 0 matches neither link, so each switch takes its default case.
  return comm ? comm->GlobTypeCommunication : 0;
}
}  // namespace

CommAllDevicesState &commAllDevices() {
  // A function-local static, built on first use and shared by every caller.
  static CommAllDevicesState state;
  return state;
}

bool AllDevices_Initialise(int32_t type, ClassGeneralComm *general, ClassComm *comm,
                           platform::WinsockControl *client) {
  CommAllDevicesState &s = commAllDevices();
  // A null argument keeps whatever was remembered before.
  if (general) s.general = general;
  if (comm) {
    s.comm = comm;
    // The settings are loaded before the client is set, so the port and address it receives are
    // the loaded ones.
    comm->InitialiseDevicesMemory(type);
  }
  if (client) {
    if (comm)
      TcpIp_SetClient(client, comm->cCommTcpIpPort.NumPortClient, comm->cCommTcpIpPort.Adress, nullptr);
    else
      TcpIp_SetClient(client, 0, QString(), nullptr);
  }
  return true;
}

void AllDevices_Prepare(const ClassGeneralComm *general, const ClassSerialHigh *serial, uint16_t clientPort,
                        const QString &clientAddress, uint16_t serverPort, const QString &) {
  switch (currentChoice()) {
    case kLinkTcpIp:
      TcpIp_SetClientPort(clientPort, clientAddress);
      TcpIp_SetServerPort(serverPort);
      break;
    case kLinkSerial: Serial_ApplySettings(general, serial); break;
    default: break;
  }
}

bool AllDevices_Open(ClassComm *comm, ClassGeneralComm *general, const QVariant &ignored, QObject *owner,
                     int32_t drainMode) {
  CommAllDevicesState &s = commAllDevices();
  if (general) s.general = general;
  // comm is stored even when null; the choice then reads 0, so the dereferences below happen only
  // with a non-null comm.
  s.comm = comm;
  switch (currentChoice()) {
    case kLinkTcpIp: return TcpIp_Open(general, &comm->cCommTcpIpPort, ignored, owner, drainMode);
    case kLinkSerial: return Serial_Open(general, &comm->cCommSerialPort, ignored, owner, drainMode);
    default: return false;
  }
}

int32_t AllDevices_SendAndReceive(const QString &command, int32_t replyFlags) {
  CommAllDevicesState &s = commAllDevices();
  switch (currentChoice()) {
    case kLinkTcpIp: {
      const int32_t length = TcpIp_SendAndReceive(command, replyFlags);
      // The reply is copied only for a known link; otherwise the previous reply stays.
      s.AllDevices_Reply = commTcpIp().TcpIp_Reply;
      return length;
    }
    case kLinkSerial: {
      const int32_t length = Serial_SendAndReceive(command, replyFlags);
      s.AllDevices_Reply = commSerial().Serial_Reply;
      return length;
    }
    default: return 0;
  }
}

bool AllDevices_SendString(const QString &text) {
  switch (currentChoice()) {
    case kLinkTcpIp: return TcpIp_SendString(text);
    case kLinkSerial: return Serial_SendString(text);
    default: return false;
  }
}

void AllDevices_SendFile(const QString &fileName) {
  switch (currentChoice()) {
    case kLinkTcpIp: TcpIp_SendFile(fileName); break;
    case kLinkSerial: Serial_SendFile(fileName); break;
    default: break;
  }
}

void AllDevices_Close() {
  switch (currentChoice()) {
    case kLinkTcpIp: TcpIp_Close(); break;
    case kLinkSerial: Serial_Close(); break;
    default: break;
  }
  // Until the next Open or Initialise, every operation falls to its default case.
  commAllDevices().comm = nullptr;
}

void AllDevices_Release() {
  commAllDevices().comm = nullptr;
  commAllDevices().general = nullptr;
  Serial_ReleaseSettings();
  TcpIp_ReleaseSettings();
}

void AllDevices_End() {
  switch (currentChoice()) {
    case kLinkTcpIp: TcpIp_CloseAll(); break;
    // The serial link has no separate full shutdown, so End closes it as Close does, but keeps
    // comm remembered.
    case kLinkSerial: Serial_Close(); break;
    default: break;
  }
}

}  // namespace links
