/*
 * Checks the settings file that CGen reads at LoadIinitValues and writes at SaveInitValues, kept
 * in the fixture's scratch folder. Loading a missing, partial or odd file writes back the full key
 * table in fixed order, so load and save together always leave a file equal to SettingsText. Saves
 * that fail (missing folder, read-only file, full disk, a folder or non-regular file in the way)
 * are reported through RecordingDialogs by text number and keep the previous file. The last tests
 * cover ExportToClassComm and the fixed lists of the settings dialog.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <platform/files.h>

#include "settings/cgen.h"
#include "shell/ziva_library.h"
#include "shell_support.h"

namespace vastrel {
namespace {

using testing::readFile;
using testing::RecordingDialogs;
using testing::ScratchFolder;
using testing::writeFile;
namespace fs = std::filesystem;

// Splits on CRLF only; a final CRLF adds no empty line, so "a\r\nb\r\n" gives {"a", "b"} and an
// empty text gives nothing.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, end - start));
    // Steps past both bytes of CRLF.
    start = end + 2;
  }
  return out;
}

// The home folder ending in a slash, as the DefaultDirectory default is written.
std::string home() {
  std::string h = QDir::homePath().toStdString();
  if (h.back() != '/') h += '/';
  return h;
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Texts of reports read "??" and their number.
    ZivaLibrary::instance().setPath(folder.file("no-library.so"));
  }
  std::string settingsPath() const { return folder.file("XDQ_Term.ini"); }
  // The folder holding the settings file the CGen objects read and write.
  ScratchFolder folder;
  // Records each dialog shown, with its kind and lines, for the checks.
  RecordingDialogs dialogs;
};

// With no file, loading writes the defaults as 21 key lines each followed by its value and shows
// no dialog.
TEST_F(SettingsFile, MissingFileIsWrittenWithTheDefaultsInTableOrder) {
  CGen g;
  g.LoadIinitValues();
  const auto got = lines(readFile(settingsPath()));
  const std::vector<std::string> expected = {
      "[CommunicationUsed]",
      "1001",
      "[TcpIpPortNumberClient]",
      "2101",
      "[TcpIpAdress]",
      "192.168.1.20",
      "[CurrentPort]",
      "1",
      "[CurrentFile]",
      folder.file("Print.txt"),
      "[DefaultDirectory]",
      home(),
      "[DefaultDrive]",
      "/",
      "[Speed]",
      "115200",
      "[Parity_01]",
      "1007",
      "[DataControl_01]",
      "1001",
      "[DataBits_01]",
      "8",
      "[StopBit_01]",
      "1010",
      "[PrinterVersion]",
      "ZL_62S",
      "[StartCode1]",
      "<ESC>",
      "[CheckNetwork]",
      "True",
      "[EndCode1]",
      "<CR><LF>",
      "[MiddleCode1]",
      ",",
      "[MiddleCode2]",
      "0",
      "[CurrentNetwork]",
      "0",
      "[Password]",
      "417263",
      "[TimeOutInSeconds]",
      "8",
  };
  EXPECT_EQ(got.size(), 42u);
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(dialogs.shown.empty());
}

// A named file content and the checks for the CGen loaded from it.
struct LoadCase {
  const char *name;
  std::string file;
  void (*check)(const CGen &);
};

// Runs each load case with the scratch folder and dialog recorder of SettingsFile.
class SettingsLoad : public SettingsFile, public ::testing::WithParamInterface<LoadCase> {};

// Whatever the file held, loading rewrites it as SettingsText, 42 lines from CommunicationUsed to
// TimeOutInSeconds.
TEST_P(SettingsLoad, ReadsAndRewritesComplete) {
  writeFile(settingsPath(), GetParam().file);
  CGen g;
  g.LoadIinitValues();
  GetParam().check(g);
  // Whatever was read, the file now holds every key once, in order.
  const auto got = lines(readFile(settingsPath()));
  ASSERT_EQ(got.size(), 42u);
  EXPECT_EQ(got[0], "[CommunicationUsed]");
  // The last key; its value is the last of the 42 lines.
  EXPECT_EQ(got[40], "[TimeOutInSeconds]");
  EXPECT_EQ(readFile(settingsPath()), g.SettingsText());
}

const LoadCase kLoadCases[] = {
    {"OnlyTheLinkChoice", "[CommunicationUsed]\r\n1000\r\n",
     [](const CGen &g) {
       // Only the link choice is read; the rest keep their defaults.
       EXPECT_EQ(g.CommunicationUsed, 1000);
       EXPECT_EQ(g.TcpIpPortNumberClient, "2101");
       EXPECT_EQ(g.StartCode1, "<ESC>");
       EXPECT_EQ(g.cCommGeneral.iTimeOutInSeconds, 8);
     }},
    {"TrueInLowerCaseIsFalse", "[CheckNetwork]\r\ntrue\r\n",
     [](const CGen &g) { EXPECT_FALSE(g.CheckNetwork); }},
    {"TrueExactlyIsTrue", "[CheckNetwork]\r\nFalse\r\n[CheckNetwork]\r\nTrue\r\n",
     [](const CGen &g) { EXPECT_TRUE(g.CheckNetwork); }},
    {"EmptyCurrentFileKeepsTheDefault", "[CurrentFile]\r\n\r\n[Speed]\r\n9600\r\n",
     [](const CGen &g) {
       // An empty value keeps the default: Print.txt in the settings file's folder.
       EXPECT_EQ(g.GLB_FileToPrint,
                 g.GLB_FileSaveSettings.substr(0, g.GLB_FileSaveSettings.rfind('/')) + "/Print.txt");
       EXPECT_EQ(g.Speed, "9600");
     }},
    {"LowerCaseKeyIsNotAKey", "[speed]\r\n9600\r\n[startcode1]\r\nX\r\n",
     [](const CGen &g) {
       // Keys match by case, so these lines are skipped.
       EXPECT_EQ(g.Speed, "115200");
       EXPECT_EQ(g.StartCode1, "<ESC>");
     }},
    {"BlankAndUnknownLinesAreSkipped",
     "\r\n; a comment\r\n[Unknown]\r\n[Password]\r\n1234\r\n\r\n\r\nnoise\r\n[EndCode1]\r\n<CR>\r\n",
     [](const CGen &g) {
       // The unknown key does not take the [Password] line after it as its value.
       EXPECT_EQ(g.Password, "1234");
       EXPECT_EQ(g.EndCode1, "<CR>");
     }},
    {"LaterPairWins", "[CurrentPort]\r\n3\r\n[CurrentPort]\r\n7\r\n",
     [](const CGen &g) { EXPECT_EQ(g.NumPort, "7"); }},
    {"BadNumbersKeepTheirDefaults",
     "[Parity_01]\r\nodd\r\n[TimeOutInSeconds]\r\n99999\r\n[DataBits_01]\r\n7\r\n",
     [](const CGen &g) {
       // "odd" and 99999 are refused and the defaults stay, while the valid 7 is taken.
       EXPECT_EQ(g.cCommGeneral.Parity, 1007);
       EXPECT_EQ(g.cCommGeneral.iTimeOutInSeconds, 8);
       EXPECT_EQ(g.cCommGeneral.DataBits, 7);
     }},
    {"AKeyLineAsTheLastLineIsIgnored", "[MiddleCode2]\r\n",
     [](const CGen &g) { EXPECT_EQ(g.MiddleCode2, "0"); }},
    {"EmptyTextValueIsKept", "[StartCode1]\r\n\r\n", [](const CGen &g) { EXPECT_EQ(g.StartCode1, ""); }},
    {"BareLineFeedsEndLinesToo", "[Speed]\n19200\n[CurrentNetwork]\n12\n",
     [](const CGen &g) {
       // Lines ended by a bare line feed are read like CRLF lines.
       EXPECT_EQ(g.Speed, "19200");
       EXPECT_EQ(g.CurrentNetwork, "12");
     }},
};

// Each case is shown under its own name.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Loading an unchanged file rewrites it byte for byte as saved, the 8-bit byte included, and keeps
// a timeout of 30.
TEST_F(SettingsFile, LoadAndSaveOfAnUnchangedFileIsByteIdentical) {
  CGen first;
  first.CommunicationUsed = 1000;
  first.TcpIpAdress = "10.0.0.7";
  first.StartCode1 = "<Esc>\xE9";  // an 8-bit byte passes unchanged
  first.CheckNetwork = false;
  first.cCommGeneral.iTimeOutInSeconds = 30;
  ASSERT_TRUE(first.SaveInitValues());
  const std::string before = readFile(settingsPath());
  CGen second;
  second.LoadIinitValues();
  EXPECT_EQ(readFile(settingsPath()), before);
  EXPECT_EQ(second.StartCode1, "<Esc>\xE9");
  EXPECT_EQ(second.cCommGeneral.iTimeOutInSeconds, 30);
}

TEST_F(SettingsFile, ASettingsFileThatCannotBeCreatedIsReportedWith400) {
  CGen g;
  g.GLB_FileSaveSettings = folder.file("missing-folder/XDQ_Term.ini");
  EXPECT_FALSE(g.SaveInitValues());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].line1, "??300");
  // rfind at position 0 returning 0 tests that the text begins with the prefix.
  EXPECT_EQ(dialogs.shown[0].line2.rfind("??400 (", 0), 0u);
}

TEST_F(SettingsFile, AFailedSaveIsReportedAndLeavesTheOldFileWhole) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  CGen g;
  ASSERT_TRUE(g.SaveInitValues());
  const std::string before = readFile(settingsPath());
  ASSERT_EQ(::chmod(settingsPath().c_str(), 0444), 0);
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  g.Speed = "9600";
  EXPECT_FALSE(g.SaveInitValues());
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(readFile(settingsPath()), before);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].line1, "??300");
  EXPECT_EQ(dialogs.shown[0].line2,
            "??400 (" + std::string(std::strerror(EACCES)) + ": " + settingsPath() + ")");
}

// A read-only folder with a writable file: the file is rewritten in place, the save succeeds and
// no dialog shows.
TEST_F(SettingsFile, AFolderThatTakesNoNewFileGetsTheFileRewrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  CGen g;
  ASSERT_TRUE(g.SaveInitValues());
  ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
  g.Speed = "9600";
  EXPECT_TRUE(g.SaveInitValues());
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(readFile(settingsPath()), g.SettingsText());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(SettingsFile, AFullDiskIsReportedWithThePathAndKeepsThePreviousFile) {
  CGen g;
  ASSERT_TRUE(g.SaveInitValues());
  const std::string before = readFile(settingsPath());
  g.Speed = "9600";
  platform::failNextReplaceWrite(ENOSPC, 100);
  EXPECT_FALSE(g.SaveInitValues());
  EXPECT_EQ(readFile(settingsPath()), before);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].line2,
            "??402 (" + std::string(std::strerror(ENOSPC)) + ": " + settingsPath() + ")");
  // Only the settings file is left in the folder, so the failed write left no other file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// The settings path is a symbolic link: load and save both go to the target, and the link stays a
// link.
TEST_F(SettingsFile, ALinkedSettingsFileIsReadAndSavedThroughTheLink) {
  fs::create_directory(folder.file("shared"));
  const std::string target = folder.file("shared/line7.ini");
  writeFile(target, "[CommunicationUsed]\r\n1000\r\n");
  fs::create_symlink(target, settingsPath());
  CGen g;
  g.LoadIinitValues();
  EXPECT_EQ(g.CommunicationUsed, 1000);
  EXPECT_TRUE(fs::is_symlink(settingsPath()));
  EXPECT_EQ(readFile(target), g.SettingsText());
  g.Speed = "9600";
  ASSERT_TRUE(g.SaveInitValues());
  EXPECT_TRUE(fs::is_symlink(settingsPath()));
  EXPECT_EQ(readFile(target), g.SettingsText());
  EXPECT_TRUE(dialogs.shown.empty());
}

// What is no settings file starts the terminal with the defaults, is named
// with its reason, and is never replaced without the user's word.
TEST_F(SettingsFile, ASettingsFileThatIsNoSettingsFileIsKept) {
  // A path made into something other than a settings file, the reason the load must report, and
  // whether a save may replace it.
  struct Case {
    const char *what;
    std::function<void(const std::string &)> make;
    std::string reason;
    bool replaceable;  // a regular file, replaced when the user agrees
  };
  // A folder gives the EISDIR text, a link to a device and a fifo "not a regular file", and a 10
  // MB file the EFBIG text; only that regular file can be replaced.
  const Case cases[] = {
      {"folder", [](const std::string &p) { fs::create_directory(p); }, std::strerror(EISDIR), false},
      {"link to a device", [](const std::string &p) { fs::create_symlink("/dev/zero", p); },
       "not a regular file", false},
      {"fifo", [](const std::string &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }, "not a regular file",
       false},
      {"10 MB of junk",
       [](const std::string &p) {
         // 10 << 20 is 10485760 bytes of junk after a valid pair, so the size alone refuses the
         // file and its [Speed] is not read.
         std::ofstream(p, std::ios::binary) << "[Speed]\r\n9600\r\n" << std::string(10 << 20, 'j');
       },
       std::strerror(EFBIG), true},
  };
  for (const Case &c : cases) {
    // Each case twice, answering no and then yes.
    for (bool yes : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (yes ? ", replace" : ", keep"));
      // A new folder and recorder per pass, so no pass sees another's file or dialogs.
      ScratchFolder scratch;
      RecordingDialogs asked;
      asked.answerYes = yes;
      const std::string path = scratch.file("XDQ_Term.ini");
      c.make(path);
      const auto type = fs::symlink_status(path).type();
      // The size only of a regular file, to show a refused save left it whole.
      const auto size = type == fs::file_type::regular ? fs::file_size(path) : 0;

      CGen g;
      g.LoadIinitValues();
      // The load falls back to the defaults of a fresh CGen.
      EXPECT_EQ(g.SettingsText(), CGen().SettingsText());
      ASSERT_EQ(asked.shown.size(), 1u);
      EXPECT_EQ(asked.shown[0].line1, "??403");
      EXPECT_EQ(asked.shown[0].line2, path + ": " + c.reason);
      EXPECT_EQ(fs::symlink_status(path).type(), type);

      const bool saved = g.SaveInitValues();
      EXPECT_EQ(saved, c.replaceable && yes);
      if (c.replaceable) {
        ASSERT_EQ(asked.shown.size(), 2u);
        EXPECT_EQ(asked.shown[1].kind, "yesno");
        EXPECT_EQ(asked.shown[1].line2, "??418");
      } else {
        ASSERT_EQ(asked.shown.size(), 2u);  // the refusal, reported
        EXPECT_EQ(asked.shown[1].line2.rfind("??402 (", 0), 0u);
      }
      if (saved) {
        EXPECT_EQ(readFile(path), g.SettingsText());
      } else {
        // Without a save, the path keeps its type and a regular file its size.
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        if (type == fs::file_type::regular) EXPECT_EQ(fs::file_size(path), size);
      }
    }
  }
}

TEST_F(SettingsFile, ASaveOverAFolderIsReportedNotCrashed) {
  // The settings path names a folder: the rename fails, nothing is left aside.
  CGen g;
  ::mkdir(settingsPath().c_str(), 0755);
  EXPECT_FALSE(g.SaveInitValues());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].line2.rfind("??402 (", 0), 0u);
  EXPECT_FALSE(FileExists(settingsPath() + ".new"));
}

// ExportToClassComm turns the text settings into the numbers and address of cComm's serial and
// TCP/IP parts.
TEST_F(SettingsFile, ExportHandsTheValuesToTheLinks) {
  CGen g;
  g.CommunicationUsed = 1000;
  g.NumPort = "4";
  g.Speed = "38400";
  g.TcpIpPortNumberClient = "9100";
  g.TcpIpAdress = "10.1.2.3";
  g.ExportToClassComm();
  EXPECT_EQ(g.cComm.GlobTypeCommunication, 1000);
  EXPECT_EQ(g.cComm.cCommSerialPort.NumPort, 4);
  EXPECT_EQ(g.cComm.cCommSerialPort.Speed, 38400);
  EXPECT_EQ(g.cComm.cCommTcpIpPort.NumPortClient, 9100);
  EXPECT_EQ(g.cComm.cCommTcpIpPort.Adress, QStringLiteral("10.1.2.3"));
}

// The lists come from fixed tables: 19 port numbers, speeds holding 115200, five parities starting
// at 1005, three stop bit choices, four protocols.
TEST_F(SettingsFile, ListsOfTheSettingsDialogWalkTheirTables) {
  EXPECT_EQ(CGen::FillListPortNumbers().size(), 19u);
  const auto speeds = CGen::FillListSpeed();
  ASSERT_FALSE(speeds.empty());
  EXPECT_NE(std::find_if(speeds.begin(), speeds.end(), [](const ListItem &i) { return i.value == 115200; }),
            speeds.end());
  const auto parity = CGen::FillListParity();
  ASSERT_EQ(parity.size(), 5u);
  EXPECT_EQ(parity.front().value, 1005);
  EXPECT_EQ(CGen::FillListStopBits().size(), 3u);
  EXPECT_EQ(CGen::FillListProtocol().size(), 4u);
}

}  // namespace
}  // namespace vastrel
