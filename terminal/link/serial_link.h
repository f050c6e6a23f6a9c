// The serial link as an object: one open port, owned here.
#pragma once

#include "link/link_base.h"
#include "platform/serial.h"

#include <memory>

class QSocketNotifier;

namespace links {

// The device name of a COM port number (\\.\COM3).
QString Serial_PortName(int16_t port);
// The line settings (speed, data bits, stop bits, parity, flow control,
// XON/XOFF limits) written into `dcb`.
void Serial_PrepareDCB(platform::DCB &dcb, const ClassSerialHigh &port, const ClassGeneralComm &general);

class SerialLink final : public LinkBase {
 public:
  SerialLink(const ClassSerialHigh &port, const ClassGeneralComm &general);
  ~SerialLink() override;

  QString address() const override;
  // Opens and configures the port; input already waiting there is purged,
  // so a late reply to an earlier command never passes for the next one's.
  LinkFailure open(const StopToken &stop) override;
  bool isOpen() const override { return handle_ != 0; }
  // Writes, keeping at most about 200 ms of line time in the port's
  // output queue; bytes count as delivered once they have left the queue.
  Delivery send(const QByteArray &bytes, const StopToken &stop, qint64 lines = -1) override;
  Delivery flush(const StopToken &stop, const DeliveryProgress &progress = {}) override;
  qint64 delivered() override;
  // Reads what has come and, unless every line sent is acknowledged,
  // listens until the printer has been quiet for closeGraceMs.
  void close() override;
  // Purges the output queue and closes without listening.
  qint64 closeDiscarding() override;

  platform::HANDLE handle() const { return handle_; }

 private:
  // Reads what is waiting; false when the device went away.
  bool readArrived() override;
  LinkFailure notOpenFailure() const override;
  LinkFailure lostFailure() const override;
  int queuePollMs(qint64 leftMs) const override;
  LinkFailure deviceFailure(const char *call) const;

  ClassSerialHigh port_;
  ClassGeneralComm general_;
  platform::HANDLE handle_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  // Enabled only while a send waits for room in the output queue.
  std::unique_ptr<QSocketNotifier> writable_;
  QByteArray readBuffer_;
  qint64 delivered_ = 0;
};

}  // namespace links
