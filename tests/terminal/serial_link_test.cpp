// The serial link against a printer on the far end of a pseudo-terminal.
#include "link/comm_serial.h"
#include "link/serial_link.h"
#include "link/link_globals.h"
#include "link/reply_end.h"
#include "link/serial_devices.h"
#include "link_test_support.h"
#include "platform/serial.h"
#include "support/when_ready.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <termios.h>

using namespace links;
using linktest::PtyPrinter;
using linktest::Step;

namespace {

constexpr int16_t kPort = 5;

class SerialModule : public ::testing::Test {
 protected:
  void SetUp() override {
    linktest::app();
    ports.map(kPort, printer.device());
    general.iTimeOutInSeconds = 20;
    serial.NumPort = kPort;
    GlobErrorCode = 0;
    waitFlags() = {};
  }
  void TearDown() override {
    Serial_Close();
    Serial_ReleaseSettings();
    waitFlags() = {};
  }
  bool open(int32_t drain = 0) { return Serial_Open(&general, &serial, {}, nullptr, drain); }
  static qint64 timed(const std::function<void()> &f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
  }

  linktest::AppFirst appFirst;
  PtyPrinter printer;
  linktest::PortMap ports;
  linktest::MessageCapture messages;
  ClassGeneralComm general;
  ClassSerialHigh serial;
};

}  // namespace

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

