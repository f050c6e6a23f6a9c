// A linear barcode as the generators produce it: a run of elements that
// alternate bar, space, bar, ... starting with a bar, plus quiet zones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ziva::preview {

struct LinearSymbol {
  // Two-width symbologies (Code 39, Codabar, 2 of 5, MSI) write 1 = narrow,
  // 2 = wide; the others write the element's width in modules (1..4).
  bool twoWidth = false;
  std::vector<uint8_t> elements;
  int quietLeft = 10;  // in narrow elements / modules
  int quietRight = 10;
  std::string text;  // the human-readable line

  // Retail layout of EAN and UPC; with no groups the text is centred under
  // the bars. A group's digits are centred on `width` modules from `module`
  // (counted from the first bar; negative: in the left quiet zone), under
  // the bars or, for an add-on, above its bars.
  struct TextGroup {
    int module = 0;
    int width = 0;
    std::string digits;
    bool above = false;
  };
  std::vector<TextGroup> groups;
  // Per element: 1 = a guard bar that reaches down beside the digits,
  // 2 = an add-on bar that leaves room for its digits above. Empty: none.
  std::vector<uint8_t> reach;

  int modules() const {
    int n = 0;
    for (uint8_t e : elements) n += e;
    return n;
  }
  // Marks the elements from `first` (count of them) with `kind`.
  void markReach(std::size_t first, std::size_t count, uint8_t kind) {
    if (reach.size() < elements.size()) reach.resize(elements.size(), 0);
    for (std::size_t i = first; i < first + count && i < reach.size(); ++i) reach[i] = kind;
  }

  // Appends a pattern written as digits ("3211"); the first digit continues
  // the alternation where the symbol stands (a bar after a space...).
  void append(std::string_view widths) {
    for (char c : widths) elements.push_back(static_cast<uint8_t>(c - '0'));
  }
  // Appends a two-width pattern written as 'n'/'w' (or '0'/'1').
  void appendNarrowWide(std::string_view pattern) {
    for (char c : pattern) elements.push_back(c == 'w' || c == '1' ? 2 : 1);
  }
};

// What a field hands a generator besides the data.
struct SymbolOptions {
  int check = 0;  // check-character option of the record
};

bool allDigits(std::string_view s);
// The modulo-10 check digit of EAN/UPC/GS1: weight 3 on the rightmost digit.
int gs1CheckDigit(std::string_view digits);

}  // namespace ziva::preview
