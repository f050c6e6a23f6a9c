// The serial link against a printer on the far end of a pseudo-terminal,
// and the serial pieces around it: port names and devices, the line block,
// the reply-end rules.
#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/reply_end.h"
#include "link/serial_devices.h"
#include "link/serial_link.h"
#include "link_test_support.h"
#include "platform/serial.h"
#include "support/when_ready.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace links;
using linktest::PtyPrinter;
using linktest::Step;

namespace {

// The COM number the fixture maps to the pseudo-terminal; where() and every failure text name it
// as COM5.
constexpr int16_t kPort = 5;

// Members are built in declaration order, so appFirst exists before the printer, the port map and
// the link classes that use them.
class SerialLinkPty : public ::testing::Test {
 protected:
  // Runs after the members are built: COM5 is mapped to the printer's device, so a link opening
  // port 5 reaches the pseudo-terminal, and a 20 second timeout bounds each wait.
  void SetUp() override {
    ports.map(kPort, printer.device());
    port.NumPort = kPort;
    general.iTimeOutInSeconds = 20;
  }
  // The port as failure texts end with it, such as "COM5 (/dev/pts/3)" when the printer's device
  // is /dev/pts/3.
  QString where() const { return QStringLiteral("COM5 (%1)").arg(QString::fromStdString(printer.device())); }

  linktest::AppFirst appFirst;
  PtyPrinter printer;
  linktest::PortMap ports;
  ClassSerialHigh port;
  ClassGeneralComm general;
};

}  // namespace

// Serial_PortName gives the Windows device path; serialDeviceForPath maps COMn to /dev/ttyS(n-1)
// unless the port map holds a device for n, as COM12 goes to /dev/ttyS11 and then to /dev/ttyUSB0.
// The "com" prefix matches in any case, and a path that is already a device passes unchanged.
TEST(SerialLinkNames, PortNameAndDevice) {
  EXPECT_EQ(Serial_PortName(12), QStringLiteral("\\\\.\\COM12"));
  EXPECT_EQ(Serial_PortName(1), QStringLiteral("\\\\.\\COM1"));
  linktest::PortMap map;
  EXPECT_EQ(platform::serialDeviceForPath("\\\\.\\COM12"), "/dev/ttyS11");
  map.map(12, "/dev/ttyUSB0");
  EXPECT_EQ(platform::serialDeviceForPath("\\\\.\\COM12"), "/dev/ttyUSB0");
  EXPECT_EQ(platform::serialDeviceForPath("\\\\.\\com12"), "/dev/ttyUSB0");
  EXPECT_EQ(platform::serialDeviceForPath("COM1"), "/dev/ttyS0");
  EXPECT_EQ(platform::serialDeviceForPath("/dev/pts/3"), "/dev/pts/3");
}