TEST_F(SerialModule, OpensAndConfiguresTheLine) {
  // A pseudo-terminal keeps no character size or parity in its termios, so
  // those are checked in the block the port holds; the rest on the line.
  struct Row {
    int32_t speed, bits, flow, parity, stop;
    uint8_t dcbParity, dcbStop;
    tcflag_t cflagSet, cflagClear, iflagSet, iflagClear;
  } rows[] = {
      {9600, 8, 1001, 1007, 1010, 0, 0, 0, CSTOPB, 0, IXON | IXOFF},
      {19200, 7, 1003, 1005, 1012, 2, 2, CSTOPB, 0, IXON | IXOFF, 0},
      {128000, 8, 1004, 1006, 1010, 1, 0, 0, CSTOPB, 0, IXON | IXOFF},
      {921600, 5, 1002, 1008, 1010, 3, 0, 0, CSTOPB, 0, IXON},
      {4800, 6, 1001, 1009, 1012, 4, 2, CSTOPB, 0, 0, IXON},
  };
  for (const Row &row : rows) {
    serial.Speed = row.speed;
    general.DataBits = row.bits;
    general.DataControl = row.flow;
    general.Parity = row.parity;
    general.StopBit = row.stop;
    ASSERT_TRUE(open()) << row.speed;
    const platform::HANDLE h = commSerial().Serial_Handle;
    ASSERT_NE(h, 0);
    platform::DCB dcb;
    ASSERT_TRUE(platform::GetCommState(h, &dcb));
    EXPECT_EQ(dcb.BaudRate, uint32_t(row.speed));
    EXPECT_EQ(dcb.ByteSize, row.bits);
    EXPECT_EQ(dcb.XonLim, 80);
    EXPECT_EQ(dcb.XoffLim, 200);
    struct termios tio {};
    ASSERT_EQ(::tcgetattr(platform::serialDescriptor(h), &tio), 0);
    EXPECT_EQ(dcb.Parity, row.dcbParity);
    EXPECT_EQ(dcb.StopBits, row.dcbStop);
    EXPECT_EQ(tio.c_cflag & row.cflagSet, row.cflagSet) << row.speed;
    EXPECT_EQ(tio.c_cflag & row.cflagClear, 0u) << row.speed;
    EXPECT_EQ(tio.c_iflag & row.iflagSet, row.iflagSet) << row.speed;
    EXPECT_EQ(tio.c_iflag & row.iflagClear, 0u) << row.speed;
    EXPECT_EQ(tio.c_lflag & ECHO, 0u);
    platform::COMMTIMEOUTS t;
    ASSERT_TRUE(platform::GetCommTimeouts(h, &t));
    EXPECT_EQ(t.ReadIntervalTimeout, 1u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 1u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 5000u);
    Serial_Close();
    EXPECT_EQ(commSerial().Serial_Handle, 0);
  }
  EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(SerialModule, FlowControl1003ClearsDsrFlowReadBack) {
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
  const uint32_t before = back.flags;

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
  EXPECT_EQ(after.flagByteB(), (before >> 8 & 0xFF & ~0x63) | 0x23);
  // Everything else as read.
  const uint32_t touched = fOutxDsrFlow | fOutX | fInX | (3u << fRtsControlShift) | fAbortOnError;
  EXPECT_EQ(after.flags & ~touched, before & ~touched);
  EXPECT_EQ(dtrControl(after.flags), platform::DTR_CONTROL_ENABLE);
  platform::CloseHandle(h);
}

TEST_F(SerialModule, OpenFailures) {
  struct Row {
    const char *what;
    std::string device;
    QString line2;
  } rows[] = {
      {"missing", "/dev/does-not-exist", "??1803:Port: 5"},
      {"not a serial device", "/dev/null", "??1803:Port: 5"},
  };
  for (const Row &row : rows) {
    ports.map(kPort, row.device);
    messages.lines.clear();
    EXPECT_FALSE(open()) << row.what;
    EXPECT_EQ(GlobErrorCode, kErrNoPortOpen) << row.what;
    EXPECT_EQ(messages.lines, QStringList({"??309", row.line2})) << row.what;
    EXPECT_EQ(commSerial().Serial_Handle, 0);
  }

  // Busy: another program holds the device.
  ports.map(kPort, printer.device());
  const platform::HANDLE other =
      platform::CreateFileA(printer.device().c_str(), platform::GENERIC_READ | platform::GENERIC_WRITE, 0,
                            nullptr, platform::OPEN_EXISTING, 0, 0);
  ASSERT_NE(other, platform::INVALID_HANDLE_VALUE);
  messages.lines.clear();
  EXPECT_FALSE(open());
  EXPECT_EQ(GlobErrorCode, kErrNoPortOpen);
  EXPECT_EQ(messages.lines, QStringList({"??309", "??1803:Port: 5"}));
  platform::CloseHandle(other);

  // Already open.
  ASSERT_TRUE(open());
  messages.lines.clear();
  EXPECT_FALSE(open());
  EXPECT_EQ(GlobErrorCode, kErrPortAlreadyOpen);
  EXPECT_EQ(messages.lines, QStringList({"??309", "??1803:Port: 5"}));
  EXPECT_NE(commSerial().Serial_Handle, 0);
}

TEST_F(SerialModule, LineTheSystemCannotTake) {
  general.StopBit = 1011;  // one and a half stop bits
  EXPECT_FALSE(open());
  EXPECT_EQ(messages.lines, QStringList({"??1812", "SetCommState"}));
  EXPECT_EQ(commSerial().Serial_Handle, 0);
  // The port was closed: a good configuration opens it again.
  general.StopBit = 1010;
  EXPECT_TRUE(open());
}

TEST_F(SerialModule, NoPortOpen) {
  EXPECT_EQ(Serial_SendAndReceive("ZS", 0), 0);
  EXPECT_EQ(GlobErrorCode, kErrNoPortOpen);
  EXPECT_TRUE(messages.lines.isEmpty());
  EXPECT_FALSE(Serial_SendString("ZS"));
  EXPECT_EQ(messages.lines, QStringList({"??1806", "??1812"}));
  EXPECT_EQ(Serial_Drain(), kSerialFailure);
  Serial_Close();  // nothing to do
}

TEST_F(SerialModule, ReplyEndRules) {
  struct Row {
    int32_t flags;
    std::vector<Step> script;
    QString reply;
    bool endsEarly;  // before the time-out
  } rows[] = {
      {0, {{3, 50, "xOK\nmore"}}, "xOK\nmore", true},
      {0, {{3, 50, "OK\r"}}, "OK\r", false},
      {1, {{3, 50, "abc\x1bREADY\r"}}, "abc\x1bREADY\r", true},
      {1,
       {{3, 50,
         "abc\x1b"
         "DONE"}},
       "abc\x1b"
       "DONE",
       true},
      {1, {{3, 50, "OK\n"}}, "OK\n", false},
      {2, {{3, 50, "x"}}, "x", true},
      {8, {}, "", true},
      {9, {}, "", true},
  };
  general.iTimeOutInSeconds = 4;
  for (const Row &row : rows) {
    ASSERT_TRUE(open());
    printer.run(row.script);
    const std::size_t sentBefore = printer.received().size();
    int32_t length = -1;
    const qint64 ms = timed([&] { length = Serial_SendAndReceive("ZS\r\n", row.flags); });
    EXPECT_EQ(commSerial().Serial_Reply, row.reply) << row.flags;
    EXPECT_EQ(length, row.reply.size()) << row.flags;
    if (row.endsEarly) {
      EXPECT_LT(ms, 3900) << row.flags;
    } else
      EXPECT_GE(ms, 3900) << row.flags;
    EXPECT_TRUE(printer.waitReceived(sentBefore + 4));
    Serial_Close();
    // The printer script waits for the total count; start it afresh.
    printer.run({});
  }
}

TEST_F(SerialModule, ReplyInPiecesAndTimeOutFromLastPiece) {
  general.iTimeOutInSeconds = 3;
  ASSERT_TRUE(open());
  // Pauses shorter than the time-out, no end text: all pieces are
  // collected and the wait ends one time-out after the last.
  printer.run({{2, 0, "AB"}, {2, 1500, "CD"}, {2, 1500, "EF"}});
  const qint64 ms = timed([] { Serial_SendAndReceive("ZS", 0); });
  EXPECT_EQ(commSerial().Serial_Reply, "ABCDEF");
  EXPECT_GE(ms, 6000);
  EXPECT_EQ(GlobErrorCode, 0);
}

TEST_F(SerialModule, AllByteValuesBothWays) {
  QString all;
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    all += QChar(i);
    bytes += char(i);
  }
  ASSERT_TRUE(open());
  printer.run({{256, 0, bytes + "OK\n"}});
  EXPECT_EQ(Serial_SendAndReceive(all, 0), 256 + 3);
  EXPECT_EQ(printer.received(), bytes);
  EXPECT_EQ(commSerial().Serial_Reply, all + "OK\n");
}

