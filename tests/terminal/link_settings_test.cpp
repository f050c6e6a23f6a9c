// Settings classes of the links: enumerations, checks, conversions and the
// per-user store.
#include "link/class_comm.h"
#include "link/class_general_comm.h"
#include "link/class_serial_high.h"
#include "link/class_tcp_ip.h"
#include "user_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace links;

namespace {

// Each test gets an empty per-user store of its own.
class LinkUserStore : public ::testing::Test {
 protected:
  // Pointing the store at a fresh folder before each test means a LoadValues call finds nothing
  // unless the test saved it first. The ASSERT stops SetUp if the temporary folder could not be
  // made, so no test runs against an unset store.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setUserStoreFolder(dir.path());
  }
  // The folder lives as long as the fixture, so everything a test saved is removed with it at
  // teardown.
  QTemporaryDir dir;
};

// Drives a one-by-one enumeration starting at index 1. The loop never changes the index itself, so
// each call must return the value at the index and advance it. The walk ends on -1, and the index
// must also have been set to -1 by then. For data bits this collects 4, 5, 6, 7, 8 and stops on
// the sixth call.
std::vector<int32_t> walk(int32_t (*next)(int16_t &)) {
  std::vector<int32_t> out;
  int16_t index = 1;
  while (true) {
    const int32_t v = next(index);
    // -1 ends the walk. The index check also demands that the function reset the caller's index,
    // not only return -1.
    if (v == -1) {
      EXPECT_EQ(index, -1);
      break;
    }
    out.push_back(v);
  }
  return out;
}

}  // namespace

// Each enumeration must yield its table in table order, not in value order. Data control gives
// 1001 last, after 1002 to 1004.
TEST(ClassGeneralComm, EnumerationsWalkTheirTables) {
  struct Row {
    int32_t (*next)(int16_t &);
    std::vector<int32_t> expected;
  } rows[] = {
      {&ClassGeneralComm::GetDataBitsOneByOne, {4, 5, 6, 7, 8}},
      {&ClassGeneralComm::GetStopBitsOneByOne, {1010, 1011, 1012}},
      {&ClassGeneralComm::GetDataControlOneByOne, {1002, 1003, 1004, 1001}},
      {&ClassGeneralComm::GetParityOneByOne, {1005, 1006, 1007, 1008, 1009}},
      {&ClassSerialHigh::GetSpeedOneByOne,
       {4800, 9600, 19200, 38400, 57600, 115200, 128000, 230400, 256000, 460800, 921600}},
  };
  // walk reports a failed index check itself, and EXPECT_EQ on the vectors compares both length
  // and order.
  for (const Row &row : rows) EXPECT_EQ(walk(row.next), row.expected);

  // Out-of-table indexes must each return -1 and set the index to -1. These are zero, -1, the most
  // negative int16_t, and 12, one past the eleven speeds.
  for (int16_t bad : {int16_t(0), int16_t(-1), int16_t(12), int16_t(-32768)}) {
    int16_t index = bad;
    EXPECT_EQ(ClassSerialHigh::GetSpeedOneByOne(index), -1);
    EXPECT_EQ(index, -1);
    index = bad;
    EXPECT_EQ(ClassGeneralComm::GetDataBitsOneByOne(index), -1);
    EXPECT_EQ(index, -1);
  }
}

// Codes in the display table map to their entries, and 1004 and 1007 share one. 1010 to 1012, the
// stop-bit codes of the enumeration, show "1", "1,5" and "2". Any other number comes back as its
// own decimal text, for example 1000, 1013 and -5.
TEST(ClassGeneralComm, StringToDisplay) {
  struct Row {
    int32_t code;
    QString shown;
  } rows[] = {
      {1001, "??2238"}, {1002, "??2231"}, {1003, "??2232"}, {1004, "??2233"}, {1005, "??2234"},
      {1006, "??2235"}, {1007, "??2233"}, {1008, "??2236"}, {1009, "??2237"}, {1010, "1"},
      {1011, "1,5"},    {1012, "2"},      {1000, "1000"},   {1013, "1013"},   {-5, "-5"},
  };
  // The code is streamed into the failure message so a failing row names itself.
  for (const Row &row : rows) EXPECT_EQ(ClassGeneralComm::StringToDisplay(row.code), row.shown) << row.code;
}

