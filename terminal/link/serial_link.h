// The serial link as an object: one open port, owned here.
#pragma once

#include "link/printer_link.h"
#include "platform/serial.h"

#include <memory>

class QSocketNotifier;

namespace links {

// The device name of a COM port number (\\.\COM3).
QString Serial_PortName(int16_t port);
// The line settings (speed, data bits, stop bits, parity, flow control,
// XON/XOFF limits) written into `dcb`.
void Serial_PrepareDCB(platform::DCB &dcb, const ClassSerialHigh &port, const ClassGeneralComm &general);

class SerialLink final : public PrinterLink {
 public:
  SerialLink(const ClassSerialHigh &port, const ClassGeneralComm &general);
  ~SerialLink() override;

  QString address() const override;
  // Opens and configures the port; input already waiting there is purged,
  // so a late reply to an earlier command never passes for the next one's.
  LinkFailure open(const StopToken &stop) override;
  bool isOpen() const override { return handle_ != 0; }
  ExchangeResult exchange(const QByteArray &command, uint8_t replyFlags, const StopToken &stop,
                          const ReplyPiece &onPiece = {}) override;
  // Writes, keeping at most about 200 ms of line time in the port's
  // output queue; bytes count as delivered once they have left the queue.
  Delivery send(const QByteArray &bytes, const StopToken &stop, qint64 lines = -1) override;
  Delivery flush(const StopToken &stop, const DeliveryProgress &progress = {}) override;
  qint64 handedOn() const override { return handed_; }
  qint64 delivered() override;
  QByteArray takeReceived() override;
  const AckCounter &acknowledgements() const override { return acks_; }
  // Reads what has come and, unless every line sent is acknowledged,
  // listens until the printer has been quiet for closeGraceMs.
  void close() override;
  // Purges the output queue and closes without listening.
  qint64 closeDiscarding() override;

  platform::HANDLE handle() const { return handle_; }

  static constexpr qint64 kReceivedBound = 4 * 1024 * 1024;

 private:
  // Reads what is waiting; false when the device went away.
  bool readArrived();
  LinkFailure deviceFailure(const char *call) const;
  qint64 timeoutMs() const { return qint64(general_.iTimeOutInSeconds) * 1000; }

  ClassSerialHigh port_;
  ClassGeneralComm general_;
  platform::HANDLE handle_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  // Enabled only while a send waits for room in the output queue.
  std::unique_ptr<QSocketNotifier> writable_;
  QByteArray received_;
  QByteArray readBuffer_;
  AckCounter acks_;
  qint64 handed_ = 0;
  qint64 delivered_ = 0;
  qint64 linesSent_ = 0;
  bool linesUnknown_ = false;
  // A reply being collected is kept whole.
  bool exchanging_ = false;
};

}  // namespace links
