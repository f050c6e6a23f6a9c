/*
 * Encodes a digit string as Interleaved 2 of 5. The digits are checked, padded to an even count,
 * optionally given a GS1 check digit, and then written as a start pattern, five bar and space
 * pairs for each digit pair, and a stop pattern.
 */
#include <array>
#include <string>

#include "preview/barcodes/numeric_symbols.h"

namespace ziva::preview {
namespace {

// Five narrow or wide widths per digit, indexed by the digit's value. The first digit of a pair
// takes them as its bars and the second takes them as the spaces between those bars.
constexpr std::array<std::string_view, 10> kDigits{"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                                   "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};

}  // namespace

bool encodeInterleaved2of5(std::string_view data, const SymbolOptions &o, LinearSymbol &out) {
  if (data.empty() || data.size() > kNumericMaxData || !allDigits(data)) return false;
  // Any nonzero check option adds the check digit.
  bool check = o.check != 0;
  std::string digits(data);
  // Digits go in pairs: an odd count gets a leading zero, which leaves the
  // check digit as it was.
  if ((digits.size() + (check ? 1 : 0)) % 2 == 1) digits.insert(digits.begin(), '0');
  // Example: "123" with a check stays at three digits, because 3 + 1 is even, and the check digit
  // makes four. Without a check it becomes "0123".
  if (check) digits += static_cast<char>('0' + gs1CheckDigit(digits));
  out = {};
  out.twoWidth = true;
  out.appendNarrowWide("nnnn");
  // Padding makes the count even, so digits[i + 1] always exists.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    std::string_view bars = kDigits[digits[i] - '0'], spaces = kDigits[digits[i + 1] - '0'];
    for (int k = 0; k < 5; ++k) {
      out.appendNarrowWide(std::string{bars[k]});
      out.appendNarrowWide(std::string{spaces[k]});
    }
  }
  out.appendNarrowWide("wnn");
  // The human-readable line shows any padding zero and the check digit.
  out.text = digits;
  return true;
}

}  // namespace ziva::preview
