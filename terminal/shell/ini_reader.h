// Reading one value of an INI file the way every reader of the terminal
// does: a file that cannot be opened, or is no regular file within the
// profile bound, is reported to the user with its path and reads as empty.
#pragma once

#include <string>

namespace vastrel {

std::string ReadIniValue(const std::string &file, const std::string &section, const std::string &key);

}  // namespace vastrel
