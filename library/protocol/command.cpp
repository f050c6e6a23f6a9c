/*
 * Defines the command frame and the field encoders the builders use. A Command starts with ESC, an
 * optional two-digit network number and comma, and the device digit "0", then grows only through
 * append. Once an append would pass kMaxCommandLength, the command becomes refused, its bytes are
 * dropped, and every later append is ignored. The encoders format numbers through a 64-byte printf
 * buffer into the fixed widths of the protocol's fields, and textToLong parses text arguments with
 * saturation instead of overflow.
 */
#include "protocol/command.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "protocol/constants.h"

namespace ziva::protocol {

bool Address::addressed() const {
  // Both conditions are needed. A set flag with number 0 or 100 is not addressed, so no "NN," is
  // written and the frame looks like that of a printer on its own line.
  return networkFlag != 0 && networkNumber >= kFirstNetworkPrinter && networkNumber <= kLastNetworkPrinter;
}

Command::Command(Address address) {
  text_.push_back(kEsc);
  if (address.addressed()) {
    // Two digits always suffice because addressed() limits the number to 99. For example, number 7
    // writes "07," and number 42 writes "42,", giving ESC "07,0" and ESC "42,0".
    text_.push_back(static_cast<char>('0' + address.networkNumber / 10));
    text_.push_back(static_cast<char>('0' + address.networkNumber % 10));
    text_.push_back(',');
  }
  text_.push_back('0');
}

// The private default constructor leaves the text empty and the command not refused, so bytes() is
// empty: nothing to send, and no prefix either.
Command Command::nothing() { return Command(); }

Command Command::refusal() {
  Command command;
  // With the flag set, every append returns at once and bytes() stays empty.
  command.refused_ = true;
  return command;
}

Command &Command::append(std::string_view bytes) {
  if (refused_) return *this;
  // Written as a subtraction from the bound rather than an addition to the size. text_ never
  // exceeds the bound (the constructor writes at most five bytes and appends only grow it when
  // they fit), so the subtraction cannot wrap and a huge bytes.size() cannot overflow the test.
  if (bytes.size() > kMaxCommandLength - text_.size()) {
    refused_ = true;
    // The text is cleared so that nothing from a command refused as too long can be sent cut.
    text_.clear();
    return *this;
  }
  text_.append(bytes);
  return *this;
}

// Wraps the single byte in a one-byte view so the length bound is checked in only one place.
Command &Command::append(char byte) { return append(std::string_view(&byte, 1)); }

std::string padded(std::string_view text, std::size_t width) {
  // Cuts first and then pads with blanks, so the result always has exactly `width` bytes. For
  // example, "AB" at width 5 gives "AB" and three blanks, and "ABCDEFG" gives "ABCDE".
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

std::string formatted(const char *format, ...) {
  // Every numeric field of the protocol is far shorter than this.
  char field[64];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the length the full output would have had, which can exceed the buffer, or a
  // negative value on an encoding error.
  const int length = std::vsnprintf(field, sizeof field, format, args);
  va_end(args);
  if (length <= 0) return {};
  // The buffer holds at most 63 characters plus the terminator, so a longer result is kept as its
  // first 63 bytes. A zero or negative length gives an empty string.
  return std::string(field, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof field - 1));
}

// The precision gives at least six digits and never cuts. For example, 42 gives "000042" and
// 1234567 gives "1234567", while for -5 the sign comes before the padding: "-000005".
std::string num6(int32_t value) { return formatted("%.6ld", static_cast<long>(value)); }

std::string coord(int16_t value) {
  // The minus sign takes one of the four characters, so the magnitude gets three, e.g. -7 gives
  // "-007". Widening to int before negating lets -32768 become 32768 without overflowing int16_t.
  if (value < 0) return formatted("-%.3d", -static_cast<int>(value));
  return formatted("%.4d", static_cast<int>(value));
}

// Zero-padded to width four, with the sign counted in that width. For example, 7 gives "0007" and
// -7 gives "-007".
std::string dim(int16_t value) { return formatted("%04d", static_cast<int>(value)); }

int32_t textToLong(std::string_view text) {
  std::size_t at = 0;
  // These are the C locale white-space characters: blank, tab, line feed, vertical tab, form feed
  // and carriage return.
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (at < text.size() && isSpace(text[at])) ++at;
  bool negative = false;
  // At most one sign is taken. A text that is only "+" or "-" reads no digits and gives 0.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t magnitude = 0;
  // The negative limit is one larger than INT32_MAX, 2147483648, so that negating it gives exactly
  // INT32_MIN.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    // magnitude is at most the limit before this step, so multiplying by 10 and adding 9 stays far
    // inside int64_t.
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > limit) magnitude = limit;  // stays saturated for the rest
  }
  // The result always lies within int32_t. For example, "  -99999999999" saturates to -2147483648,
  // "12ab" gives 12, and "abc" gives 0.
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace ziva::protocol