TEST_F(SerialModule, LongCommandGoesOutInOrder) {
  std::string expected;
  QString command;
  for (int i = 0; i < 3 * kSerialWritePiece + 777; ++i) {
    const char c = char('A' + i % 26);
    expected += c;
    command += QChar(c);
  }
  ASSERT_TRUE(open());
  EXPECT_TRUE(Serial_SendString(command));
  ASSERT_TRUE(printer.waitReceived(expected.size()));
  EXPECT_EQ(printer.received(), expected);
  EXPECT_EQ(Serial_WriteText(QString(), 0), 0);
  EXPECT_EQ(Serial_WriteText("abcdef", 2), 2);
  ASSERT_TRUE(printer.waitReceived(expected.size() + 2));
  EXPECT_EQ(printer.received().substr(expected.size()), "ab");
}

TEST_F(SerialModule, CancelEndsTheWait) {
  general.iTimeOutInSeconds = 30;
  ASSERT_TRUE(open());
  printer.run({{2, 0, "par"}});
  testsupport::WhenReady cancel([] { return commSerial().Serial_Reply == "par"; },
                                [] { setCancelFlag(true); });
  int32_t length = -1;
  const qint64 ms = timed([&] { length = Serial_SendAndReceive("ZS", 0); });
  EXPECT_EQ(length, 0);
  EXPECT_EQ(GlobErrorCode, kErrCancelledByUser);
  EXPECT_EQ(commSerial().Serial_Reply, "par");
  EXPECT_LT(ms, 20000);
}

