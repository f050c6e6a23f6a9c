// Program-wide state of the terminal and the steps of its start that need
// no window: the command line, the companion files, the About text.
#pragma once

#include <string>
#include <vector>

namespace vastrel {

inline constexpr const char *kButtonFileName = "Vastrel.ini";
inline constexpr const char *kSetCodesoftSwitch = "/SETCODESOFT6";

struct StartRequest {
  std::string commandLine;  // the arguments joined by blanks
  std::string fileToOpen;   // the command line when it names an existing file
  bool setUpLabelSoftware = false;
};

// The command line as one text, as the program receives it on its first
// platform; an existing file named by it is remembered, a folder is not.
StartRequest ReadCommandLine(const std::vector<std::string> &arguments);

struct MainModuleState {
  std::string buttonFilePath;
  // Empty while the library has not been found by a check.
  std::string libraryVersion;
  bool libraryChecked = false;
  bool labelSoftwarePresent = false;
  bool labelSoftwareChecked = false;
  std::string replyBuffer;
};

MainModuleState &MainModule();

// Makes the program folder the current directory and sets the paths that
// depend on it.
void EnterProgramFolder();

// The version text of the label software: "6.00" when a check found it,
// else text 514 ("not found"). The About window words an absence itself.
std::string LabelSoftwareVersionText();

// The lines of the About window: the first holds what the program says of
// itself, the second the versions and the companion files.
struct AboutText {
  std::string line1;
  std::string line2;
};
AboutText BuildAboutText();

// The message box of the start-up check when the library file is absent.
std::string LibraryMissingText();
inline constexpr const char *kFileMissingTitle = "File missing";

}  // namespace vastrel
