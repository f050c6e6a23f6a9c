// The serial devices of this system, for the settings dialog's port choice,
// and the record of which device a COM number stands for.
#pragma once

#include <QList>
#include <QString>

namespace links {

struct SerialDevice {
  QString device;       // e.g. /dev/ttyUSB0
  QString description;  // e.g. the USB product name; may be empty
};

// ttyS, ttyUSB and ttyACM devices, in name order.
QList<SerialDevice> availableSerialDevices();
// The device COM `port` opens now.
QString deviceForComPort(int port);
// Makes COM `port` open `device` from now on (key COMn of [SerialPorts]).
bool recordComPortDevice(int port, const QString &device);

}  // namespace links
