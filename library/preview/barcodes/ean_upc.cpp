/*
 * Builds EAN-13, UPC-A, EAN-8 and UPC-E symbols, each optionally followed by a 2- or 5-digit
 * add-on. The data is split into main digits and add-on, and the GS1 check digit is appended.
 * Digits are drawn as width patterns whose L/G/R parity comes from the tables. Guard elements are
 * marked to reach down, and digit groups record, in modules, where each piece of readable text
 * sits. UPC-A reuses the EAN-13 drawing behind a leading 0, and UPC-E takes either its six digits
 * or a UPC-A number that compressUpcE can suppress.
 */
#include "preview/barcodes/ean_upc.h"

#include <array>

namespace ziva::preview {
namespace {

// Left-hand odd-parity digit patterns: space, bar, space, bar widths.
constexpr std::array<std::string_view, 10> kDigitWidths{"3211", "2221", "2122", "1411", "1132",
                                                        "1231", "1114", "1312", "1213", "3112"};
// Parity of the left half of EAN-13 by its leading digit (L odd, G even).
constexpr std::array<std::string_view, 10> kEan13Parity{"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                        "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
// Parity of UPC-E digits in number system 0 by the check digit; system 1 swaps.
constexpr std::array<std::string_view, 10> kUpcEParity{"GGGLLL", "GGLGLL", "GGLLGL", "GGLLLG", "GLGGLL",
                                                       "GLLGGL", "GLLLGG", "GLGLGL", "GLGLLG", "GLLGLG"};
// A two-digit add-on's parity is chosen by its value mod 4, so "34" gives 34 % 4 = 2, which is
// "GL".
constexpr std::array<std::string_view, 4> kAddOn2Parity{"LL", "LG", "GL", "GG"};
constexpr std::array<std::string_view, 10> kAddOn5Parity{"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                                         "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};

// The add-on starts after a nine-module space.
constexpr int kAddOnGap = 9;
constexpr int kDigitModules = 7;
constexpr uint8_t kGuard = 1;
// Reach markers: kGuard for the guard bars that extend down, kAddOnBar for every element of the
// add-on.
constexpr uint8_t kAddOnBar = 2;

// Retail text: a group of digits under (or above) `width` modules from `module`.
void addGroup(LinearSymbol &s, int module, int width, std::string digits, bool above = false) {
  s.groups.push_back({module, width, std::move(digits), above});
}

void appendDigit(LinearSymbol &s, char digit, char parity) {
  std::string_view w = kDigitWidths[digit - '0'];
  // A G pattern is the L widths reversed; for example, digit 1 "2221" becomes "1222".
  if (parity == 'G') {
    s.append(std::string(w.rbegin(), w.rend()));
  } else {
    s.append(w);  // L and R share widths; the alternation decides the colours
  }
}

void appendAddOn(LinearSymbol &s, std::string_view addOn) {
  if (addOn.empty()) return;
  std::string_view parity;
  if (addOn.size() == 2) {
    parity = kAddOn2Parity[((addOn[0] - '0') * 10 + (addOn[1] - '0')) % 4];
  } else {
    int sum = 0;
    // Digits at positions 0, 2 and 4 weigh 3 and the others weigh 9. For example, "52495" sums
    // 15+18+12+81+15 = 141, which gives parity index 1, "GLGLL".
    for (std::size_t i = 0; i < addOn.size(); ++i) sum += (addOn[i] - '0') * (i % 2 == 0 ? 3 : 9);
    parity = kAddOn5Parity[sum % 10];
  }
  s.elements.push_back(kAddOnGap);
  // The element index and module position are taken before the "112" add-on start guard, so the
  // reach mark and the text group span the whole add-on.
  const std::size_t first = s.elements.size();
  const int module = s.modules();
  s.append("112");
  for (std::size_t i = 0; i < addOn.size(); ++i) {
    if (i > 0) s.append("11");
    appendDigit(s, addOn[i], parity[i]);
  }
  s.markReach(first, s.elements.size() - first, kAddOnBar);
  addGroup(s, module, s.modules() - module, std::string(addOn), true);
  // An add-on shrinks the right quiet zone to 5 and is appended to the readable text after a
  // space.
  s.quietRight = 5;
  s.text += ' ';
  s.text += addOn;
}

// Splits main digits and an optional 2- or 5-digit add-on.
bool split(std::string_view data, std::size_t mainLength, std::string_view &main, std::string_view &addOn) {
  if (!allDigits(data)) return false;
  std::size_t n = data.size();
  // Only the main length, main+2 or main+5 digits are accepted; anything else fails.
  if (n != mainLength && n != mainLength + 2 && n != mainLength + 5) return false;
  main = data.substr(0, mainLength);
  addOn = data.substr(mainLength);
  return true;
}

// EAN-13 symbol of 13 digits (UPC-A is EAN-13 with a leading 0). Guards
// reach down beside the digits: 3 start, 5 centre, 3 end elements.
void drawEan13(LinearSymbol &s, const std::string &digits13) {
  // The leading digit is never drawn as bars; it only picks the parity of digits 1..6.
  std::string_view parity = kEan13Parity[digits13[0] - '0'];
  s.append("111");
  for (int i = 1; i <= 6; ++i) appendDigit(s, digits13[i], parity[i - 1]);
  s.append("11111");
  for (int i = 7; i <= 12; ++i) appendDigit(s, digits13[i], 'R');
  s.append("111");
  s.markReach(0, 3, kGuard);
  // Element indices: 3 start-guard elements plus 6 digits × 4 elements put the centre guard at
  // 27..31. Another 24 elements put the end guard at 56.
  s.markReach(27, 5, kGuard);
  s.markReach(56, 3, kGuard);
}

bool encodeUpcE(char numberSystem, std::string_view six, std::string_view addOn, LinearSymbol &out) {
  std::string expanded = std::string(1, numberSystem) + expandUpcE(six);
  char check = static_cast<char>('0' + gs1CheckDigit(expanded));
  // The check digit picks the parity, and number system 1 swaps every L and G.
  std::string_view parity = kUpcEParity[check - '0'];
  out = {};
  out.quietLeft = 9;
  out.quietRight = 7;
  out.append("111");
  for (int i = 0; i < 6; ++i) {
    char p = parity[i];
    if (numberSystem == '1') p = p == 'G' ? 'L' : 'G';
    appendDigit(out, six[i], p);
  }
  out.append("111111");
  out.markReach(0, 3, kGuard);
  // The UPC-E end guard "111111" follows 3 + 6 × 4 = 27 elements.
  out.markReach(27, 6, kGuard);
  out.text = std::string(1, numberSystem) + std::string(six) + check;
  // The number system left of the bars, the six digits under them, the check digit right.
  addGroup(out, -kDigitModules - 1, kDigitModules, std::string(1, numberSystem));
  addGroup(out, 3, 6 * kDigitModules, std::string(six));
  // The check digit's text starts one module past the end of the bars: 3 + 42 + 6 = 51, plus 1.
  addGroup(out, 51 + 1, kDigitModules, std::string(1, check));
  appendAddOn(out, addOn);
  return true;
}

}  // namespace

bool allDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int gs1CheckDigit(std::string_view digits) {
  int sum = 0;
  int weight = 3;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    // Weights alternate 3 and 1 starting from the rightmost digit. For example, "9638507" sums
    // 21+0+15+8+9+6+27 = 86, so the check digit is (10 - 6) % 10 = 4.
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

std::string expandUpcE(std::string_view d) {
  std::string m, p;  // manufacturer and product parts, five digits each
  // The sixth digit selects the expansion rule. For example, "123453" takes case '3' and gives
  // manufacturer "12300" and product "00045".
  switch (d[5]) {
    case '0':
    case '1':
    case '2':
      m = {d[0], d[1], d[5], '0', '0'};
      p = {'0', '0', d[2], d[3], d[4]};
      break;
    case '3':
      m = {d[0], d[1], d[2], '0', '0'};
      p = {'0', '0', '0', d[3], d[4]};
      break;
    case '4':
      m = {d[0], d[1], d[2], d[3], '0'};
      p = {'0', '0', '0', '0', d[4]};
      break;
    default:
      m = {d[0], d[1], d[2], d[3], d[4]};
      p = {'0', '0', '0', '0', d[5]};
      break;
  }
  return m + p;
}

std::string compressUpcE(std::string_view a) {
  if (a.size() != 11 || !allDigits(a)) return {};
  std::string_view m = a.substr(1, 5), p = a.substr(6, 5);
  std::string e;
  // The rules are tried in the order of expandUpcE's cases. For example, "01230000045" fails the
  // first rule because m[2] is '3', then matches the second and gives "123453".
  if (m.substr(3) == "00" && m[2] <= '2' && p.substr(0, 2) == "00") {
    e = {m[0], m[1], p[2], p[3], p[4], m[2]};
  } else if (m.substr(3) == "00" && p.substr(0, 3) == "000") {
    e = {m[0], m[1], m[2], p[3], p[4], '3'};
  } else if (m[4] == '0' && p.substr(0, 4) == "0000") {
    e = {m[0], m[1], m[2], m[3], p[4], '4'};
  } else if (m[4] != '0' && p.substr(0, 4) == "0000" && p[4] >= '5') {
    e = {m[0], m[1], m[2], m[3], m[4], p[4]};
  } else {
    return {};
  }
  // Only a suppression that reads back as the same number is a true one.
  return expandUpcE(e) == a.substr(1) ? e : std::string{};
}

bool encodeEan13(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  std::string_view main, addOn;
  if (!split(data, 12, main, addOn)) return false;
  std::string digits(main);
  digits += static_cast<char>('0' + gs1CheckDigit(digits));
  out = {};
  out.quietLeft = 11;
  out.quietRight = 7;
  drawEan13(out, digits);
  out.text = digits;
  // The leading digit left of the bars, then two groups of six.
  addGroup(out, -kDigitModules - 1, kDigitModules, digits.substr(0, 1));
  addGroup(out, 3, 6 * kDigitModules, digits.substr(1, 6));
  // The right-hand group starts at module 50: 3 guard + 42 digit + 5 centre modules.
  addGroup(out, 50, 6 * kDigitModules, digits.substr(7, 6));
  appendAddOn(out, addOn);
  return true;
}

bool encodeUpcA(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  std::string_view main, addOn;
  if (!split(data, 11, main, addOn)) return false;
  std::string digits(main);
  digits += static_cast<char>('0' + gs1CheckDigit(digits));
  out = {};
  out.quietLeft = 9;
  out.quietRight = 9;
  // The leading '0' selects all-L parity, so the drawing's left half is exactly UPC-A's.
  drawEan13(out, "0" + digits);
  // The first and last digits stand outside the bars, their bars as long as the guards.
  out.markReach(3, 4, kGuard);
  out.markReach(52, 4, kGuard);
  out.text = digits;
  addGroup(out, -kDigitModules - 1, kDigitModules, digits.substr(0, 1));
  addGroup(out, 3 + kDigitModules, 5 * kDigitModules, digits.substr(1, 5));
  addGroup(out, 50, 5 * kDigitModules, digits.substr(6, 5));
  // The check digit's text sits one module past the 95-module symbol.
  addGroup(out, 95 + 1, kDigitModules, digits.substr(11, 1));
  appendAddOn(out, addOn);
  return true;
}

bool encodeEan8(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  std::string_view main, addOn;
  if (!split(data, 7, main, addOn)) return false;
  std::string digits(main);
  digits += static_cast<char>('0' + gs1CheckDigit(digits));
  out = {};
  out.quietLeft = 7;
  out.quietRight = 7;
  out.append("111");
  for (int i = 0; i < 4; ++i) appendDigit(out, digits[i], 'L');
  out.append("11111");
  for (int i = 4; i < 8; ++i) appendDigit(out, digits[i], 'R');
  out.append("111");
  out.markReach(0, 3, kGuard);
  // The EAN-8 centre guard follows 3 + 4 × 4 = 19 elements, and the end guard follows 19 + 5 + 16
  // = 40.
  out.markReach(19, 5, kGuard);
  out.markReach(40, 3, kGuard);
  out.text = digits;
  addGroup(out, 3, 4 * kDigitModules, digits.substr(0, 4));
  // The right-hand text starts at module 3 + 28 + 5 = 36.
  addGroup(out, 36, 4 * kDigitModules, digits.substr(4, 4));
  appendAddOn(out, addOn);
  return true;
}

bool encodeUpcEFromUpcA(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  std::string_view main, addOn;
  if (!split(data, 11, main, addOn)) return false;
  // Only number systems 0 and 1 have UPC-E; an empty result from compressUpcE means the number
  // cannot be suppressed.
  if (main[0] != '0' && main[0] != '1') return false;
  std::string six = compressUpcE(main);
  if (six.empty()) return false;
  return encodeUpcE(main[0], six, addOn, out);
}

bool encodeUpcESystem0(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  std::string_view main, addOn;
  if (!split(data, 6, main, addOn)) return false;
  return encodeUpcE('0', main, addOn, out);
}

bool encodeUpcESystem1(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  std::string_view main, addOn;
  if (!split(data, 6, main, addOn)) return false;
  return encodeUpcE('1', main, addOn, out);
}

}  // namespace ziva::preview
