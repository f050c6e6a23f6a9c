/*
 * Finds the printer-name file in a folder and joins printers 1 to 99 of one section into one
 * string, each name behind a list separator, so an empty name still keeps its slot.
 */
#include "text/network_names.h"

#include <cstdio>

#include "platform/profile.h"
#include "text/separator.h"
#include "text/path_rule.h"

namespace ziva::text {

std::string networkNameFilePath(std::string_view folder) {
  std::string path(folder);
  if (path.empty() || !platform::isPathSeparator(path.back())) path += kPathSeparator;
  path += kNetworkNameFile;
  return path;
}

std::string networkNameList(std::string_view folder, std::string_view section) {
  const std::string file = networkNameFilePath(folder);
  std::string list;
  list.reserve(kNetworkNameCount * (kListSeparator.size() + kNetworkNameMax));
  for (int n = 1; n <= kNetworkNameCount; ++n) {
    char key[16];
    // The %.2d pads the number to two digits: n = 7 gives the key PrinterName07.
    std::snprintf(key, sizeof key, "%s%.2d", "PrinterName", n);
    list += kListSeparator;
    list += platform::readProfileString(file, section, key, {}, kNetworkNameMax);
  }
  return list;
}

}  // namespace ziva::text
