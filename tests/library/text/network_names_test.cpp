/*
 * Tests the reading of printer names from PZL2.NWK in a given folder. networkNameList reads
 * PrinterName01..PrinterName99 from one section and puts kListSeparator before each value. The
 * result therefore always holds 99 items, empty for keys that are missing or unreadable. The local
 * split helper undoes that join so that items can be checked by position. A second fixture
 * redirects XDG_CONFIG_HOME to test oneString, which reads a path from the user's profile for one
 * selector value.
 */
#include "text/network_names.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "text/separator.h"
#include "text/one_string.h"
#include "text_test_support.h"

namespace ziva::text {
namespace {

// Adds nothing of its own; each test writes PZL2.NWK into its own scratch folder.
class NetworkNamesTest : public testing::ScratchFolder {};

// Each item is the text after a separator up to the next separator or the end. Text before the
// first separator is dropped, so n separators give n items: separator + "a" + separator gives
// {"a", ""}.
std::vector<std::string> split(const std::string &list) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while ((at = list.find(kListSeparator, at)) != std::string::npos) {
    at += kListSeparator.size();
    const std::size_t next = list.find(kListSeparator, at);
    items.push_back(list.substr(at, next == std::string::npos ? std::string::npos : next - at));
  }
  return items;
}

// Fixes the separator at four bytes, so an all-empty list is 99 * 4 = 396 bytes.
TEST(ListSeparator, IsTheFourBytes) { EXPECT_EQ(kListSeparator, std::string_view("\x28\x24\xA3\x29", 4)); }

// PrinterName05 fills the fifth item (index 4), and the other 98 items stay empty.
TEST_F(NetworkNamesTest, OneNameGivesNinetyNineItems) {
  writeFile("PZL2.NWK", "[Line]\r\nPrinterName05=Line 5\r\n");
  const std::string list = networkNameList(dir_.string(), "Line");
  std::string expected;
  for (int n = 1; n <= 99; ++n) {
    expected += kListSeparator;
    if (n == 5) expected += "Line 5";
  }
  EXPECT_EQ(list, expected);
  const auto items = split(list);
  ASSERT_EQ(items.size(), 99u);
  EXPECT_EQ(items[4], "Line 5");
}

// networkNameFilePath adds exactly one '/' before PZL2.NWK, and an empty folder gives the root
// path "/PZL2.NWK".
TEST_F(NetworkNamesTest, FolderWithAndWithoutSeparator) {
  writeFile("PZL2.NWK", "[Net]\r\nPrinterName01=First\r\nPrinterName99=Last\r\n");
  for (const std::string &folder : {dir_.string(), dir_.string() + "/"}) {
    EXPECT_EQ(networkNameFilePath(folder), dir_.string() + "/PZL2.NWK");
    const auto items = split(networkNameList(folder, "Net"));
    ASSERT_EQ(items.size(), 99u) << folder;
    EXPECT_EQ(items.front(), "First");
    EXPECT_EQ(items.back(), "Last");
  }
  EXPECT_EQ(networkNameFilePath(""), "/PZL2.NWK");
}

// Values are cut to 31 characters. Keys need exactly two digits, so PrinterName8 and
// PrinterName100 are ignored, and the key match ignores case.
TEST_F(NetworkNamesTest, NamesAreCutAndKeysNeedTwoDigits) {
  const std::string forty(40, 'N');
  writeFile("PZL2.NWK", "[Net]\r\nPrinterName07=" + forty +
                            "\r\nPrinterName8=no leading zero\r\nPrinterName100=out of range\r\n"
                            "printername09=case of the key does not matter at all\r\n");
  const auto items = split(networkNameList(dir_.string(), "Net"));
  ASSERT_EQ(items.size(), 99u);
  EXPECT_EQ(items[6], std::string(31, 'N'));
  EXPECT_EQ(items[7], "");
  EXPECT_EQ(items[8], "case of the key does not matter");  // cut at 31 as well
}

// A missing section, an empty section name and a missing folder all give 99 empty items.
TEST_F(NetworkNamesTest, MissingFileOrSectionGivesEmptyItems) {
  writeFile("PZL2.NWK", "[Other]\r\nPrinterName01=x\r\n");
  for (const std::string &section : {std::string("Net"), std::string()}) {
    const std::string list = networkNameList(dir_.string(), section);
    EXPECT_EQ(list.size(), 99 * kListSeparator.size());
  }
  EXPECT_EQ(networkNameList(path("missing"), "Net").size(), 99 * kListSeparator.size());
  // The longest list fits the documented buffer.
  std::string full = "[Net]\r\n";
  for (int n = 1; n <= 99; ++n)
    full += "PrinterName" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "=" + std::string(50, 'x') +
            "\r\n";
  writeFile("PZL2.NWK", full);
  // Each 50-character name is cut to 31, so 99 * (31 + 4) = 3465 bytes.
  EXPECT_EQ(networkNameList(dir_.string(), "Net").size(), 3465u);
}

// A names file that is no regular file within 1 MB names no printer, and
// answers at once.
TEST_F(NetworkNamesTest, HostileNamesFilesGiveEmptyItems) {
  const std::vector<std::function<void(const std::string &)>> makers = {
      [](const std::string &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
      [](const std::string &p) { std::filesystem::create_directory(p); },
      [](const std::string &p) { std::filesystem::create_symlink("/dev/zero", p); },
      [](const std::string &p) {
        std::ofstream(p, std::ios::binary) << "[Net]\r\nPrinterName01=Line 1\r\n"
                                           << std::string(1 << 20, ';');
      },
  };
  for (std::size_t i = 0; i < makers.size(); ++i) {
    const std::string folder = path("case" + std::to_string(i));
    std::filesystem::create_directory(folder);
    makers[i](folder + "/PZL2.NWK");
    EXPECT_EQ(networkNameList(folder, "Net").size(), 99 * kListSeparator.size()) << i;
  }
}

// The user's own profile lives under XDG_CONFIG_HOME; point it at the scratch folder.
class OneStringTest : public testing::ScratchFolder {
 protected:
  // The old XDG_CONFIG_HOME is saved before being pointed at the scratch folder. Ziva_XDQ is
  // created so that the tests can place win.ini inside it.
  void SetUp() override {
    ScratchFolder::SetUp();
    if (const char *old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    std::filesystem::create_directories(dir_ / "Ziva_XDQ");
  }
  // Restores or removes the variable so that later tests see the environment they started with.
  void TearDown() override {
    if (saved_)
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    ScratchFolder::TearDown();
  }
  std::optional<std::string> saved_;
};

// With selector '(', oneString reads PATH from [CS], ignoring the case of section and key and
// trimming spaces from the value. The text argument plays no part, and a missing profile or key
// gives "PATH". Every other selector gives an empty string, including '(' + 256, whose low byte
// alone is '('. The return value is the length written.
TEST_F(OneStringTest, ConfiguredPathAndUnknownSelectors) {
  struct Case {
    const char *profile;  // nullptr: no profile file
    int16_t selector;
    const char *text;
    const char *expected;
  } cases[] = {
      {nullptr, '(', "", "PATH"},
      {"[CS]\r\nOther=x\r\n", '(', nullptr, "PATH"},
      {"[CS]\r\nPATH=/opt/labels\r\n", '(', "ignored", "/opt/labels"},
      {"[cs]\r\npath=  /srv/x  \r\n", '(', "", "/srv/x"},
      {"[CS]\r\nPATH=\r\n", '(', "", ""},
      {"[CS]\r\nPATH=/opt/labels\r\n", 'A', "", ""},
      {"[CS]\r\nPATH=/opt/labels\r\n", 0, "", ""},
      {"[CS]\r\nPATH=/opt/labels\r\n", -1, "", ""},
      {"[CS]\r\nPATH=/opt/labels\r\n", '(' + 256, "", ""},  // not "(" in the low byte alone
  };
  for (const Case &c : cases) {
    // The profile is removed first so that a case with no profile does not see the one before it.
    std::filesystem::remove(dir_ / "Ziva_XDQ" / "win.ini");
    if (c.profile) writeFile("Ziva_XDQ/win.ini", c.profile);
    char buffer[1100];
    // The buffer is filled with 'z' so that a missing terminator shows up in the comparison.
    std::memset(buffer, 'z', sizeof buffer);
    const int16_t n = oneString(c.selector, c.text, buffer);
    EXPECT_EQ(std::string(buffer), c.expected) << c.selector;
    EXPECT_EQ(n, static_cast<int16_t>(std::string(c.expected).size())) << c.selector;
  }
  // A long path is cut at 1023 characters.
  writeFile("Ziva_XDQ/win.ini", "[CS]\r\nPATH=" + std::string(1500, 'p') + "\r\n");
  std::string buffer(1100, 'z');
  // A 1500-character path is cut to 1023 characters, and the buffer is terminated right after
  // them.
  EXPECT_EQ(oneString('(', "", buffer.data()), 1023);
  EXPECT_EQ(std::string(buffer.c_str()), std::string(1023, 'p'));
}

}  // namespace
}  // namespace ziva::text
