/*
 * Checks that the library and the label software lie in the program folder, and adds the terminal
 * to the label software's tools menu in its ini file. CheckCompanions records its findings in the
 * main module, RegisterInLabelSoftware scans the tools keys for an existing entry or a free one,
 * and SetUpLabelSoftware runs the label software check and then registers whatever it found.
 */
#include "labelsoftware/label_software.h"

#include <algorithm>
#include <cctype>

#include <platform/profile.h>

#include "shell/app_info.h"
#include "shell/dialogs.h"
#include "shell/ini_reader.h"
#include "shell/language_texts.h"
#include "shell/main_module.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

std::string upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int CheckCompanions(int mode) {
  auto &m = MainModule();
  int result = 0;
  if (mode == 0 || mode == -1) {
    auto &library = ZivaLibrary::instance();
    // Marked checked and cleared before the test, so a failed check leaves an empty version rather
    // than a stale one.
    m.libraryChecked = true;
    m.libraryVersion.clear();
    if (library.fileExists()) {
      if (auto version = library.GetTheVersionString()) m.libraryVersion = *version;
    } else {
      MessageBox(LibraryMissingText(), kFileMissingTitle);
      result = -1;
    }
  }
  if (mode == 0 || mode == -2) {
    m.labelSoftwareChecked = true;
    m.labelSoftwarePresent = FileExists(InProgramFolder(kLabelSoftwareExecutable));
    // In mode 0 a missing library's -1 takes precedence over -2.
    if (!m.labelSoftwarePresent && result == 0) result = -2;
  }
  return result;
}

Registration RegisterInLabelSoftware(const std::string &name) {
  const std::string file = JoinPath(ProgramFolder(), kLabelSoftwareConfig);
  if (!FileExists(file)) {
    ShowMessage(GetLanguageText(300), GetLanguageText(406) + "\r\n" + file);
    return Registration::NoConfigFile;
  }
  const std::string title = upper(app::kTitle);
  int freeKey = 0;
  // Keys are scanned in order and the first empty key ends the scan, so entries after a gap are
  // never checked for an existing registration.
  for (int k = kFirstToolsKey; k <= kLastToolsKey; ++k) {
    const std::string value = ReadIniValue(file, kToolsSection, std::to_string(k));
    if (value.empty()) {
      freeKey = k;
      break;
    }
    // Case-insensitive: the title anywhere in the value counts as registered.
    if (upper(value).find(title) != std::string::npos) {
      ShowMessage(GetLanguageText(508), GetLanguageText(509));
      return Registration::AlreadyRegistered;
    }
  }
  if (freeKey == 0) {
    // Every key belongs to another program: none is overwritten.
    ShowMessage(GetLanguageText(516), GetLanguageText(509));
    return Registration::NoFreeKey;
  }
  const std::string entry = name + " ...," + app::kTitle + ".exe";
  if (!platform::writeProfileString(file, kToolsSection, std::to_string(freeKey), entry)) {
    ShowMessage(GetLanguageText(400), file);
    return Registration::WriteFailed;
  }
  ShowMessage(GetLanguageText(510), GetLanguageText(509));
  return Registration::Registered;
}

Registration SetUpLabelSoftware(const std::string &name) {
  // The presence check only adds a box; registration runs either way.
  if (CheckCompanions(-2) == -2) MessageBox(GetLanguageText(507), GetLanguageText(409));
  return RegisterInLabelSoftware(name);
}

}  // namespace vastrel
