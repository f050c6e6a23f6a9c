// The settings dialog's rules without its widgets: models, framing, the
// copy into the fields and back, the checks of typed numbers.
#include <gtest/gtest.h>

#include <QDir>

#include <fstream>
#include <regex>
#include <set>

#include "settings/comm_settings.h"
#include "settings/printer_models.h"
#include "looptest/loop_test.h"
#include "shell_support.h"

namespace vastrel {
namespace {

// The expected identifiers show that letter case in a code does not matter ("62e" and "generic"
// match like capitals), that "62-218l" still reaches ZL_62L through the 218 family, and that an
// unknown or empty code gives "Other Printer".
TEST(PrinterModels, IdentifierOfACode) {
  const struct {
    const char *code, *identifier;
  } cases[] = {
      {"62S", "ZL_62S"},
      {"62cont", "ZL_62CONTINOUS"},
      {"62X", "Other Printer"},
      {"62e", "ZL_62E"},
      // A 62 code with no known letter goes on to the 218 family.
      {"62-218l", "ZL_62L"},
      {"218X62", "Other Printer"},
      {"218cont", "ZL_218CONTINOUS"},
      {"218M", "ZL_218M"},
      {"218E", "Other Printer"},
      {"x9174s", "ZL_QUILLMATIC9174"},
      {"GENERIC COMMON", "ZL_GENERIC_COMMON"},
      {"generic", "ZL_GENERIC"},
      {"tagada", "Other Printer"},
      {"", "Other Printer"},
  };
  // Streaming the code names the failing row, since one test checks every row.
  for (const auto &c : cases) EXPECT_EQ(ModelIdentifier(c.code), c.identifier) << c.code;
}

// The order matters: the settings fields store a model as a position in this list, so position 0
// is ZL_62S and position 7 is "Other Printer".
TEST(PrinterModels, ListInOrder) {
  EXPECT_EQ(PrinterModelList(), (std::vector<std::string>{"ZL_62S", "ZL_62M", "ZL_62L", "ZL_218S", "ZL_218L",
                                                          "ZL_218M", "ZL_QUILLMATIC9174", "Other Printer"}));
}

// Only the ZL_ models with a 62 or 218 number are expected to get the "," and "0" middle codes and
// the network check; the other two get empty middles and no check.
TEST(PrinterModels, FramingOfAModel) {
  const struct {
    const char *model;
    bool network;
    const char *middle1, *middle2;
  } cases[] = {
      {"ZL_218M", true, ",", "0"},
      {"ZL_62S", true, ",", "0"},
      {"Other Printer", false, "", ""},
      {"ZL_QUILLMATIC9174", false, "", ""},
  };
  for (const auto &c : cases) {
    const ModelFraming f = FramingForModel(c.model);
    EXPECT_EQ(f.StartCode1, "<ESC>") << c.model;
    EXPECT_EQ(f.EndCode1, "<CR><LF>") << c.model;
    EXPECT_EQ(f.CheckNetwork, c.network) << c.model;
    EXPECT_EQ(f.MiddleCode1, c.middle1) << c.model;
    EXPECT_EQ(f.MiddleCode2, c.middle2) << c.model;
  }
  // The middle code follows the network flag alone: "," with it, empty without.
  EXPECT_EQ(MiddleCodeForNetwork(true), ",");
  EXPECT_EQ(MiddleCodeForNetwork(false), "");
}

// "\xe7" ends its literal because a hex escape would also swallow the hex digit 'a' of "ais". The
// expected splits show that empty names between commas are dropped and that a last name with no
// comma is still kept.
TEST(LanguageNames, EachFollowedByAComma) {
  const struct {
    std::string names;
    std::vector<std::string> split;
  } cases[] = {
      {"English,Fran\xe7"
       "ais,Deutsch,",
       {"English",
        "Fran\xe7"
        "ais",
        "Deutsch"}},
      {"", {}},
      {",,One,", {"One"}},
      {"Last", {"Last"}},
  };
  for (const auto &c : cases) EXPECT_EQ(SplitLanguageNames(c.names), c.split) << c.names;
}

// Each test gets its own scratch folder and a freshly constructed g.
class SettingsFields : public ::testing::Test {
 protected:
  testing::ScratchFolder folder;
  CGen g;
};

// Each list field holds a position, not a value: dataBits 4 is the fifth entry of 4..8, that is 8,
// and dataControl 3 is the last entry, 1001.
TEST_F(SettingsFields, DefaultsShowAsTheirListPositions) {
  const CommSettingsFields f = InitializeValues(g);
  EXPECT_EQ(f.link, 0);
  EXPECT_EQ(f.model, 0);  // ZL_62S
  EXPECT_EQ(f.port, 0);   // "1"
  EXPECT_EQ(f.speed, "115200");
  EXPECT_EQ(f.dataBits, 4);     // 4,5,6,7,8
  EXPECT_EQ(f.parity, 2);       // even, odd, none
  EXPECT_EQ(f.stopBit, 0);      // 1
  EXPECT_EQ(f.dataControl, 3);  // 1002, 1003, 1004, 1001
  EXPECT_EQ(f.tcpPort, "2101");
  EXPECT_EQ(f.timeout, "8");
  EXPECT_TRUE(f.checkNetwork);
}

TEST_F(SettingsFields, RoundTripKeepsEverySetting) {
  g.CommunicationUsed = links::kLinkTcpIp;
  g.NumPort = "7";
  g.Speed = "9600";
  g.cCommGeneral.Parity = links::kParityOdd;
  g.cCommGeneral.DataControl = links::kFlowRts;
  g.cCommGeneral.DataBits = 7;
  g.cCommGeneral.StopBit = links::kStopTwo;
  g.DeviceName = "ZL_218L";
  g.cCommGeneral.iTimeOutInSeconds = 30;
  // after starts from defaults, so any setting not carried through the fields shows up as a
  // difference in the settings text.
  const CGen before = g;
  CGen after;
  SaveCommSetting(InitializeValues(before), after);
  EXPECT_EQ(after.SettingsText(), before.SettingsText());
}

// A position of -1 means nothing is selected; saving must then leave the stored value, so DataBits
// keeps its default of 8.
TEST_F(SettingsFields, NothingSelectedLeavesTheProperty) {
  g.DeviceName = "ZL_SOMETHING_ELSE";
  g.cCommGeneral.Parity = 4242;  // shown as its number, in no list
  g.NumPort = "25";              // beyond the list
  CommSettingsFields f = InitializeValues(g);
  EXPECT_EQ(f.model, -1);
  EXPECT_EQ(f.parity, -1);
  EXPECT_EQ(f.port, -1);
  f.dataBits = -1;
  SaveCommSetting(f, g);
  EXPECT_EQ(g.DeviceName, "ZL_SOMETHING_ELSE");
  EXPECT_EQ(g.cCommGeneral.Parity, 4242);
  EXPECT_EQ(g.NumPort, "25");
  EXPECT_EQ(g.cCommGeneral.DataBits, 8);
}

// Timeout 0 and port 99999 fail the range checks, so the stored 8 and 2101 stay; the valid 120 and
// 9100 that follow are taken.
TEST_F(SettingsFields, NumbersOutOfRangeKeepTheStoredOnes) {
  CommSettingsFields f = InitializeValues(g);
  f.timeout = "0";
  f.tcpPort = "99999";
  SaveCommSetting(f, g);
  EXPECT_EQ(g.cCommGeneral.iTimeOutInSeconds, 8);
  EXPECT_EQ(g.TcpIpPortNumberClient, "2101");
  f.timeout = "120";
  f.tcpPort = "9100";
  SaveCommSetting(f, g);
  EXPECT_EQ(g.cCommGeneral.iTimeOutInSeconds, 120);
  EXPECT_EQ(g.TcpIpPortNumberClient, "9100");
}

// Positions map in list order: port 18 gives "19" because the list starts at "1", parity 0 is
// even, dataControl 0 is the first code (1002, the DSR flow), and dataBits 0 is 4.
TEST_F(SettingsFields, PositionsGiveCodesInListOrder) {
  CommSettingsFields f = InitializeValues(g);
  f.port = 18;
  f.parity = 0;
  f.dataControl = 0;
  f.stopBit = 2;
  f.dataBits = 0;
  f.link = 1;
  f.model = 7;
  f.speed = "12345";  // not in the table: used as typed
  SaveCommSetting(f, g);
  EXPECT_EQ(g.NumPort, "19");
  EXPECT_EQ(g.cCommGeneral.Parity, links::kParityEven);
  EXPECT_EQ(g.cCommGeneral.DataControl, links::kFlowDsr);
  EXPECT_EQ(g.cCommGeneral.StopBit, links::kStopTwo);
  EXPECT_EQ(g.cCommGeneral.DataBits, 4);
  EXPECT_EQ(g.CommunicationUsed, links::kLinkTcpIp);
  EXPECT_EQ(g.DeviceName, "Other Printer");
  EXPECT_EQ(g.Speed, "12345");
}

// link defaults to 1 (TCP/IP) for rows that leave it out. Accepted timeouts run 1 to 32767 and
// ports 1 to 65535, in plain digits only, so "+80", "21O1", "8s" and empty text fail.
TEST(SettingsChecks, TimeOutAndTcpPort) {
  const struct {
    const char *timeout, *port, *field;
    int link = 1;
  } cases[] = {
      {"8", "2101", nullptr},
      {"1", "1", nullptr},
      {"32767", "65535", nullptr},
      {"0", "2101", "TextTimeoutInSeconds"},
      {"32768", "2101", "TextTimeoutInSeconds"},
      {"-5", "2101", "TextTimeoutInSeconds"},
      {"8s", "2101", "TextTimeoutInSeconds"},
      {"", "2101", "TextTimeoutInSeconds"},
      {"8", "0", "TextTcpIpPortNumber"},
      {"8", "65536", "TextTcpIpPortNumber"},
      {"8", "21O1", "TextTcpIpPortNumber"},
      {"8", "", "TextTcpIpPortNumber"},
      {"8", "+80", "TextTcpIpPortNumber"},
      {"x", "y", "TextTimeoutInSeconds"},  // the first field is named first
      {"8", "y", nullptr, 0},              // the serial link does not use the port
  };
  for (const auto &c : cases) {
    CommSettingsFields f;
    f.timeout = c.timeout;
    f.tcpPort = c.port;
    f.link = c.link;
    const auto problem = CheckFields(f);
    if (!c.field) {
      EXPECT_FALSE(problem) << c.timeout << " " << c.port;
      continue;
    }
    // ASSERT stops the test here so problem is never dereferenced when empty.
    ASSERT_TRUE(problem) << c.timeout << " " << c.port;
    EXPECT_STREQ(problem->field, c.field);
    EXPECT_EQ(problem->text,
              std::string(c.field) == "TextTcpIpPortNumber" ? kTcpPortRangeText : kTimeoutRangeText);
  }
}

// Every text the two windows show is in every shipped language file.
TEST(ShippedTexts, EveryCaptionInEveryLanguage) {
  // Climbs at most four parent folders from the test data folder until one holds terminal/lang.
  QDir dir(QStringLiteral(ZIVA_TEST_DATA_DIR));
  for (int up = 0; up < 4 && !QDir(dir.filePath("terminal/lang")).exists(); ++up)
    dir.setPath(QDir::cleanPath(dir.filePath("..")));
  // The bare numbers are further text keys the windows use; as a set, a key listed twice or named
  // by a caption row is checked once.
  std::set<int> wanted = {kCommSettingsTitleText,
                          kLoopTitleText,
                          kTimeoutRangeText,
                          kTcpPortRangeText,
                          501,
                          502,
                          503,
                          1803,
                          1805,
                          1806,
                          1808,
                          1809,
                          400,
                          401};
  for (const auto &row : CommSettingsCaptions()) wanted.insert(row.text);
  for (const auto &row : LoopCaptions()) wanted.insert(row.text);
  const QStringList files = QDir(dir.filePath("terminal/lang")).entryList({"*.lng"});
  // Exactly three language files are shipped.
  ASSERT_EQ(files.size(), 3);
  for (const auto &name : files) {
    std::ifstream in(dir.filePath("terminal/lang/" + name).toStdString(), std::ios::binary);
    std::multiset<int> present;
    std::string line;
    // getline keeps a trailing carriage return, so the pattern allows one; a key needs at least
    // one character after "=" to count.
    static const std::regex key("^([0-9]+)=.+\r?$");
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_match(line, m, key)) present.insert(std::stoi(m[1]));
    // Counting in a multiset catches a key that is missing as well as one defined twice.
    for (int n : wanted) EXPECT_EQ(present.count(n), 1u) << name.toStdString() << " " << n;
  }
}

}  // namespace
}  // namespace vastrel
