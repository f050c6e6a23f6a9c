// What the program's version information says about it.
#pragma once

namespace vastrel::app {

inline constexpr const char *kTitle = "Vastrel";
inline constexpr const char *kCompany = "Varnholt";
inline constexpr const char *kProduct = "Vastrel";
inline constexpr const char *kComments = "Terminal for Quillmatic date-coding printers";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;

}  // namespace vastrel::app