// The constructor takes the time-out first, then bits, flow, parity and stop. Out-of-range values
// are replaced field by field: bits with 8, flow with 1002, parity with 1007 and stop with 1010.
// For example 3 bits, parity 1000 and stop 2 become 8, 1007 and 1010. The flow fallback, 1002,
// differs from the default that SetDefaultValues gives, 1001.
TEST(ClassGeneralComm, CheckValues) {
  struct Row {
    ClassGeneralComm in;
    ClassGeneralComm out;
  } rows[] = {
      // bits, flow, parity, stop
      {{8, 9, 1001, 1007, 1010}, {8, 8, 1001, 1007, 1010}},
      {{8, 4, 77, 1005, 1010}, {8, 4, 1002, 1005, 1010}},
      {{8, 3, 1003, 1000, 2}, {8, 8, 1003, 1007, 1010}},
      {{8, 8, 0, 1009, 1012}, {8, 8, 1002, 1009, 1012}},
      // the display table is the only test: a known code of another kind passes
      {{8, 7, 1010, 1001, 1005}, {8, 7, 1010, 1001, 1005}},
      // the time-out is not checked
      {{-3, 8, 1001, 1007, 1010}, {-3, 8, 1001, 1007, 1010}},
  };
  // The rows are taken by non-const reference because CheckValues rewrites row.in in place.
  for (Row &row : rows) {
    row.in.CheckValues();
    EXPECT_EQ(row.in.DataBits, row.out.DataBits);
    EXPECT_EQ(row.in.DataControl, row.out.DataControl);
    EXPECT_EQ(row.in.Parity, row.out.Parity);
    EXPECT_EQ(row.in.StopBit, row.out.StopBit);
    EXPECT_EQ(row.in.iTimeOutInSeconds, row.out.iTimeOutInSeconds);
  }
}

// SetDefaultValues overwrites every field, including the 5 bits set just before. It sets time-out
// 8, bits 8, flow 1001, parity 1007 and stop 1010.
TEST(ClassGeneralComm, DefaultsAndDcbValues) {
  ClassGeneralComm g;
  g.DataBits = 5;
  g.SetDefaultValues();
  EXPECT_EQ(g.iTimeOutInSeconds, 8);
  EXPECT_EQ(g.DataBits, 8);
  EXPECT_EQ(g.DataControl, 1001);
  EXPECT_EQ(g.Parity, 1007);
  EXPECT_EQ(g.StopBit, 1010);

  // PrepareDCB_Parity maps 1005 to 1009 onto 2, 1, 0, 3, 4 and any other code, such as 1002, onto
  // 0. PrepareDCB_StopBit maps 1010 to 1012 onto 0, 1, 2 and anything else, such as 1001 or 0,
  // onto 0.
  struct Row {
    int32_t parity, stop;
    int16_t dcbParity, dcbStop;
  } rows[] = {
      {1005, 1010, 2, 0}, {1006, 1011, 1, 1}, {1007, 1012, 0, 2},
      {1008, 1001, 3, 0}, {1009, 0, 4, 0},    {1002, 1010, 0, 0},
  };
  // Parity and stop are set together so both converters are checked on one object for each row.
  for (const Row &row : rows) {
    g.Parity = row.parity;
    g.StopBit = row.stop;
    EXPECT_EQ(g.PrepareDCB_Parity(), row.dcbParity) << row.parity;
    EXPECT_EQ(g.PrepareDCB_StopBit(), row.dcbStop) << row.stop;
  }
}