// Row two traced: 19200 baud, 7 bits, flow 1003, parity 1005 and stop 1012 give DCB parity 2 and
// stop bits 2, with CSTOPB, CRTSCTS, IXON and IXOFF all set on the line.
TEST_F(SerialLinkPty, OpensAndConfiguresTheLine) {
  // A pseudo-terminal keeps no character size or parity in its termios, so
  // those are checked in the block the port holds; the rest on the line.
  struct Row {
    // Settings written into the port and the general settings before the link opens.
    int32_t speed, bits, flow, parity, stop;
    // The values the port's own block must hold, since the pseudo-terminal keeps no parity.
    uint8_t dcbParity, dcbStop;
    // Masks of termios bits that must be set, and bits that must be clear, once the link is open.
    tcflag_t cflagSet, cflagClear, iflagSet, iflagClear;
  } rows[] = {
      {9600, 8, 1001, 1007, 1010, 0, 0, 0, CSTOPB | CRTSCTS, 0, IXON | IXOFF},
      {19200, 7, 1003, 1005, 1012, 2, 2, CSTOPB | CRTSCTS, 0, IXON | IXOFF, 0},
      {128000, 8, 1004, 1006, 1010, 1, 0, CRTSCTS, CSTOPB, 0, IXON | IXOFF},
      {921600, 5, 1002, 1008, 1010, 3, 0, 0, CSTOPB | CRTSCTS, 0, IXON},
      {4800, 6, 1001, 1009, 1012, 4, 2, CSTOPB, CRTSCTS, 0, IXON},
  };
  for (const Row &row : rows) {
    port.Speed = row.speed;
    general.DataBits = row.bits;
    general.DataControl = row.flow;
    general.Parity = row.parity;
    general.StopBit = row.stop;
    SerialLink link(port, general);
    // open returns a failure that tests false when the port opened.
    ASSERT_FALSE(link.open({})) << row.speed;
    ASSERT_TRUE(link.isOpen());
    const platform::HANDLE h = link.handle();
    platform::DCB dcb;
    ASSERT_TRUE(platform::GetCommState(h, &dcb));
    EXPECT_EQ(dcb.BaudRate, uint32_t(row.speed));
    EXPECT_EQ(dcb.ByteSize, row.bits);
    // The XON and XOFF limits are the same for every row, whatever flow control it asks for.
    EXPECT_EQ(dcb.XonLim, 80);
    EXPECT_EQ(dcb.XoffLim, 200);
    EXPECT_EQ(dcb.Parity, row.dcbParity);
    EXPECT_EQ(dcb.StopBits, row.dcbStop);
    struct termios tio {};
    // The descriptor under the handle lets tcgetattr read the line as the system holds it, not as
    // the port block says.
    ASSERT_EQ(::tcgetattr(platform::serialDescriptor(h), &tio), 0);
    EXPECT_EQ(tio.c_cflag & row.cflagSet, row.cflagSet) << row.speed;
    EXPECT_EQ(tio.c_cflag & row.cflagClear, 0u) << row.speed;
    EXPECT_EQ(tio.c_iflag & row.iflagSet, row.iflagSet) << row.speed;
    EXPECT_EQ(tio.c_iflag & row.iflagClear, 0u) << row.speed;
    // Echo is off in every row, so nothing sent comes back as a false reply.
    EXPECT_EQ(tio.c_lflag & ECHO, 0u);
    // The next row opens the same device, and a second open is refused while a link still holds
    // it.
    link.close();
    EXPECT_FALSE(link.isOpen());
  }
}

// The port is opened directly with DSR flow and abort-on-error set, then flow control 1003 is
// applied to the two flag bytes read back, and only the bits it handles may change.
TEST(SerialLine, FlowControl1003ClearsDsrFlowReadBack) {
  linktest::app();
  PtyPrinter printer;
  // A port whose state reads back with DSR flow on, as another program left it.
  const platform::HANDLE h =
      platform::CreateFileA(printer.device().c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE, 1,
                            nullptr, platform::OPEN_EXISTING, 0, 0);
  ASSERT_NE(h, platform::INVALID_HANDLE_VALUE);
  platform::DCB dcb;
  ASSERT_TRUE(platform::GetCommState(h, &dcb));
  dcb.BaudRate = 9600;
  dcb.flags |= platform::dcb::fOutxDsrFlow | platform::dcb::fAbortOnError;
  ASSERT_TRUE(platform::SetCommState(h, &dcb));
  platform::DCB back;
  ASSERT_TRUE(platform::GetCommState(h, &back));
  EXPECT_EQ(back.flags, dcb.flags);
  // Kept to compare the bits flow control must leave alone.
  const uint32_t before = back.flags;

  ClassGeneralComm general;
  // Flow control works on two bytes of the DCB flag word and is written back through setFlagBytes
  // before SetCommState.
  uint8_t a = back.flagByteA(), b = back.flagByteB();
  general.DataControl = 1003;
  general.PrepareDCB_FlowControl(a, b);
  back.setFlagBytes(a, b);
  ASSERT_TRUE(platform::SetCommState(h, &back));
  platform::DCB after;
  ASSERT_TRUE(platform::GetCommState(h, &after));
  using namespace platform::dcb;
  EXPECT_EQ(after.flags & fOutxDsrFlow, 0u);
  EXPECT_EQ(after.flags & fAbortOnError, 0u);
  EXPECT_NE(after.flags & fOutX, 0u);
  EXPECT_NE(after.flags & fInX, 0u);
  // The handshake bit is set; the low bit of the RTS control stays as read.
  EXPECT_EQ(rtsControl(after.flags), platform::RTS_CONTROL_HANDSHAKE | platform::RTS_CONTROL_ENABLE);
  // Byte B loses the bits of 0x63 and gains those of 0x23: a byte B of 0x41 becomes (0x41 & 0x9C)
  // | 0x23 = 0x23.
  EXPECT_EQ(after.flagByteB(), (before >> 8 & 0xFF & ~0x63) | 0x23);
  // Everything else as read.
  const uint32_t touched = fOutxDsrFlow | fOutX | fInX | (3u << fRtsControlShift) | fAbortOnError;
  EXPECT_EQ(after.flags & ~touched, before & ~touched);
  EXPECT_EQ(dtrControl(after.flags), platform::DTR_CONTROL_ENABLE);
  // Released so no later open finds the device held.
  platform::CloseHandle(h);
}