TEST_F(SerialModule, DrainAtOpen) {
  // Nothing pending: the drain ends at the first empty read.
  const qint64 quiet = timed([&] { ASSERT_TRUE(open(1)); });
  EXPECT_LT(quiet, 15000);
  Serial_Close();

  // Old bytes are taken away before the exchange.
  general.iTimeOutInSeconds = 1;
  ASSERT_TRUE(open());
  const std::string stale =
      "stale\x1b"
      "DONE";
  printer.write(stale);
  // The drain comes once the bytes wait on the line.
  const int fd = platform::serialDescriptor(commSerial().Serial_Handle);
  QElapsedTimer t;
  t.start();
  int waiting = 0;
  while ((::ioctl(fd, FIONREAD, &waiting) != 0 || waiting < int(stale.size())) && t.elapsed() < 20000)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(waiting, int(stale.size()));
  EXPECT_EQ(Serial_Drain(), 0);
  EXPECT_EQ(commSerial().Serial_Reply, "");
  printer.run({{2, 0, "fresh OK\n"}});
  Serial_SendAndReceive("ZS", 0);
  EXPECT_EQ(commSerial().Serial_Reply, "fresh OK\n");
}

TEST_F(SerialModule, DeviceVanishesDuringWait) {
  general.iTimeOutInSeconds = 30;
  ASSERT_TRUE(open());
  printer.run({{2, 0, "half"}});
  testsupport::WhenReady hangUp([] { return commSerial().Serial_Reply == "half"; },
                                [this] { printer.hangUp(); });
  int32_t length = -1;
  const qint64 ms = timed([&] { length = Serial_SendAndReceive("ZS", 0); });
  EXPECT_EQ(commSerial().Serial_Reply, "half");
  EXPECT_EQ(length, 4);
  EXPECT_LT(ms, 20000);
  ASSERT_EQ(messages.lines.size(), 2);
  EXPECT_EQ(messages.lines[0], "??1812");
  EXPECT_TRUE(messages.lines[1].startsWith("ReadFile: "));
}

TEST_F(SerialModule, SendFileInPiecesWithStop) {
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  std::string content;
  for (int i = 0; i < 5000; ++i) content += char(i * 7);
  file.write(content.data(), qint64(content.size()));
  file.close();

  ASSERT_TRUE(open());
  Serial_SendFile(file.fileName());
  ASSERT_TRUE(printer.waitReceived(content.size()));
  EXPECT_EQ(printer.received(), content);
  EXPECT_TRUE(waitFlags().StopToSendGlobal);

  // A stop request already set lets only the first piece out.
  Serial_SendFile(file.fileName());
  ASSERT_TRUE(printer.waitReceived(content.size() + kSerialFilePiece));
  EXPECT_EQ(printer.received().substr(content.size()), content.substr(0, kSerialFilePiece));

  messages.lines.clear();
  Serial_SendFile("/no/such/file");
  ASSERT_EQ(messages.lines.size(), 2);
  EXPECT_EQ(messages.lines[0], "??300");
  EXPECT_TRUE(messages.lines[1].startsWith("??400 ("));
}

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

TEST(SerialDevices, RecordedChoiceIsWhatTheLinkOpens) {
  linktest::PortMap map;
  EXPECT_EQ(deviceForComPort(3), "/dev/ttyS2");
  ASSERT_TRUE(recordComPortDevice(3, "/dev/ttyACM0"));
  EXPECT_EQ(deviceForComPort(3), "/dev/ttyACM0");
  EXPECT_EQ(platform::serialDeviceForPath(Serial_PortName(3).toStdString()), "/dev/ttyACM0");
  for (const SerialDevice &d : availableSerialDevices())
    EXPECT_TRUE(d.device.startsWith("/dev/tty")) << d.device.toStdString();
}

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
  const uint8_t flagSets[] = {0, 1, 2, 8, 9};
  for (const QString &text : texts) {
    for (uint8_t flags : flagSets) {
      // Every split into pieces of one size, so end texts straddle pieces.
      for (int size = 1; size <= 7; ++size) {
        ReplyEndWatch watch;
        QString reply;
        // The waits end at the first completion: up to there both agree.
        for (qsizetype at = 0; at < text.size(); at += size) {
          reply += text.mid(at, size);
          const bool whole = ReplyIsComplete(reply, flags);
          EXPECT_EQ(watch.isComplete(reply, flags), whole)
              << text.toStdString() << " flags " << int(flags) << " size " << size;
          if (whole) break;
        }
      }
    }
  }
}
