// The outside label software: whether it lies beside the terminal, and the
// terminal's entry in its tools menu.
#pragma once

#include <string>

namespace vastrel {

inline constexpr const char *kLabelSoftwareExecutable = "LPPA.exe";
inline constexpr const char *kLabelSoftwareVersion = "6.00";
inline constexpr const char *kLabelSoftwareConfig = "cs.ini";
inline constexpr const char *kToolsSection = "tools";
inline constexpr int kFirstToolsKey = 2;
inline constexpr int kLastToolsKey = 98;

// Check modes: -2 only the label software, -1 only the library, 0 the
// library then the label software. Returns 0 when all checked are present,
// -1 when the library is missing, -2 when the label software is missing.
// A missing library is told in a box; the results are kept in MainModule().
int CheckCompanions(int mode);

enum class Registration { NoConfigFile, AlreadyRegistered, Registered, NoFreeKey, WriteFailed };

// Writes the terminal's entry under the first free key of the tools menu
// and tells the user what happened. `name` is the executable's name.
Registration RegisterInLabelSoftware(const std::string &name);

// The label software set-up run by the start switch: the presence check,
// then the registration whatever it found.
Registration SetUpLabelSoftware(const std::string &name);

}  // namespace vastrel
