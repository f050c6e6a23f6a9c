/*
 * Sets the global link type and loads the chosen port's settings over its defaults.
 */
#include "link/class_comm.h"

namespace links {

int16_t ClassComm::InitialiseDevicesMemory(int32_t type) {
  // Any other type stays serial but loads no settings; always returns 0.
  GlobTypeCommunication = kLinkSerial;
  if (type == kLinkTcpIp) {
    GlobTypeCommunication = kLinkTcpIp;
    cCommTcpIpPort.SetDefaultValues();
    cCommTcpIpPort.LoadValues();
  } else if (type == kLinkSerial) {
    cCommSerialPort.SetDefaultValues();
    cCommSerialPort.LoadValues();
  }
  return 0;
}

}  // namespace links
