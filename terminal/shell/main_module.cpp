/*
 * Joins the arguments into one start request, keeps the program-wide state in one static shared by
 * all callers, makes the program folder the current directory, and builds the About texts from
 * that state. EnterProgramFolder sets buttonFilePath, and the checked and present flags decide
 * whether a text shows a version, an absence or text 514.
 */
#include "shell/main_module.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include <platform/serial.h>

#include "labelsoftware/label_software.h"
#include "shell/app_info.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

bool containsNoCase(const std::string &text, const std::string &part) {
  // Case is compared through toupper on unsigned char, so bytes above 127 never reach toupper as
  // negative values; an empty part is found in any non-empty text.
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

}  // namespace

StartRequest ReadCommandLine(const std::vector<std::string> &arguments) {
  StartRequest request;
  for (const auto &a : arguments) {
    // A blank goes only between arguments, so "a b" and "c" give "a b c", the same as three
    // arguments would.
    if (!request.commandLine.empty()) request.commandLine += ' ';
    request.commandLine += a;
  }
  // The whole joined line is tried as one path; FileExists turns down a folder.
  if (FileExists(request.commandLine)) request.fileToOpen = request.commandLine;
  request.setUpLabelSoftware = containsNoCase(request.commandLine, kSetCodesoftSwitch);
  return request;
}

MainModuleState &MainModule() {
  static MainModuleState state;
  return state;
}

void EnterProgramFolder() {
  const std::string folder = ProgramFolder();
  // Should this fail, relative names still resolve: each is joined with
  // the folder.
  [[maybe_unused]] const int changed = ::chdir(folder.c_str());
  // Taken after the chdir; it may create the per-user folder and start the file from the program
  // folder's copy.
  MainModule().buttonFilePath = InUserFilesFolder(kButtonFileName);
  // The serial port map shares that file; the platform layer looks beside
  // the executable unless told otherwise.
  if (UserFilesFolder() != folder) platform::setSerialPortsFile(MainModule().buttonFilePath);
}

std::string LabelSoftwareVersionText() {
  const auto &m = MainModule();
  return m.labelSoftwareChecked && m.labelSoftwarePresent ? kLabelSoftwareVersion : GetLanguageText(514);
}

std::string LibraryMissingText() { return ZivaLibrary::kFileName; }

AboutText BuildAboutText() {
  const auto &m = MainModule();
  AboutText about;
  // In the window's language; the built-in English only when the library
  // cannot deliver texts at all.
  std::string comments = GetLanguageText(5232);
  if (comments.rfind("??", 0) == 0) comments = app::kComments;
  about.line1 = std::string(app::kProduct) + "\n" + comments + "\n" + app::kCompany;

  std::string libraryPart;
  // Not checked gives text 514, checked with no version the missing-file title, else text 511 and
  // the version.
  if (!m.libraryChecked)
    libraryPart = GetLanguageText(514);
  else if (m.libraryVersion.empty())
    libraryPart = kFileMissingTitle;
  else
    libraryPart = GetLanguageText(511) + m.libraryVersion;

  std::string labelPart;
  if (!m.labelSoftwareChecked)
    labelPart = GetLanguageText(514);
  else if (!m.labelSoftwarePresent)
    labelPart = GetLanguageText(414);
  else
    labelPart = GetLanguageText(511) + kLabelSoftwareVersion;

  about.line2 = GetLanguageText(511) + std::to_string(app::kVersionMajor) + "." +
                std::to_string(app::kVersionMinor) + "." + std::to_string(app::kVersionRevision) + "\n" +
                GetLanguageText(415) + ProgramFolder() + "\n" + GetLanguageText(512) + "\n" + "   ->" +
                ZivaLibrary::kFileName + ", " + libraryPart + "\n" + "   ->" + kLabelSoftwareExecutable +
                ", " + labelPart;
  return about;
}

}  // namespace vastrel
