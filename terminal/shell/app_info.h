// What the program's version information says about it.
#pragma once

#include "Ziva_XDQ.h"

namespace vastrel::app {

inline constexpr const char *kTitle = "Vastrel";
inline constexpr const char *kCompany = "Varnholt";
inline constexpr const char *kProduct = "Vastrel";
inline constexpr const char *kComments = "Terminal for Quillmatic date-coding printers";
// The release, as the library header states it for the whole package.
inline constexpr int kVersionMajor = ZIVA_XDQ_VERSION_MAJOR;
inline constexpr int kVersionMinor = ZIVA_XDQ_VERSION_MINOR;
inline constexpr int kVersionRevision = ZIVA_XDQ_VERSION_PATCH;

}  // namespace vastrel::app
