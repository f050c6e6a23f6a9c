#include "shell/ini_reader.h"

#include <fstream>

#include <platform/profile.h>

#include "shell/dialogs.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"

namespace vastrel {

std::string ReadIniValue(const std::string &file, const std::string &section,
                         const std::string &key) {
    if (!FileExists(file) || !std::ifstream(file, std::ios::binary).is_open()) {
        ShowMessage(GetLanguageText(403), GetLanguageText(406) + file);
        return {};
    }
    return platform::readProfileString(file, section, key);
}

}  // namespace vastrel
