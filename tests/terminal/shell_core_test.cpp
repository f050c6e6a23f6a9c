#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings/printer_models.h"
#include "shell/code_page.h"
#include "shell/dialogs.h"
#include "shell/engineer_code.h"
#include "shell/ini_reader.h"
#include "shell/language_texts.h"
#include "shell/main_module.h"
#include "shell/network_names.h"
#include "shell/window_caption.h"
#include "shell/ziva_library.h"
#include "shell_support.h"

namespace vastrel {
namespace {

using testing::RecordingDialogs;
using testing::ScratchFolder;
using testing::writeFile;

// Member order matters: folder is built before dialogs and torn down after them, so the program
// folder is set while dialogs are installed.
class ShellCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ZivaLibrary::instance().setPath(folder.file("no-library.so"));
    // Language is process-wide; resetting it stops a language loaded by an earlier test from
    // changing these texts.
    Language().Reset();
  }
  ScratchFolder folder;
  RecordingDialogs dialogs;
};

// A path split at its space into two arguments is joined again with one space. A folder or a
// missing file gives no file to open. The label-software switch matches in any case and ignores
// further arguments, but "/SETCODESOFT" without the 6 is not the switch.
TEST_F(ShellCore, CommandLine) {
  writeFile(folder.file("job one.cmd"), "ZS\r\n");
  // A folder named like a job file shows that only an existing file is taken, not a directory.
  QDir(QString::fromStdString(folder.path())).mkdir("jobs");
  struct Case {
    std::vector<std::string> args;
    std::string file;
    bool setUp;
  } cases[] = {
      {{}, "", false},
      {{folder.file("job one.cmd")}, folder.file("job one.cmd"), false},
      {{folder.file("job"), "one.cmd"}, folder.file("job one.cmd"), false},
      {{folder.file("jobs")}, "", false},
      {{folder.file("missing.cmd")}, "", false},
      {{"/SETCODESOFT6"}, "", true},
      {{"/setcodesoft6"}, "", true},
      {{"/SetCodeSoft6", "x"}, "", true},
      {{"/SETCODESOFT"}, "", false},
  };
  for (const auto &c : cases) {
    const auto r = ReadCommandLine(c.args);
    // The joined command line is printed on failure, so a wrong join can be seen.
    EXPECT_EQ(r.fileToOpen, c.file) << r.commandLine;
    EXPECT_EQ(r.setUpLabelSoftware, c.setUp) << r.commandLine;
  }
}

TEST_F(ShellCore, WindowCaption) {
  const std::string p = "Vastrel - Varnholt" + std::string(18, ' ');
  struct Case {
    int32_t kind;
    int port;
    const char *address;
    const char *tcpPort;
    const char *second;
    std::string caption;
  } cases[] = {
      {1001, 1, "", "", "ZL_62S", p + "->COM1:,ZL_62S"},
      {1001, 98, "", "", "", p + "->COM98:"},
      {1001, 99, "", "", "ZL_62S", p + "->??1824,ZL_62S"},
      {1001, 0, "", "", "ZL_62S", p + "->??1824,ZL_62S"},
      {1000, 0, "192.168.1.20", "2101", "ZL_62M", p + "->192.168.1.20:2101,ZL_62M"},
      {7, 1, "", "", "ZL_62S", p},
  };
  for (const auto &c : cases)
    EXPECT_EQ(WindowCaption(ConnectionText(c.kind, c.port, c.address, c.tcpPort), c.second), c.caption);

  // The port as the settings file holds it.
  struct PortCase {
    const char *text;
    int port;
  } ports[] = {
      {"7", 7},     {"98", 98}, {" 3", 3}, {"", 0}, {"abc", 0}, {"-1", 0}, {"99999999999999999999999", 0},
      {"40000", 0},
  };
  // Leading blanks are skipped. Empty, non-numeric, negative and overflowing text all give 0, and
  // so does 40000, while 98 is kept.
  for (const auto &c : ports) EXPECT_EQ(CaptionPortNumber(c.text), c.port) << c.text;
}

// An empty password opens for any entry. Entry 417263 opens whatever the password is. Otherwise
// only an exact, case-sensitive match opens, so a shorter or longer entry is refused.
TEST_F(ShellCore, EngineerCode) {
  struct Case {
    const char *entry;
    const char *password;
    bool open;
  } cases[] = {
      {"", "", true},        {"417263", "", true},       {"417263", "9999", true},     {"9999", "9999", true},
      {"", "417263", false}, {"41726", "417263", false}, {"4172630", "417263", false}, {"abc", "ABC", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(EngineerCodeMatches(c.entry, c.password), c.open) << c.entry << "/" << c.password;
}

TEST_F(ShellCore, ReportErrorForms) {
  struct Case {
    int n;
    const char *detail;
    int detailNumber;
    const char *line1;
    const char *line2;
  } cases[] = {
      {400, "", 0, "??300", "??400 (disk full)"},
      {400, "out.txt", 0, "??300", "??400:out.txt"},
      {400, "out.txt", 406, "??400", "??406:out.txt"},
      {400, "", 406, "??400", "??406"},
  };
  for (const auto &c : cases) {
    // The recorded dialogs build up across cases, so they are cleared to make index 0 this case's
    // dialog.
    dialogs.shown.clear();
    EXPECT_FALSE(ReportError(c.n, c.detail, c.detailNumber));  // nothing pending
    RaiseError("disk full");
    EXPECT_TRUE(ReportError(c.n, c.detail, c.detailNumber));
    EXPECT_FALSE(ErrorPending());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].line1, c.line1);
    EXPECT_EQ(dialogs.shown[0].line2, c.line2);
  }
}

