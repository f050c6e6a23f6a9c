// Reading one value of an INI file the way every reader of the terminal
// does: a file that cannot be opened is reported to the user and reads as
// empty.
#pragma once

#include <string>

namespace vastrel {

std::string ReadIniValue(const std::string &file, const std::string &section,
                         const std::string &key);

}  // namespace vastrel
