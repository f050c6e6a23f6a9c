// Which link the terminal uses, with the settings of both links.
#pragma once

#include "link/class_serial_high.h"
#include "link/class_tcp_ip.h"

#include <cstdint>

namespace links {

enum LinkChoice : int32_t {
  kLinkTcpIp = 1000,
  kLinkSerial = 1001,
};

class ClassComm {
 public:
  int32_t GlobTypeCommunication = kLinkSerial;
  ClassSerialHigh cCommSerialPort;
  ClassTcpIp cCommTcpIpPort;

  // Chooses the link and loads its settings from the per-user store; an
  // unknown type keeps the serial link and loads nothing. Always 0.
  int16_t InitialiseDevicesMemory(int32_t type);
};

}  // namespace links