// Number 32000 still clears the pending error and returns true, but it shows nothing.
TEST_F(ShellCore, ReportErrorFrom32000IsSilent) {
  RaiseError("x");
  EXPECT_TRUE(ReportError(32000));
  EXPECT_FALSE(ErrorPending());
  EXPECT_TRUE(dialogs.shown.empty());
}

// Codes match in any case, and "CONT" becomes "CONTINOUS" spelled as shown. A bare "62" and
// unknown text both give "Other Printer". The last three cases show how codes containing "GENER"
// are mapped.
TEST_F(ShellCore, ModelIdentifiers) {
  struct Case {
    const char *code;
    const char *id;
  } cases[] = {
      {"62S", "ZL_62S"},
      {"62s", "ZL_62S"},
      {"62M", "ZL_62M"},
      {"62L", "ZL_62L"},
      {"62E", "ZL_62E"},
      {"62CONT", "ZL_62CONTINOUS"},
      {"218S", "ZL_218S"},
      {"218M", "ZL_218M"},
      {"218cont", "ZL_218CONTINOUS"},
      {"9174", "ZL_QUILLMATIC9174"},
      {"62", "Other Printer"},
      {"tagada", "Other Printer"},
      {"generic", "ZL_GENERIC"},
      {"GENERIC COMMON", "ZL_GENERIC_COMMON"},
      {"62X GENER", "ZL_62E"},
      {"4 GENERIC", "ZL_GENERIC"},
  };
  for (const auto &c : cases) EXPECT_EQ(ModelIdentifier(c.code), c.id) << c.code;
}

// Each separator starts an item. Text before the first separator is dropped, two adjacent
// separators give an empty item, and empty input gives no items.
TEST_F(ShellCore, SeparatedLists) {
  const std::string sep = "($\xA3)";
  EXPECT_EQ(SplitSeparated(sep + "A" + sep + sep + "C", sep), (std::vector<std::string>{"A", "", "C"}));
  EXPECT_TRUE(SplitSeparated("", sep).empty());
  EXPECT_EQ(SplitSeparated("lead" + sep + "x", sep), (std::vector<std::string>{"x"}));
}

// Charset -1 is the default code page; 204 and 238 choose others. Each character becomes one byte,
// or one "?" when the page lacks it; a surrogate pair such as the emoji still yields a single "?".
TEST_F(ShellCore, CodePageConversions) {
  struct Case {
    const char *utf8;
    int charset;
    std::string bytes;
  } cases[] = {
      {"Zeile \u00e9\u00df", -1, "Zeile \xE9\xDF"},
      {"\u20ac", -1, "\x80"},
      {"\u0416", 204, "\xC6"},
      {"\u0142", 238, "\xB3"},
      // A character the code page lacks becomes one "?", whatever its length.
      {"a\u4e2db", -1, "a?b"},
      {"\U0001F600!", -1, "?!"},
      {"\u0416x", -1, "?x"},
      {"", -1, ""},
  };
  for (const auto &c : cases) {
    const QString text = QString::fromUtf8(c.utf8);
    EXPECT_EQ(ToCodePage(text, c.charset), c.bytes) << c.utf8;
    // "?" loses the original character, so the round trip back to text is checked only for cases
    // with no "?".
    if (c.bytes.find('?') == std::string::npos) {
      EXPECT_EQ(FromCodePage(c.bytes, c.charset), text) << c.utf8;
    }
  }
}

TEST_F(ShellCore, MissingLibraryFailsEachCallAndTextsReadQuestionMarks) {
  auto &lib = ZivaLibrary::instance();
  EXPECT_FALSE(lib.fileExists());
  EXPECT_FALSE(lib.GetTheVersionString());
  EXPECT_FALSE(lib.LanguageCurrentSection("x"));
  EXPECT_FALSE(lib.GetNetworkNames(folder.path(), "s"));
  EXPECT_FALSE(lib.DeleteGlobalGraphicsFile("->COM1:", 0));
  EXPECT_FALSE(lib.SetMessageHandler(nullptr));
  EXPECT_EQ(Language().Initialise(), 3);
  EXPECT_EQ(GetLanguageText(1203), "??1203");
  EXPECT_EQ(GetLanguageText("x1"), "??x1");
  EXPECT_TRUE(NetworkPrinterEntries(lib).empty());
}

