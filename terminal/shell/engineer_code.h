#pragma once

#include <string>

namespace vastrel {

inline constexpr const char *kBuiltInEngineerCode = "417263";

// The engineer commands open when the entry equals the settings' password
// or the built-in code, exactly (case and length).
inline bool EngineerCodeMatches(const std::string &entry, const std::string &password) {
  return entry == password || entry == kBuiltInEngineerCode;
}

}  // namespace vastrel