// The rows show three masks. Codes 1001, 1002 and unknown codes such as 77 set 0x08 in a, clear
// 0x23 in b and set 0x40 in b. Code 1003 clears 0x08 in a, clears 0x40 in b and sets 0x23. Code
// 1004 clears 0x08 in a, clears 0x43 in b and sets 0x20. Traced: 1003 on 0x19, 0x50 gives 0x11 and
// 0x10|0x23 = 0x33.
TEST(ClassGeneralComm, FlowControlBytes) {
  struct Row {
    int32_t code;
    uint8_t a, b;        // as read
    uint8_t aOut, bOut;  // as written back
  } rows[] = {
      // XON/XOFF and RTS handshake: DSR flow cleared, fOutX fInX and RTS handshake
      // set, fBinary, DTR control, low RTS bit and TXContinueOnXoff kept.
      {1003, 0x08, 0x00, 0x00, 0x23}, {1003, 0xFF, 0xFF, 0xF7, 0xBF}, {1003, 0x19, 0x50, 0x11, 0x33},
      {1004, 0x08, 0x43, 0x00, 0x20}, {1004, 0xFF, 0xFF, 0xF7, 0xBC}, {1001, 0x01, 0x23, 0x09, 0x40},
      {1002, 0x00, 0x00, 0x08, 0x40}, {1002, 0xFF, 0xFF, 0xFF, 0xDC}, {77, 0x11, 0x10, 0x19, 0x50},
  };
  // A fresh object for each row, so only DataControl differs from construction.
  for (const Row &row : rows) {
    ClassGeneralComm g;
    g.DataControl = row.code;
    uint8_t a = row.a, b = row.b;
    g.PrepareDCB_FlowControl(a, b);
    EXPECT_EQ(a, row.aOut) << row.code;
    EXPECT_EQ(b, row.bOut) << row.code;
  }
}

// In these rows a port outside 1 to 99 becomes 1: 0, -4, 100 and 150 do, while 1, 2 and 99 are
// kept. A speed missing from the speed table becomes 115200: 1200, 0 and 115201 do, while 128000
// and 921600 are kept.
TEST(ClassSerialHigh, CheckValues) {
  struct Row {
    int16_t port;
    int32_t speed;
    int16_t portOut;
    int32_t speedOut;
  } rows[] = {
      {2, 115200, 2, 115200}, {0, 1200, 1, 115200}, {150, 9600, 1, 9600},     {99, 921600, 99, 921600},
      {1, 128000, 1, 128000}, {-4, 0, 1, 115200},   {100, 115201, 1, 115200},
  };
  for (const Row &row : rows) {
    ClassSerialHigh s;
    s.NumPort = row.port;
    s.Speed = row.speed;
    s.CheckValues();
    EXPECT_EQ(s.NumPort, row.portOut);
    EXPECT_EQ(s.Speed, row.speedOut);
  }
}

// With nothing stored LoadValues returns false and still applies defaults. Port 2 and speed 115200
// replace the 7 and 9600 set just before.
TEST_F(LinkUserStore, SerialLoadValuesNothingStored) {
  ClassSerialHigh s;
  s.NumPort = 7;
  s.Speed = 9600;
  EXPECT_FALSE(s.LoadValues());
  EXPECT_EQ(s.NumPort, 2);
  EXPECT_EQ(s.Speed, 115200);
}

// Stored text is parsed and then passed through the checks. "0" and "150" fail the port range and
// become 1. "70000", beyond int16_t, and "abc" also end as 1. A speed that is too large or not a
// number ends as 115200. LoadValues still returns true, because something was stored.
TEST_F(LinkUserStore, SerialLoadValuesChecksWhatIsStored) {
  struct Row {
    QString port, speed;
    int16_t portOut;
    int32_t speedOut;
  } rows[] = {
      {"5", "9600", 5, 9600},         {"0", "1200", 1, 115200},          {"150", "19200", 1, 19200},
      {"70000", "460800", 1, 460800}, {"12", "99999999999", 12, 115200}, {"abc", "xyz", 1, 115200},
  };
  // Saving under the same application title as LoadValues reads makes the rows land where the
  // class looks.
  const QString app = platform::applicationTitle();
  for (const Row &row : rows) {
    platform::SaveSetting(app, "ClassSerial", "ClassSerialNumPort", row.port);
    platform::SaveSetting(app, "ClassSerial", "ClassSerialSpeed", row.speed);
    ClassSerialHigh s;
    EXPECT_TRUE(s.LoadValues());
    EXPECT_EQ(s.NumPort, row.portOut) << row.port.toStdString();
    EXPECT_EQ(s.Speed, row.speedOut) << row.speed.toStdString();
  }
}

