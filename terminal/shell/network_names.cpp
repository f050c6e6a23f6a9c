/*
 * Turns the library's network-name list into numbered "number-name" entries, splitting it at the
 * library's separator.
 */
#include "shell/network_names.h"

#include "shell/program_folder.h"
#include "shell/ziva_library.h"

namespace vastrel {

std::vector<std::string> SplitSeparated(const std::string &list, const std::string &separator) {
  std::vector<std::string> items;
  if (separator.empty()) return items;
  // With separator "|", "x|a|b" gives a and b; a trailing separator adds an empty last item.
  std::size_t pos = list.find(separator);
  while (pos != std::string::npos) {
    const std::size_t start = pos + separator.size();
    const std::size_t next = list.find(separator, start);
    items.push_back(list.substr(start, next == std::string::npos ? std::string::npos : next - start));
    pos = next;
  }
  return items;
}

std::vector<std::string> NetworkPrinterEntries(ZivaLibrary &library) {
  const auto names = library.GetNetworkNames(ProgramFolder(), kNetworkNamesSection);
  const auto separator = library.GetSeparatedStrings();
  const auto first = library.FirstNetworkPrinter();
  // One failed call empties the whole list; with first 5, names a and b become "5-a" and "6-b".
  if (!names || !separator || !first) return {};
  std::vector<std::string> entries;
  int number = *first;
  for (const auto &name : SplitSeparated(*names, *separator))
    entries.push_back(std::to_string(number++) + "-" + name);
  return entries;
}

}  // namespace vastrel
