#include "settings/printer_models.h"

#include <cctype>

namespace vastrel {
namespace {

struct Variant {
  const char *part;
  const char *identifier;
};

struct Family {
  const char *part;
  Variant variants[5];
};

// Tested in order; the first family whose number the code holds and then
// the first variant it holds win. A family without a matching variant
// falls through to the next family.
constexpr Family kFamilies[] = {
    {"62", {{"CONT", "ZL_62CONTINOUS"}, {"S", "ZL_62S"}, {"L", "ZL_62L"}, {"M", "ZL_62M"}, {"E", "ZL_62E"}}},
    {"218",
     {{"CONT", "ZL_218CONTINOUS"}, {"S", "ZL_218S"}, {"L", "ZL_218L"}, {"M", "ZL_218M"}, {nullptr, nullptr}}},
};

}  // namespace

std::string ModelIdentifier(const std::string &code) {
  std::string up = code;
  for (auto &c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&](const char *part) { return up.find(part) != std::string::npos; };
  if (has("9174")) return "ZL_QUILLMATIC9174";
  for (const auto &family : kFamilies) {
    if (!has(family.part)) continue;
    for (const auto &v : family.variants)
      if (v.part && has(v.part)) return v.identifier;
  }
  if (!has("GENER")) return "Other Printer";
  return has("COMM") ? "ZL_GENERIC_COMMON" : "ZL_GENERIC";
}

}  // namespace vastrel
