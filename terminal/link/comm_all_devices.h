// The link front: the rest of the terminal talks to the printer through
// these operations, which forward to the serial or the TCP/IP link by the
// remembered ClassComm's link choice.
#pragma once

#include "link/class_comm.h"
#include "link/class_general_comm.h"
#include "link/class_serial_high.h"
#include "winsock_control.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace links {

struct CommAllDevicesState {
  ClassComm *comm = nullptr;
  ClassGeneralComm *general = nullptr;
  // The reply of the last exchange through a known link.
  QString AllDevices_Reply;
};
CommAllDevicesState &commAllDevices();
// The reply of the last AllDevices_SendAndReceive.
inline QString &AllDevices_Reply() { return commAllDevices().AllDevices_Reply; }

bool AllDevices_Initialise(int32_t type, ClassGeneralComm *general, ClassComm *comm,
                           platform::WinsockControl *client);
void AllDevices_Prepare(const ClassGeneralComm *general, const ClassSerialHigh *serial, uint16_t clientPort,
                        const QString &clientAddress, uint16_t serverPort, const QString &ignored = {});
bool AllDevices_Open(ClassComm *comm, ClassGeneralComm *general, const QVariant &ignored, QObject *owner,
                     int32_t drainMode);
int32_t AllDevices_SendAndReceive(const QString &command, int32_t replyFlags);
bool AllDevices_SendString(const QString &text);
void AllDevices_SendFile(const QString &fileName);
void AllDevices_Close();
void AllDevices_End();
// Forgets every settings object handed to the front and the links, for an
// owner that goes away before the program ends.
void AllDevices_Release();

}  // namespace links
