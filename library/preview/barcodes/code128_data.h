// Code 128 data as a format's barcode field carries it: the symbology's
// function and code-set characters are single bytes above the printable
// range, typed by users as short tokens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ziva::preview {

// The special bytes of Code 128 data.
enum class Code128Byte : uint8_t {
  CodeA = 141,
  CodeB = 142,
  CodeC = 143,
  Fnc1 = 127,
  Fnc2 = 128,
  Fnc3 = 129,
  Fnc4 = 157,
  Shift = 144,
};

struct Code128Token {
  Code128Byte byte;
  std::string_view atToken;         // notation non-zero
  std::string_view backslashToken;  // notation 0
};

// In the order the conversion replaces them.
inline constexpr std::array<Code128Token, 8> kCode128Tokens{{
    {Code128Byte::CodeA, "@A", "\\CA"},
    {Code128Byte::CodeB, "@B", "\\CB"},
    {Code128Byte::CodeC, "@C", "\\CC"},
    {Code128Byte::Fnc1, "@1", "\\FN1"},
    {Code128Byte::Fnc2, "@2", "\\FN2"},
    {Code128Byte::Fnc3, "@3", "\\FN3"},
    {Code128Byte::Fnc4, "@4", "\\FN4"},
    {Code128Byte::Shift, "@S", "\\SH"},
}};

enum class Code128Notation { Backslash, At };

// Replaces every token of the chosen notation by its byte; tokens of the
// other notation and everything else stay as they are. The result is never
// longer than the text.
std::string convertCode128Data(std::string_view text, Code128Notation notation);

}  // namespace ziva::preview