// A file that exists but cannot be loaded counts as present, yet every call on it fails and no
// symbol binds.
TEST_F(ShellCore, AFileThatIsNoLibraryFailsLikeAMissingOne) {
  writeFile(folder.file("libZiva_XDQ.so"), "not an ELF file");
  ZivaLibrary lib(folder.file("libZiva_XDQ.so"));
  EXPECT_TRUE(lib.fileExists());
  EXPECT_FALSE(lib.GetTheVersionString());
  EXPECT_EQ(lib.bind("XDQ_SetMessageHandler"), nullptr);
}

// ZIVA_LIBRARY_FILE is supplied by the build. Binding is by export name, and a name the library
// lacks gives null.
TEST_F(ShellCore, TheRealLibraryBindsByNameAndLacksNoneOfItsOwn) {
  ZivaLibrary lib(ZIVA_LIBRARY_FILE);
  ASSERT_TRUE(lib.fileExists());
  EXPECT_NE(lib.bind("XDQ_SetMessageHandler"), nullptr);
  EXPECT_EQ(lib.bind("XDQ_NoSuchExport"), nullptr);
  EXPECT_TRUE(lib.SetMessageHandler(nullptr));
}

// The [Charset] value of the chosen language is read as a number. Empty, non-numeric or
// overflowing text and 70000 give -1, while 0, 204 and even -2 are kept.
TEST_F(ShellCore, LanguageCharsetFromTheLanguageFile) {
  // Reading the language list needs the real library; with the missing one, initialisation fails
  // as in the test above.
  ZivaLibrary::instance().setPath(ZIVA_LIBRARY_FILE);
  struct Case {
    const char *value;
    int charset;
  } cases[] = {
      {"204", 204}, {"0", 0}, {"", -1}, {"abc", -1}, {"99999999999999999999", -1}, {"70000", -1}, {"-2", -2},
  };
  writeFile(folder.file("Strings.lng"), "[English]\r\n1203=File\r\n");
  for (const auto &c : cases) {
    writeFile(folder.file("Xdq_Lang.ini"),
              std::string("[AllSettings]\r\nLanguage=Language1\r\n[Language]\r\n"
                          "Language1=English\r\n[Files]\r\nLanguage1=Strings.lng\r\n"
                          "[Charset]\r\nLanguage1=") +
                  c.value + "\r\n");
    // Without Reset, Initialise would keep the charset read for the previous case.
    Language().Reset();
    ASSERT_EQ(Language().Initialise(), 1) << c.value;
    EXPECT_EQ(Language().charset(), c.charset) << c.value;
  }
  // Puts back the missing library that SetUp chose, and clears the loaded language, so later code
  // does not see this test's state.
  ZivaLibrary::instance().setPath(folder.file("no-library.so"));
  Language().Reset();
}

TEST_F(ShellCore, IniReaderTellsAFileThatCannotBeOpened) {
  writeFile(folder.file("Vastrel.ini"), "[ButtonsCustomized]\r\n0=Status,ZS,ZS\r\n");
  // The section name is matched in any case, and a readable file shows no dialog.
  EXPECT_EQ(ReadIniValue(folder.file("Vastrel.ini"), "buttonscustomized", "0"), "Status,ZS,ZS");
  EXPECT_TRUE(dialogs.shown.empty());
  // Anything but a regular file within the bound is refused at once, named
  // with its reason.
  const std::string fifo = folder.file("fifo.ini");
  // Opening a FIFO for reading blocks until a writer appears, so it has to be refused before any
  // open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const std::string zero = folder.file("zero.ini");
  // A link to /dev/zero reaches a device that never ends; the expected message shows it is refused
  // as not a regular file.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const std::string big = folder.file("big.ini");
  // The value sits at the very start, yet the 1 MiB of padding alone makes the whole file refused
  // with EFBIG.
  writeFile(big, "[ButtonsCustomized]\r\n0=Status,ZS,ZS\r\n" + std::string(1 << 20, ';'));
  const struct {
    std::string file;
    std::string line2;
  } cases[] = {
      {folder.file("absent.ini"), "??406" + folder.file("absent.ini")},
      {folder.path(), folder.path() + ": " + std::strerror(EISDIR)},
      {fifo, fifo + ": not a regular file"},
      {zero, zero + ": not a regular file"},
      {big, big + ": " + std::strerror(EFBIG)},
  };
  for (const auto &c : cases) {
    dialogs.shown.clear();
    // Each refusal returns an empty value and shows one dialog headed by text 403. For an absent
    // file, text 406 is joined straight to the path.
    EXPECT_EQ(ReadIniValue(c.file, "ButtonsCustomized", "0"), "");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].line1, "??403");
    EXPECT_EQ(dialogs.shown[0].line2, c.line2);
  }
}

}  // namespace
}  // namespace vastrel
