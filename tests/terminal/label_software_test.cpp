#include <gtest/gtest.h>

#include <platform/profile.h>

#include "labelsoftware/label_software.h"
#include "shell/main_module.h"
#include "shell/ziva_library.h"
#include "shell_support.h"

namespace vastrel {
namespace {

using testing::readFile;
using testing::RecordingDialogs;
using testing::ScratchFolder;
using testing::writeFile;

class LabelSoftware : public ::testing::Test {
 protected:
  // Points the library at a file that is absent from the scratch folder, so the library counts as
  // missing unless a case writes fake.so.
  void SetUp() override { ZivaLibrary::instance().setPath(folder.file("no-library.so")); }
  std::string csIni() const { return folder.file("cs.ini"); }
  std::string tool(int key) const {
    return platform::readProfileString(csIni(), "tools", std::to_string(key));
  }
  ScratchFolder folder;
  RecordingDialogs dialogs;
};

struct RegisterCase {
  const char *name;
  std::string csIni;
  Registration expected;
  int writtenKey;        // 0: nothing written
  const char *message1;  // first line of the message shown
};

class Register : public LabelSoftware, public ::testing::WithParamInterface<RegisterCase> {};

// Fills keys 2 through 98, which leaves no key free for a new entry.
std::string fullTable() {
  std::string s = "[tools]\r\n";
  for (int k = 2; k <= 98; ++k) s += std::to_string(k) + "=Other " + std::to_string(k) + ",other.exe\r\n";
  return s;
}

const RegisterCase kRegisterCases[] = {
    {"TwoKeysTakenWritesTheFourth", "[tools]\r\n2=Designer ...,designer.exe\r\n3=Checker ...,check.exe\r\n",
     Registration::Registered, 4, "??510"},
    {"EntryInLowerCaseIsAlreadyRegistered",
     "[tools]\r\n2=Designer ...,designer.exe\r\n3=terminal ...,vastrel.exe\r\n",
     Registration::AlreadyRegistered, 0, "??508"},
    {"KeyOneIsNeverRead", "[tools]\r\n1=Vastrel ...,Vastrel.exe\r\n2=Designer ...,d.exe\r\n",
     Registration::Registered, 3, "??510"},
    {"EmptySectionWritesKeyTwo", "[general]\r\nx=1\r\n", Registration::Registered, 2, "??510"},
    {"FullTableOverwritesNothing", fullTable(), Registration::NoFreeKey, 0, "??516"},
};

// A case that writes nothing must leave cs.ini byte for byte as it was. A case that writes must
// fill only the expected key and leave the next one empty.
TEST_P(Register, FindsTheFreeKey) {
  const auto &c = GetParam();
  writeFile(csIni(), c.csIni);
  const std::string before = readFile(csIni());
  EXPECT_EQ(RegisterInLabelSoftware("Vastrel"), c.expected);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].line1, c.message1);
  EXPECT_EQ(dialogs.shown[0].line2, "??509");
  if (c.writtenKey) {
    EXPECT_EQ(tool(c.writtenKey), "Vastrel ...,Vastrel.exe");
    EXPECT_EQ(tool(c.writtenKey + 1), "");
  } else {
    EXPECT_EQ(readFile(csIni()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Register, ::testing::ValuesIn(kRegisterCases),
                         [](const auto &info) { return std::string(info.param.name); });

// With no cs.ini, the file is not created; the dialog names the path it looked for.
TEST_F(LabelSoftware, MissingConfigFileIsToldAndNothingWritten) {
  EXPECT_EQ(RegisterInLabelSoftware("Vastrel"), Registration::NoConfigFile);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].line1, "??300");
  EXPECT_EQ(dialogs.shown[0].line2, "??406\r\n" + csIni());
  EXPECT_FALSE(FileExists(csIni()));
}

// The missing executable is shown in a box, and the registration still goes ahead at key 2 of the
// empty table.
TEST_F(LabelSoftware, SetUpTellsAMissingExecutableAndRegistersAnyway) {
  writeFile(csIni(), "[tools]\r\n");
  EXPECT_EQ(SetUpLabelSoftware("Vastrel"), Registration::Registered);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].kind, "box");
  EXPECT_EQ(dialogs.shown[0].line1, "??507");
  EXPECT_EQ(dialogs.shown[0].line2, "??409");
  EXPECT_EQ(tool(2), "Vastrel ...,Vastrel.exe");
}

struct PresenceCase {
  const char *name;
  int mode;
  bool library;
  bool labelSoftware;
  int expected;
  bool libraryBox;
};

class Presence : public LabelSoftware, public ::testing::WithParamInterface<PresenceCase> {};

// MainModule is reset for each case. Per the cases, mode 0 checks both, -1 only the library and -2
// only the label software; -1 means the library is missing and -2 the label software. A file that
// is not a library still passes, as only its presence is tested.
TEST_P(Presence, ChecksWhatTheModeAsks) {
  const auto &c = GetParam();
  MainModule() = {};
  if (c.library) {
    writeFile(folder.file("fake.so"), "not a library");
    ZivaLibrary::instance().setPath(folder.file("fake.so"));
  }
  if (c.labelSoftware) writeFile(folder.file("LPPA.exe"), "");
  EXPECT_EQ(CheckCompanions(c.mode), c.expected);
  const bool boxShown = !dialogs.shown.empty() && dialogs.shown[0].kind == "box";
  EXPECT_EQ(boxShown, c.libraryBox);
  if (boxShown) {
    EXPECT_EQ(dialogs.shown[0].line1, "libZiva_XDQ.so");
    EXPECT_EQ(dialogs.shown[0].line2, "File missing");
  }
  // Mode -1 does not check the label software, so its presence flag is not compared, and the
  // version text stays at its missing form.
  if (c.mode != -1) {
    EXPECT_EQ(MainModule().labelSoftwarePresent, c.labelSoftware);
    EXPECT_EQ(LabelSoftwareVersionText(), c.labelSoftware ? "6.00" : "??514");
  } else {
    EXPECT_EQ(LabelSoftwareVersionText(), "??514");
  }
}

const PresenceCase kPresenceCases[] = {
    {"AllPresent", 0, true, true, 0, false},
    {"LibraryMissing", 0, false, true, -1, true},
    {"LabelSoftwareMissing", 0, true, false, -2, false},
    {"OnlyLabelSoftwareChecked", -2, false, false, -2, false},
    {"OnlyLibraryChecked", -1, true, false, 0, false},
    {"OnlyLibraryCheckedMissing", -1, false, true, -1, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Presence, ::testing::ValuesIn(kPresenceCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vastrel
