// The entries of the main window's network printer list.
#pragma once

#include <string>
#include <vector>

namespace vastrel {

class ZivaLibrary;

inline constexpr const char *kNetworkNamesSection = "NetworkPrinters";

// "number-name" for each printer of the printer-name file in the program
// folder, numbered from the library's first network printer; empty when the
// library cannot be called.
std::vector<std::string> NetworkPrinterEntries(ZivaLibrary &library);

// Splits `list` at every `separator`; the text before the first separator
// is not an item.
std::vector<std::string> SplitSeparated(const std::string &list, const std::string &separator);

}  // namespace vastrel
