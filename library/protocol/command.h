// The command frame shared by every command of the printer's ESC protocol:
// ESC, the optional network address "NN,", the device digit "0", then the
// command letters, parameters and terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ziva::protocol {

inline constexpr char kEsc = 27;
inline constexpr std::string_view kCrLf = "\r\n";

// How many bytes of address stand between a command's ESC and its device
// digit, `afterEsc` being what follows the ESC: three for a network
// printer's "NN,", one for the "," the terminal's default middle code puts
// there when no printer number is chosen, none otherwise. The printer reads
// either, never both.
constexpr std::size_t addressLength(std::string_view afterEsc) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (afterEsc.size() >= 3 && digit(afterEsc[0]) && digit(afterEsc[1]) && afterEsc[2] == ',') return 3;
  return !afterEsc.empty() && afterEsc[0] == ',' ? 1 : 0;
}

// The longest command a 16-bit length result can report.
inline constexpr std::size_t kMaxCommandLength = 32767;

// Addressing arguments of every builder: a network flag and a network
// number that counts only from 1 to 99.
struct Address {
  int16_t networkFlag = 0;
  uint16_t networkNumber = 0;

  bool addressed() const;
};

// A command under construction, bounded by kMaxCommandLength. Three
// outcomes: bytes to send, nothing to send (empty), or refused. A command
// that would outgrow its bound is refused rather than sent cut.
class Command {
 public:
  // Starts with the prefix for `address`.
  explicit Command(Address address);

  static Command nothing();
  static Command refusal();

  Command &append(std::string_view bytes);
  Command &append(char byte);
  Command &terminate() { return append(kCrLf); }

  bool refused() const { return refused_; }
  // Empty when refused.
  std::string_view bytes() const { return refused_ ? std::string_view{} : std::string_view{text_}; }

 private:
  Command() = default;
  std::string text_;
  bool refused_ = false;
};

// printf into a short field.
[[gnu::format(printf, 1, 2)]] std::string formatted(const char *format, ...);

// Parameter encodings.
std::string padded(std::string_view text, std::size_t width);  // "%-W.Ws"
inline std::string name15(std::string_view text) { return padded(text, 15); }
inline std::string name10(std::string_view text) { return padded(text, 10); }
std::string num6(int32_t value);   // at least six digits: "%.6ld"
std::string coord(int16_t value);  // "-%.3d" of the magnitude below zero, else "%.4d"
std::string dim(int16_t value);    // "%04d"

// The C library's text-to-long rule with a 32-bit long: leading white space,
// an optional sign, digits up to the first other character; no digits give
// 0, and a value beyond the range gives the nearest limit.
int32_t textToLong(std::string_view text);

// A C string argument that may be null; null reads as empty.
inline std::string_view textArg(const char *text) {
  return text ? std::string_view{text} : std::string_view{};
}

}  // namespace ziva::protocol