// Every failure to open names the port and its device.
TEST_F(SerialLinkPty, OpenFailuresNameThePort) {
  // Each in the system's own words, the codes staying Win32's.
  struct Row {
    // A label printed with each failure.
    const char *what;
    // The device COM5 is mapped to for the row.
    std::string device;
    // The errno whose system text the failure must quote.
    int systemError;
    // The Win32 code GetLastError must give after the failure.
    platform::DWORD code;
  } rows[] = {
      {"missing", "/dev/does-not-exist", ENOENT, platform::ERROR_FILE_NOT_FOUND},
      {"not a serial device", "/dev/null", ENOTTY, platform::ERROR_FILE_NOT_FOUND},
  };
  // Both a missing device and one that is no terminal leave ERROR_FILE_NOT_FOUND as the last
  // error, though their texts differ.
  for (const Row &row : rows) {
    ports.map(kPort, row.device);
    SerialLink link(port, general);
    const LinkFailure f = link.open({});
    EXPECT_EQ(f.code, kLinkOpenFailed) << row.what;
    EXPECT_EQ(f.textNumber, kTextSerialPortNotOpened) << row.what;
    EXPECT_TRUE(f.detail.endsWith(QStringLiteral("(COM5 (%1))").arg(QString::fromStdString(row.device))))
        << f.detail.toStdString();
    EXPECT_TRUE(f.detail.contains(QString::fromLocal8Bit(std::strerror(row.systemError))))
        << row.what << ": " << f.detail.toStdString();
    EXPECT_EQ(platform::GetLastError(), row.code) << row.what;
    EXPECT_FALSE(link.isOpen());
  }

  // Busy: another program holds the device.
  ports.map(kPort, printer.device());
  // A share mode of 0 holds the device for this handle alone, so the link's open below must fail
  // with the busy text.
  const platform::HANDLE other =
      platform::CreateFileA(printer.device().c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE, 0,
                            nullptr, platform::OPEN_EXISTING, 0, 0);
  ASSERT_NE(other, platform::INVALID_HANDLE_VALUE);
  {
    SerialLink link(port, general);
    const LinkFailure f = link.open({});
    EXPECT_EQ(f.code, kLinkOpenFailed);
    EXPECT_TRUE(f.detail.endsWith('(' + where() + ')')) << f.detail.toStdString();
    EXPECT_TRUE(f.detail.contains(QString::fromLocal8Bit(std::strerror(EBUSY)))) << f.detail.toStdString();
  }
  // Let go so the first link below can open the port.
  platform::CloseHandle(other);

  // Two links on one port: the second is refused while the first holds it.
  SerialLink first(port, general);
  // A second open of an open link also reports no failure and leaves the port held.
  ASSERT_FALSE(first.open({}));
  EXPECT_FALSE(first.open({}));  // opening an open link changes nothing
  SerialLink second(port, general);
  // The second link is refused while the first holds the device, and the first stays open.
  EXPECT_EQ(second.open({}).code, kLinkOpenFailed);
  EXPECT_TRUE(first.isOpen());
}

