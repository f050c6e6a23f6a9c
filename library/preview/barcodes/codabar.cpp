/*
 * Builds a two-width Codabar symbol from data that already carries its A to D start and stop
 * characters. Every character is checked against the 20-character set, and a modulo-16 check
 * character can be put in just before the stop character. Each character becomes seven narrow/wide
 * elements, with a single narrow gap between characters.
 */
#include <array>
#include <string>

#include "preview/barcodes/numeric_symbols.h"

namespace ziva::preview {
namespace {

constexpr std::string_view kSet = "0123456789-$:/.+ABCD";
constexpr std::array<std::string_view, 20> kPatterns{"nnnnnww", "nnnnwwn", "nnnwnnw", "wwnnnnn", "nnwnnwn",
                                                     "wnnnnwn", "nwnnnnw", "nwnnwnn", "nwwnnnn", "wnnwnnn",
                                                     "nnnwwnn", "nnwwnnn", "wnnnwnw", "wnwnnnw", "wnwnwnn",
                                                     "nnwnwnw", "nnwwnwn", "nwnwnnw", "nnnwnww", "nnnwwwn"};

bool isStartStop(char c) { return c >= 'A' && c <= 'D'; }

}  // namespace

bool encodeCodabar(std::string_view data, const SymbolOptions &o, LinearSymbol &out) {
  // The data carries its own start and stop characters.
  if (data.size() < 3 || data.size() > kNumericMaxData) return false;
  if (!isStartStop(data.front()) || !isStartStop(data.back())) return false;
  std::string chars(data);
  int sum = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    auto pos = kSet.find(chars[i]);
    if (pos == std::string_view::npos) return false;
    // A start/stop letter is allowed only at the two ends; one anywhere in between rejects the
    // whole data.
    if (i > 0 && i + 1 < chars.size() && isStartStop(chars[i])) return false;
    sum += static_cast<int>(pos);
  }
  // The check makes the sum of set positions a multiple of 16. For example, "A12B" sums 16+1+2+17
  // = 36, 36 % 16 = 4 and 16 - 4 = 12, so ':' goes in and gives "A12:B", which is also the
  // readable text.
  if (o.check != 0) chars.insert(chars.size() - 1, 1, kSet[(16 - sum % 16) % 16]);
  out = {};
  out.twoWidth = true;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i > 0) out.elements.push_back(1);  // inter-character gap
    out.appendNarrowWide(kPatterns[kSet.find(chars[i])]);
  }
  out.text = chars;
  return true;
}

}  // namespace ziva::preview
