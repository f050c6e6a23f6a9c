// Names of the network printers 1 to 99, kept in a printer-name file.
#pragma once

#include <string>
#include <string_view>

namespace ziva::text {

inline constexpr std::string_view kNetworkNameFile = "PZL2.NWK";
inline constexpr int kNetworkNameCount = 99;
inline constexpr std::size_t kNetworkNameMax = 31;

// The printer-name file in `folder` (a separator is added unless the folder
// ends with one; an empty folder means the root).
std::string networkNameFilePath(std::string_view folder);

// For printers 1 to 99 in order: the list separator and the printer's name
// from `section` (empty when missing), cut to 31 characters.
std::string networkNameList(std::string_view folder, std::string_view section);

}  // namespace ziva::text
