// Printer model codes and the identifiers the settings keep.
#pragma once

#include <string>

namespace vastrel {

// The model identifier of a model code ("62S" gives "ZL_62S").
std::string ModelIdentifier(const std::string &code);

}  // namespace vastrel
