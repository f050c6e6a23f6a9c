/*
 * Encodes a digit string as MSI. Each digit becomes four bits, most significant first, and each
 * bit is written as a bar and a space. msiCheckDigit can append a modulo-10 or modulo-11 check
 * digit, depending on the option.
 */
#include <string>

#include "preview/barcodes/numeric_symbols.h"

namespace ziva::preview {

// Option 2 selects modulo 11, and any other value selects modulo 10. For "1234", modulo 11 sums
// 4·2 + 3·3 + 2·4 + 1·5 = 30, and (11 − 8) % 11 gives 3. Modulo 10 sums 8 + 3 + 4 + 1 = 16, which
// gives 4.
int msiCheckDigit(std::string_view digits, int option) {
  int sum = 0;
  if (option == 2) {
    // Weights 2..7 from the right, repeating.
    int weight = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
      sum += (*it - '0') * weight;
      weight = weight == 7 ? 2 : weight + 1;
    }
    // The outer % 11 turns a sum divisible by 11 into check 0.
    int check = (11 - sum % 11) % 11;
    return check == 10 ? -1 : check;
  }
  // Modulo 10: the rightmost digit and every second one to its left doubled.
  bool doubled = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = (*it - '0') * (doubled ? 2 : 1);
    // Adds the digits of a doubled value: 7 doubled is 14, which adds 1 + 4 = 5.
    sum += d / 10 + d % 10;
    doubled = !doubled;
  }
  return (10 - sum % 10) % 10;
}

bool encodeMsi(std::string_view data, const SymbolOptions &o, LinearSymbol &out) {
  if (data.empty() || data.size() > kNumericMaxData || !allDigits(data)) return false;
  std::string digits(data);
  // Only options 1 and 2 add a digit. When modulo 11 gives 10, the whole symbol is refused.
  if (o.check == 1 || o.check == 2) {
    int check = msiCheckDigit(digits, o.check);
    if (check < 0) return false;
    digits += static_cast<char>('0' + check);
  }
  out = {};
  out.twoWidth = true;
  out.appendNarrowWide("wn");
  for (char c : digits) {
    int d = c - '0';
    // A 1 bit is a wide bar and a narrow space, and a 0 bit is the reverse. Digit 5 (0101) gives
    // nw wn nw wn.
    for (int bit = 3; bit >= 0; --bit) out.appendNarrowWide((d >> bit) & 1 ? "wn" : "nw");
  }
  out.appendNarrowWide("nwn");
  out.text = digits;
  return true;
}

}  // namespace ziva::preview
