/*
 * Checks the file before reading it: any error is shown with its path, a missing file with its own
 * text, and the value then reads as empty.
 */
#include "shell/ini_reader.h"

#include <cerrno>

#include <platform/files.h>
#include <platform/profile.h>

#include "shell/dialogs.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"

namespace vastrel {

std::string ReadIniValue(const std::string &file, const std::string &section, const std::string &key) {
  if (const int error = platform::profileFileError(file)) {
    ShowMessage(GetLanguageText(403),
                error == ENOENT ? GetLanguageText(406) + file : file + ": " + platform::fileErrorText(error));
    return {};
  }
  return platform::readProfileString(file, section, key);
}

}  // namespace vastrel
