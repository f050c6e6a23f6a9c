/*
 * Builds Code 39 and Code 93 linear symbols. The Code 39 variants (plain, full ASCII through
 * character pairs, and HIBC with a leading '+' and upper-cased letters) all reduce to characters
 * of kCode39Set. buildCode39 brackets those characters in '*' patterns with narrow gaps and an
 * optional modulo-43 check. The Code 93 variants reduce to values 0..46, where a full-ASCII byte
 * outside the set becomes a shift value plus a set character. buildCode93 then appends two
 * weighted check values and turns nine-bit patterns into element runs.
 */
#include "preview/barcodes/code39.h"

#include <array>

namespace ziva::preview {
namespace {

// Bar/space patterns of the Code 39 set in its order, then the start/stop
// character "*": 1 = wide.
constexpr std::array<std::string_view, 44> kCode39Patterns{
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100"};
constexpr int kCode39Star = 43;

// Full-ASCII pairs of the bytes 0..127.
constexpr std::array<std::string_view, 128> kFullAscii{
    "%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J", "$K", "$L", "$M", "$N", "$O",
    "$P", "$Q", "$R", "$S", "$T", "$U", "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E",
    " ",  "/A", "/B", "/C", "/D", "/E", "/F", "/G", "/H", "/I", "/J", "/K", "/L", "-",  ".",  "/O",
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "/Z", "%F", "%G", "%H", "%I", "%J",
    "%V", "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "%K", "%L", "%M", "%N", "%O",
    "%W", "+A", "+B", "+C", "+D", "+E", "+F", "+G", "+H", "+I", "+J", "+K", "+L", "+M", "+N", "+O",
    "+P", "+Q", "+R", "+S", "+T", "+U", "+V", "+W", "+X", "+Y", "+Z", "%P", "%Q", "%R", "%S", "%T"};

// Code 93: the 43 characters of the Code 39 set, the four shift characters
// ($) (%) (/) (+), then the start/stop; nine modules each, as bits.
constexpr std::array<uint16_t, 48> kCode93Patterns{
    0x114, 0x148, 0x144, 0x142, 0x128, 0x124, 0x122, 0x150, 0x112, 0x10A, 0x1A8, 0x1A4,
    0x1A2, 0x194, 0x192, 0x18A, 0x168, 0x164, 0x162, 0x134, 0x11A, 0x158, 0x14C, 0x146,
    0x12C, 0x116, 0x1B4, 0x1B2, 0x1AC, 0x1A6, 0x196, 0x19A, 0x16C, 0x166, 0x136, 0x13A,
    0x12E, 0x1D4, 0x1D2, 0x1CA, 0x16E, 0x176, 0x1AE, 0x126, 0x1DA, 0x1D6, 0x132, 0x15E};
constexpr int kCode93Star = 47;

int code39Value(char c) {
  auto pos = kCode39Set.find(c);
  // A character's position in kCode39Set is its pattern index and its check-sum value; -1 marks
  // characters the set lacks.
  return pos == std::string_view::npos || c == '\0' ? -1 : static_cast<int>(pos);
}

// Code 39 from characters already in its set, with the optional check character.
bool buildCode39(const std::string &chars, bool check, LinearSymbol &out) {
  out = {};
  out.twoWidth = true;
  std::string shown = chars;
  int sum = 0;
  out.appendNarrowWide(kCode39Patterns[kCode39Star]);
  for (char c : chars) {
    int v = code39Value(c);
    if (v < 0) return false;
    sum += v;
    out.elements.push_back(1);  // inter-character gap
    out.appendNarrowWide(kCode39Patterns[v]);
  }
  if (check) {
    out.elements.push_back(1);
    // For example, "AB" sums 10 + 11 = 21, and kCode39Set[21] is 'L'. The check character also
    // joins the readable text, but the stars never do.
    out.appendNarrowWide(kCode39Patterns[sum % 43]);
    shown += kCode39Set[sum % 43];
  }
  out.elements.push_back(1);
  out.appendNarrowWide(kCode39Patterns[kCode39Star]);
  out.text = shown;
  return true;
}

// Reads `count` bits from the most significant bit down and pushes a run length at each colour
// change. For example, 0x114 is 100010100 over nine bits, giving bar 1, space 3, bar 1, space 1,
// bar 1, space 2. Because each pattern ends on a space, the next character's leading bar keeps the
// bar/space alternation.
void appendModules(LinearSymbol &s, uint16_t bits, int count) {
  // Runs of equal bits become elements; the first bit is always a bar.
  int run = 0;
  bool colour = true;
  for (int k = count - 1; k >= 0; --k) {
    bool bar = (bits >> k) & 1;
    if (bar == colour) {
      ++run;
    } else {
      s.elements.push_back(static_cast<uint8_t>(run));
      colour = bar;
      run = 1;
    }
  }
  s.elements.push_back(static_cast<uint8_t>(run));
}

bool buildCode93(const std::vector<int> &values, const std::string &text, LinearSymbol &out) {
  std::vector<int> all = values;
  // The first check value weights the values 1..20 from the right, restarting after 20. The second
  // check value covers the data plus the first check with weights 1..15. For example, {1, 2} gives
  // 2·1 + 1·2 = 4, then {1, 2, 4} gives 4·1 + 2·2 + 1·3 = 11.
  for (int weightLimit : {20, 15}) {
    int sum = 0;
    int weight = 1;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      sum += *it * weight;
      weight = weight == weightLimit ? 1 : weight + 1;
    }
    all.push_back(sum % 47);
  }
  out = {};
  out.quietLeft = out.quietRight = 10;
  // Each character is 3 bars and 3 spaces; chaining keeps the alternation.
  appendModules(out, kCode93Patterns[kCode93Star], 9);
  for (int v : all) appendModules(out, kCode93Patterns[v], 9);
  appendModules(out, kCode93Patterns[kCode93Star], 9);
  // The stop pattern is followed by a single one-module bar.
  out.elements.push_back(1);  // termination bar
  out.text = text;
  return true;
}

}  // namespace

// Bytes of 128 or more give an empty view, which every caller treats as a failure.
std::string_view fullAsciiPair(unsigned char c) { return c < 128 ? kFullAscii[c] : std::string_view{}; }

bool encodeCode39(std::string_view data, const SymbolOptions &o, LinearSymbol &out) {
  if (data.empty() || data.size() > kCode39MaxData) return false;
  return buildCode39(std::string(data), o.check != 0, out);
}

bool encodeCode39FullAscii(std::string_view data, const SymbolOptions &o, LinearSymbol &out) {
  if (data.empty() || data.size() > kCode39MaxData) return false;
  std::string chars;
  for (char c : data) {
    std::string_view pair = fullAsciiPair(static_cast<unsigned char>(c));
    if (pair.empty()) return false;
    chars += pair;
  }
  if (!buildCode39(chars, o.check != 0, out)) return false;
  // The readable line shows the data as given rather than the expanded pairs, so no check
  // character appears in it.
  out.text = std::string(data);
  return true;
}

bool encodeHibc(std::string_view data, const SymbolOptions &o, LinearSymbol &out) {
  if (data.empty() || data.size() > kCode39MaxData) return false;
  std::string chars = "+";
  // Only lower-case letters are folded to upper case. Any other character outside the set fails in
  // buildCode39.
  for (char c : data) chars += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return buildCode39(chars, o.check != 0, out);
}

bool encodeCode93(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  if (data.empty() || data.size() > kCode39MaxData) return false;
  std::vector<int> values;
  for (char c : data) {
    int v = code39Value(c);
    if (v < 0) return false;
    values.push_back(v);
  }
  return buildCode93(values, std::string(data), out);
}

bool encodeCode93FullAscii(std::string_view data, const SymbolOptions &, LinearSymbol &out) {
  if (data.empty() || data.size() > kCode39MaxData) return false;
  std::vector<int> values;
  for (char c : data) {
    int v = code39Value(c);
    if (v >= 0) {
      values.push_back(v);
      continue;
    }
    std::string_view pair = fullAsciiPair(static_cast<unsigned char>(c));
    // Bytes of the set were taken above, so what remains is either a two-character pair or, above
    // 127, nothing.
    if (pair.size() != 2) return false;
    // The shift characters stand where Code 39 writes $ % / +.
    static constexpr std::string_view kShifts = "$%/+";
    // The shift characters $ % / + take values 43..46. For example, 'a' (97) has the pair "+A" and
    // gives 46 and 10.
    values.push_back(43 + static_cast<int>(kShifts.find(pair[0])));
    values.push_back(code39Value(pair[1]));
  }
  return buildCode93(values, std::string(data), out);
}

}  // namespace ziva::preview