// A stored port of 240767 makes LoadValues report false, as if the section were empty. The speed
// stays at 115200 even though 9600 was saved. The section name argument picks the section read.
TEST_F(LinkUserStore, SerialLoadValuesPresenceMarkerMeansNothing) {
  const QString app = platform::applicationTitle();
  platform::SaveSetting(app, "Other", "ClassSerialNumPort", "240767");
  platform::SaveSetting(app, "Other", "ClassSerialSpeed", "9600");
  ClassSerialHigh s;
  EXPECT_FALSE(s.LoadValues("Other"));
  EXPECT_EQ(s.Speed, 115200);
  // Only the port key is looked at for presence; the speed keeps its default
  // when it is missing.
  platform::SaveSetting(app, "Other2", "ClassSerialNumPort", "9");
  EXPECT_TRUE(s.LoadValues("Other2"));
  EXPECT_EQ(s.NumPort, 9);
  EXPECT_EQ(s.Speed, 115200);
}

// Name becomes "port:address", and the address is kept as typed. The rows show each part written
// only when a dot follows it, except D, which takes the text after the third dot up to any further
// dot. So "1.2.3" sets A and B only, and "10.20.30.40.50" gives D 40. Non-numeric text reads 0.
TEST(ClassTcpIp, SetValuesAndScan) {
  struct Row {
    uint16_t port;
    QString address;
    QString name;
    int16_t a, b, c, d;
  } rows[] = {
      {9100, "192.168.1.20", "9100:192.168.1.20", 192, 168, 1, 20},
      {2101, "10.0.0.7", "2101:10.0.0.7", 10, 0, 0, 7},
      // a host name without dots keeps the previous parts
      {2101, "printer", "2101:printer", 172, 16, 5, 9},
      // one dot: the first part reads 0, the others stay
      {2101, "printer.local", "2101:printer.local", 0, 16, 5, 9},
      {2101, "a.b.c.d", "2101:a.b.c.d", 0, 0, 0, 0},
      {2101, "1.2.3", "2101:1.2.3", 1, 2, 5, 9},
      {2101, "10.20.30.40.50", "2101:10.20.30.40.50", 10, 20, 30, 40},
      // numbers that do not fit 16 bits leave their part alone
      {2101, "99999.1.2.3", "2101:99999.1.2.3", 172, 1, 2, 3},
      {65535, "8.8.4.4", "65535:8.8.4.4", 8, 8, 4, 4},
  };
  for (const Row &row : rows) {
    ClassTcpIp t;
    t.AdressA = 172;
    t.AdressB = 16;
    t.AdressC = 5;
    t.AdressD = 9;
    t.SetValues(row.port, row.address);
    EXPECT_EQ(t.Name, row.name);
    EXPECT_EQ(t.NumPortClient, row.port);
    EXPECT_EQ(t.Adress, row.address);
    EXPECT_EQ(t.AdressA, row.a) << row.address.toStdString();
    EXPECT_EQ(t.AdressB, row.b) << row.address.toStdString();
    EXPECT_EQ(t.AdressC, row.c) << row.address.toStdString();
    EXPECT_EQ(t.AdressD, row.d) << row.address.toStdString();
  }
}

// With port zero Name is still built, but no part is parsed. AdressA keeps 1, and AdressD keeps
// the value of a fresh object.
TEST(ClassTcpIp, PortZeroChangesNothing) {
  ClassTcpIp t;
  t.AdressA = 1;
  t.SetValues(0, "10.20.30.40");
  EXPECT_EQ(t.Name, "0:10.20.30.40");
  EXPECT_EQ(t.AdressA, 1);
  EXPECT_EQ(t.AdressD, ClassTcpIp::kDefaultD);
}