// One and a half stop bits are refused by SetCommState, so open reports a communication error
// naming SetCommState and the port, and the link is left closed.
TEST_F(SerialLinkPty, LineTheSystemCannotTakeClosesThePort) {
  general.StopBit = 1011;  // one and a half stop bits
  {
    SerialLink link(port, general);
    const LinkFailure f = link.open({});
    EXPECT_EQ(f.code, kLinkOpenFailed);
    EXPECT_EQ(f.textNumber, kTextCommunicationError);
    EXPECT_TRUE(f.detail.startsWith("SetCommState: ")) << f.detail.toStdString();
    EXPECT_TRUE(f.detail.endsWith('(' + where() + ')')) << f.detail.toStdString();
    EXPECT_FALSE(link.isOpen());
  }
  // The port was let go: a good configuration opens it again.
  general.StopBit = 1010;
  // Only opens if the failed open let the device go; a port still held would be refused as busy.
  SerialLink link(port, general);
  EXPECT_FALSE(link.open({}));
}

// With no open port, exchange ends Failed and send returns an incomplete delivery, both with
// kLinkNotOpen; close does nothing and the printer gets no bytes.
TEST_F(SerialLinkPty, NothingGoesThroughALinkThatIsNotOpen) {
  SerialLink link(port, general);
  const ExchangeResult r = link.exchange("ZS", kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::Failed);
  EXPECT_EQ(r.failure.code, kLinkNotOpen);
  EXPECT_EQ(r.failure.detail, "the port is not open (" + where() + ')');
  const Delivery d = link.send("ZS", {});
  EXPECT_EQ(d.failure.code, kLinkNotOpen);
  EXPECT_FALSE(d.complete());
  link.close();  // nothing to do
  EXPECT_TRUE(printer.received().empty());
}

