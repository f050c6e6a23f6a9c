/*
 * Turns Code 128 field data into symbol values and then bar patterns. code128Values walks the
 * bytes, treating code-set bytes as explicit choices and otherwise letting chooseSet pick a set at
 * each position. It emits the start value, switch and data values, then the modulo-103 check.
 * build maps each value to its width pattern and closes with the stop pattern. encodeCode128 keeps
 * only printable bytes as text, while encodeGs1_128 builds its values directly from digits in set
 * C behind an FNC1, with a GS1 check digit appended.
 */
#include "preview/barcodes/code128.h"

#include <array>
#include <optional>

#include "preview/barcodes/code128_data.h"

namespace ziva::preview {
namespace {

// Bar, space, ... widths of the symbol values 0..106 (106 = stop).
constexpr std::array<std::string_view, 107> kPatterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// The enumerator order indexes kStart, so A, B and C start with 103, 104 and 105.
enum class Set { A, B, C };
constexpr int kStart[] = {103, 104, 105};
constexpr int kStop = 106;
constexpr int kFnc1 = 102, kFnc2 = 97, kFnc3 = 96, kShift = 98;

constexpr uint8_t byteOf(Code128Byte b) { return static_cast<uint8_t>(b); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The value that switches from `from` to `to`.
int switchValue(Set to) {
  if (to == Set::C) return 99;
  if (to == Set::B) return 100;
  // CODE A is 101 in both other sets
  return 101;
}

std::optional<Set> explicitSet(uint8_t c) {
  if (c == byteOf(Code128Byte::CodeA)) return Set::A;
  if (c == byteOf(Code128Byte::CodeB)) return Set::B;
  if (c == byteOf(Code128Byte::CodeC)) return Set::C;
  return std::nullopt;
}

// Value of one byte in set A or B; -1 when the set has none.
int valueAB(uint8_t c, Set set) {
  if (c == byteOf(Code128Byte::Fnc1)) return kFnc1;
  if (c == byteOf(Code128Byte::Fnc2)) return kFnc2;
  if (c == byteOf(Code128Byte::Fnc3)) return kFnc3;
  // FNC4 shares its value with the switch to the current set's other letter set, so its meaning
  // depends on the set it is written in.
  if (c == byteOf(Code128Byte::Fnc4)) return set == Set::A ? 101 : 100;
  if (c == byteOf(Code128Byte::Shift)) return kShift;
  if (set == Set::A) {
    // In set A, control bytes 0..31 map to 64..95 and bytes 32..95 map to 0..63. For example, tab
    // (9) gives 73 and 'A' (65) gives 33.
    if (c < 32) return c + 64;
    if (c < 96) return c - 32;
    return -1;
  }
  // In set B, printable bytes 32..126 map to 0..94, so 'a' (97) gives 65.
  if (c >= 32 && c < 127) return c - 32;
  return -1;
}

// The set a character starts in when the data names none.
Set chooseSet(std::string_view d, std::size_t i, std::optional<Set> current) {
  auto digitsAhead = [&](std::size_t n) {
    // A run that would pass the end of the data never counts as digits, so near the end set C is
    // not chosen for lack of digits.
    if (i + n > d.size()) return false;
    for (std::size_t k = i; k < i + n; ++k)
      if (!isDigit(static_cast<uint8_t>(d[k]))) return false;
    return true;
  };
  // Four digits ahead always start set C, and while already in C, two digits or an FNC1 keep it.
  // Otherwise the first control byte ahead picks A, the first byte 96..127 picks B, and B is the
  // fallback.
  if (digitsAhead(4)) return Set::C;
  if (current == Set::C && (digitsAhead(2) || static_cast<uint8_t>(d[i]) == byteOf(Code128Byte::Fnc1)))
    return Set::C;
  for (std::size_t k = i; k < d.size(); ++k) {
    auto c = static_cast<uint8_t>(d[k]);
    if (c < 32) return Set::A;
    if (c >= 96 && c <= 127) return Set::B;
  }
  return Set::B;
}

void appendCheck(std::vector<int> &values) {
  // The start value has weight 1 and each later value is weighted by its position. For example,
  // {104, 33} (start B, 'A') gives 104 + 33 = 137, and 137 % 103 = 34.
  long sum = values[0];
  for (std::size_t k = 1; k < values.size(); ++k) sum += static_cast<long>(values[k]) * static_cast<long>(k);
  values.push_back(static_cast<int>(sum % 103));
}

}  // namespace

bool code128Values(std::string_view d, std::vector<int> &values) {
  values.clear();
  if (d.empty() || d.size() > kCode128MaxData) return false;
  std::size_t i = 0;
  std::optional<Set> set;
  bool manual = false;
  // A leading code-set byte fixes the start set and turns automatic set choice off for the whole
  // data.
  if (auto s = explicitSet(static_cast<uint8_t>(d[0]))) {
    set = *s;
    manual = true;
    ++i;
    if (i == d.size()) return false;  // a start set and nothing to print
  } else {
    set = chooseSet(d, 0, std::nullopt);
  }
  values.push_back(kStart[static_cast<int>(*set)]);

  bool shifted = false;
  while (i < d.size()) {
    auto c = static_cast<uint8_t>(d[i]);
    if (auto s = explicitSet(c)) {
      // A code-set byte inside the data hands the choice to the data from here on.
      manual = true;
      if (*s != *set) values.push_back(switchValue(*s));
      set = *s;
      ++i;
      continue;
    }
    // A SHIFT keeps the set it stands in: it only borrows the other one.
    bool keepSet = c == byteOf(Code128Byte::Shift) && *set != Set::C;
    // Automatic re-choice is skipped when the data chose its own set, for the one character
    // borrowed after a SHIFT, and on the SHIFT byte itself, so the shift is not undone by a
    // switch.
    if (!manual && !shifted && !keepSet) {
      Set want = chooseSet(d, i, set);
      if (want != *set) {
        values.push_back(switchValue(want));
        set = want;
      }
    }
    Set use = *set;
    // After a SHIFT, exactly one character is read in the other of A and B; the set itself stays
    // unchanged.
    if (shifted) use = use == Set::A ? Set::B : Set::A;
    shifted = false;
    if (use == Set::C) {
      if (c == byteOf(Code128Byte::Fnc1)) {
        values.push_back(kFnc1);
        ++i;
        continue;
      }
      // Set C needs a full digit pair, so a lone trailing digit or a non-digit fails. For example,
      // "12" becomes value 12.
      if (i + 1 >= d.size() || !isDigit(c) || !isDigit(static_cast<uint8_t>(d[i + 1]))) return false;
      values.push_back((c - '0') * 10 + (d[i + 1] - '0'));
      i += 2;
      continue;
    }
    int v = valueAB(c, use);
    if (v < 0) return false;
    values.push_back(v);
    if (c == byteOf(Code128Byte::Shift)) {
      // A SHIFT as the last byte fails, because there is no character to borrow the other set for.
      if (i + 1 >= d.size()) return false;
      shifted = true;
    }
    ++i;
  }
  appendCheck(values);
  return true;
}

namespace {

void build(const std::vector<int> &values, LinearSymbol &out) {
  out.elements.clear();
  out.twoWidth = false;
  // Code 128 patterns use widths 1 to 4, so the symbol is not marked two-width. Both quiet zones
  // are 10.
  out.quietLeft = out.quietRight = 10;
  for (int v : values) out.append(kPatterns[v]);
  out.append(kPatterns[kStop]);
}

}  // namespace

bool encodeCode128(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  std::vector<int> values;
  if (!code128Values(data, values)) return false;
  out = {};
  build(values, out);
  // Code-set, FNC and SHIFT bytes are all 127 or above, and control bytes are below 32, so only
  // the printable characters reach the readable line.
  for (char c : data)
    if (static_cast<uint8_t>(c) >= 32 && static_cast<uint8_t>(c) < 127) out.text += c;
  return true;
}

bool encodeGs1_128(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  // GS1-128 accepts digits only. The check digit is appended before pairing, which decides whether
  // an odd digit is left over.
  if (data.empty() || data.size() > kCode128MaxData || !allDigits(data)) return false;
  std::string digits(data);
  digits += static_cast<char>('0' + gs1CheckDigit(digits));
  std::vector<int> values{kStart[static_cast<int>(Set::C)], kFnc1};
  std::size_t i = 0;
  // For example, "1234" gets check digit 8, giving "12348"; this yields values 12 and 34, and the
  // leftover '8' goes in set B below.
  for (; i + 1 < digits.size(); i += 2) values.push_back((digits[i] - '0') * 10 + (digits[i + 1] - '0'));
  if (i < digits.size()) {  // an odd last digit goes in set B
    values.push_back(100);
    // In set B a digit's value is its byte minus 32, so '8' (56) gives 24.
    values.push_back(digits[i] - 32);
  }
  appendCheck(values);
  out = {};
  build(values, out);
  out.text = digits;
  return true;
}

}  // namespace ziva::preview
