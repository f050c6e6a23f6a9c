/*
 * Dispatches a selector character to its service in kServices ("(" for the profile's configured
 * path, ")" for a Data Matrix symbol), and each service writes into the caller's buffer and
 * returns a length.
 */
#include "text/one_string.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/profile.h"
#include "text/symbol_service.h"

namespace ziva::text {

namespace {

constexpr std::size_t kConfiguredPathMax = 1023;

struct Service {
  char selector;
  int16_t (*run)(const char *text, char *buffer);
};

// One row per selector.
constexpr std::array kServices{
    Service{'(', configuredPath},
    Service{')', dataMatrixSymbol},
};

}  // namespace

int16_t configuredPath(const char * /*text*/, char *buffer) {
  char value[kConfiguredPathMax + 1];
  // The value is cut to 1023 characters, so the caller's buffer must take up to 1024 bytes with
  // the terminator.
  const uint32_t n = platform::GetProfileStringA("CS", "PATH", "PATH", value, sizeof value);
  std::memcpy(buffer, value, n);
  buffer[n] = '\0';
  return static_cast<int16_t>(n);
}

int16_t oneString(int16_t selector, const char *text, char *buffer) {
  for (const Service &s : kServices)
    if (selector == static_cast<unsigned char>(s.selector)) return s.run(text, buffer);
  buffer[0] = '\0';
  return 0;
}

}  // namespace ziva::text
