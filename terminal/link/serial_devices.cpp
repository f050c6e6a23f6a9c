/*
 * Lists the system's ttyS, ttyUSB and ttyACM serial ports for the settings dialog, and reads or
 * writes the device each COM number maps to through the platform layer's profile file.
 */
#include "link/serial_devices.h"

#include "platform/profile.h"
#include "platform/serial.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace links {

QList<SerialDevice> availableSerialDevices() {
  QList<SerialDevice> out;
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
    const QString name = info.portName();
    if (!name.startsWith("ttyS") && !name.startsWith("ttyUSB") && !name.startsWith("ttyACM")) continue;
    QString description = info.description();
    // The manufacturer goes in front of the description only when the description does not already
    // contain it, so the name is not repeated.
    if (!info.manufacturer().isEmpty() && !description.contains(info.manufacturer()))
      description = info.manufacturer() + ' ' + description;
    out.append({info.systemLocation(), description.trimmed()});
  }
  // Sorted by device path, giving name order.
  std::sort(out.begin(), out.end(),
            [](const SerialDevice &a, const SerialDevice &b) { return a.device < b.device; });
  return out;
}

QString deviceForComPort(int port) { return QString::fromStdString(platform::serialDeviceForPort(port)); }

bool recordComPortDevice(int port, const QString &device) {
  return platform::writeProfileString(platform::serialPortsFile(), "SerialPorts",
                                      "COM" + std::to_string(port), device.toStdString());
}

}  // namespace links