// What the printer sent before the port opened (a late reply to an earlier
// command) never passes for the reply to the next command.
TEST_F(SerialLinkPty, InputWaitingAtOpenIsPurged) {
  // The stale bytes hold both an ESC DONE and an OK with line feed, so left on the line they would
  // end the next reply.
  const std::string stale =
      "stale\x1b"
      "DONE OK\n";
  printer.write(stale);
  // The bytes wait on the line before the link opens.
  const int fd = ::open(printer.device().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int waiting = 0;
  QElapsedTimer t;
  t.start();
  // Polls FIONREAD until every stale byte has arrived or 20 seconds have passed; a failing ioctl
  // keeps the loop going.
  while ((::ioctl(fd, FIONREAD, &waiting) != 0 || waiting < int(stale.size())) && t.elapsed() < 20000)
    EventWait::sleep(1);
  ::close(fd);
  // Confirms the stale bytes were really waiting before the link opened.
  ASSERT_EQ(waiting, int(stale.size()));

  SerialLink link(port, general);
  ASSERT_FALSE(link.open({}));
  // The printer is scripted to answer the next command with "fresh OK\n".
  printer.run({{2, 0, "fresh OK\n"}});
  const ExchangeResult r = link.exchange("ZS", kReplyOkLf, {});
  EXPECT_EQ(r.end, ExchangeEnd::Complete);
  // Only the fresh answer arrives, so the bytes waiting at open were dropped.
  EXPECT_EQ(r.reply, "fresh OK\n");
}

// The printer sends "half" and is hung up mid-reply; the exchange ends PeerClosed with kLinkLost,
// a detail naming ReadFile and the port, and keeps the partial reply.
TEST_F(SerialLinkPty, DeviceVanishingDuringAWaitIsReported) {
  general.iTimeOutInSeconds = 30;
  SerialLink link(port, general);
  ASSERT_FALSE(link.open({}));
  printer.run({{2, 0, "half"}});
  QByteArray shown;
  // The hang-up waits until the progress callback has shown "half", so the partial reply was read
  // before the device went away.
  testsupport::WhenReady hangUp([&] { return shown == "half"; }, [&] { printer.hangUp(); });
  // The progress callback adds each piece as it is read.
  const ExchangeResult r = link.exchange("ZS", kReplyOkLf, {}, [&](const QByteArray &p) { shown += p; });
  EXPECT_EQ(r.end, ExchangeEnd::PeerClosed);
  EXPECT_EQ(r.reply, "half");
  EXPECT_EQ(r.failure.code, kLinkLost);
  EXPECT_EQ(r.failure.textNumber, kTextCommunicationError);
  EXPECT_TRUE(r.failure.detail.startsWith("ReadFile: ")) << r.failure.detail.toStdString();
  EXPECT_TRUE(r.failure.detail.endsWith('(' + where() + ')')) << r.failure.detail.toStdString();
}

// With flags 1 a reply ends at ESC READY or ESC DONE in capitals, and with flags 0 at "OK\n"
// anywhere, so "xxOK\nyy" ends but "OK\r\n" does not. Flags 2 end any text, flags 8 only the empty
// one; flags 0xF0 and 0x10 end neither text shown.
TEST(ReplyIsComplete, Rules) {
  const QString esc(QChar(27));
  struct Row {
    QString text;
    uint8_t flags;
    bool complete;
  } rows[] = {
      {"abc" + esc + "READY\r", 1, true},
      {"abc" + esc + "READY\r", 0, false},
      {esc + "DONE", 1, true},
      {"DONE", 1, false},
      {esc + "done", 1, false},
      {esc + "REA", 1, false},
      {"", 8, true},
      {"x", 8, false},
      {"", 9, true},
      {"", 0, false},
      {"OK\n", 0, true},
      {"xxOK\nyy", 0, true},
      {"OK\r\n", 0, false},
      {"ok\n", 0, false},
      {"OK\n", 1, false},
      {"OK\n", 4, false},
      {"", 4, false},
      {"anything", 2, true},
      {"", 2, true},
      {"", 0xF0, false},
      {"OK\n", 0x10, false},
  };
  for (const Row &row : rows)
    EXPECT_EQ(ReplyIsComplete(row.text, row.flags), row.complete)
        << row.text.toStdString() << " flags " << int(row.flags);
}

// A device recorded for COM3 replaces the /dev/ttyS2 default and is what the COM3 path resolves
// to, so it is what a link on COM3 opens.
TEST(SerialDevices, RecordedChoiceIsWhatTheLinkOpens) {
  linktest::PortMap map;
  EXPECT_EQ(deviceForComPort(3), "/dev/ttyS2");
  ASSERT_TRUE(recordComPortDevice(3, "/dev/ttyACM0"));
  EXPECT_EQ(deviceForComPort(3), "/dev/ttyACM0");
  EXPECT_EQ(platform::serialDeviceForPath(Serial_PortName(3).toStdString()), "/dev/ttyACM0");
  for (const SerialDevice &d : availableSerialDevices())
    EXPECT_TRUE(d.device.startsWith("/dev/tty")) << d.device.toStdString();
}

// The watch, fed a growing reply, must agree with ReplyIsComplete on the whole text at each step
// for every text, flag set and piece size from 1 to 7.
TEST(ReplyEndWatch, EndsWhereTheWholeTextTestEnds) {
  const QString esc(QChar(27));
  const QString texts[] = {
      "abc" + esc + "READY\r",
      "xx" + esc + "DONE",
      "data OK\nmore",
      "OK\r\nOK\n",
      esc + esc + "READ" + esc + "READY",
      "no end at all",
      "",
  };
  // Flag sets taken from the ReplyIsComplete rules, 9 joining 8 and 1.
  const uint8_t flagSets[] = {0, 1, 2, 8, 9};
  for (const QString &text : texts) {
    for (uint8_t flags : flagSets) {
      // Every split into pieces of one size, so end texts straddle pieces.
      for (int size = 1; size <= 7; ++size) {
        // A fresh watch for each split, since a watch keeps state between calls.
        ReplyEndWatch watch;
        QString reply;
        // The waits end at the first completion: up to there both agree.
        for (qsizetype at = 0; at < text.size(); at += size) {
          reply += text.mid(at, size);
          const bool whole = ReplyIsComplete(reply, flags);
          EXPECT_EQ(watch.isComplete(reply, flags), whole)
              << text.toStdString() << " flags " << int(flags) << " size " << size;
          // Past the first completion the watch is not compared.
          if (whole) break;
        }
      }
    }
  }
}