TEST(ClassTcpIp, DefaultsAndFullAddress) {
  ClassTcpIp t;
  t.SetValues(9100, "host");
  t.SetDefaultValues();
  EXPECT_EQ(t.NumPortClient, 2101);
  EXPECT_EQ(t.Adress, "192.168.1.20");
  EXPECT_EQ(t.Name, "2101:192.168.1.20");
  EXPECT_EQ(t.StringToDisplay(), "2101:192.168.1.20");
  t.AdressA = 10;
  t.AdressD = -1;
  t.Build_FullAdress();
  EXPECT_EQ(t.Adress, "10.168.1.-1");
}

// Nothing stored gives false but still resets to defaults, turning "9100:host" into the default
// name. Once the three keys are stored, they are read back and the address is split into its
// parts.
TEST_F(LinkUserStore, TcpIpLoadValues) {
  ClassTcpIp t;
  t.SetValues(9100, "host");
  EXPECT_FALSE(t.LoadValues());
  EXPECT_EQ(t.Name, "2101:192.168.1.20");

  const QString app = platform::applicationTitle();
  platform::SaveSetting(app, "ClassTcpIp", "ClassTcpIpAdress", "10.1.2.3");
  platform::SaveSetting(app, "ClassTcpIp", "ClassTcpIpNumPortClient", "9100");
  platform::SaveSetting(app, "ClassTcpIp", "ClassTcpIpName", "9100:10.1.2.3");
  EXPECT_TRUE(t.LoadValues());
  EXPECT_EQ(t.Adress, "10.1.2.3");
  EXPECT_EQ(t.NumPortClient, 9100);
  EXPECT_EQ(t.Name, "9100:10.1.2.3");
  EXPECT_EQ(t.AdressA, 10);
  EXPECT_EQ(t.AdressD, 3);
}

// The store holds serial port 4 and TCP address 10.9.8.7. Type 1001 loads only the serial side,
// and 1000 only the TCP side. Any other type becomes choice 1001 with neither side loaded. Every
// row returns 0.
TEST_F(LinkUserStore, InitialiseDevicesMemory) {
  const QString app = platform::applicationTitle();
  platform::SaveSetting(app, "ClassSerial", "ClassSerialNumPort", "4");
  platform::SaveSetting(app, "ClassTcpIp", "ClassTcpIpAdress", "10.9.8.7");

  struct Row {
    int32_t type;
    int32_t choice;
    int16_t port;
    QString address;
  } rows[] = {
      {1001, 1001, 4, "192.168.1.20"},
      {1000, 1000, 2, "10.9.8.7"},
      {5, 1001, 2, "192.168.1.20"},
      {999, 1001, 2, "192.168.1.20"},
  };
  for (const Row &row : rows) {
    ClassComm c;
    // The choice is preset to 1000 so that rows expecting 1001 prove the call changes it.
    c.GlobTypeCommunication = 1000;
    EXPECT_EQ(c.InitialiseDevicesMemory(row.type), 0);
    EXPECT_EQ(c.GlobTypeCommunication, row.choice) << row.type;
    EXPECT_EQ(c.cCommSerialPort.NumPort, row.port) << row.type;
    EXPECT_EQ(c.cCommTcpIpPort.Adress, row.address) << row.type;
  }
}

// Settings are keyed by application, section and key. A missing key, another application, or a
// deleted key returns the caller's default.
TEST_F(LinkUserStore, UserStoreRoundTrip) {
  platform::SaveSetting("App", "DirizUrevu", "CommandToSend", "ZS");
  EXPECT_EQ(platform::GetSetting("App", "DirizUrevu", "CommandToSend", "x"), "ZS");
  EXPECT_EQ(platform::GetSetting("App", "DirizUrevu", "Missing", "x"), "x");
  EXPECT_EQ(platform::GetSetting("Other", "DirizUrevu", "CommandToSend", "x"), "x");
  platform::DeleteSetting("App", "DirizUrevu", "CommandToSend");
  EXPECT_EQ(platform::GetSetting("App", "DirizUrevu", "CommandToSend", "x"), "x");
}
