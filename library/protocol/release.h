// What every program of the release answers to --version: its own release,
// the library's, and the printer command language the library speaks.
#pragma once

#include <string>
#include <string_view>

#include "Ziva_XDQ.h"

namespace ziva::protocol {

// The release of this build, stated once in the public header.
inline constexpr std::string_view kReleaseVersion = ZIVA_XDQ_VERSION_STRING;

// `language` is the library's GetTheVersionString; empty when the library
// could not be loaded.
inline std::string versionText(std::string_view program, std::string_view language) {
  std::string text;
  text.append(program).append(" ").append(kReleaseVersion).append("\n");
  text.append("Ziva_XDQ ").append(kReleaseVersion).append(", printer command language ");
  text.append(language.empty() ? std::string_view("unknown (library not loaded)") : language).append("\n");
  return text;
}

}  // namespace ziva::protocol
