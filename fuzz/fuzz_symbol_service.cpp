// The symbol mode's parameter string and destination come from clients.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/symbol_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  std::string parameters(reinterpret_cast<const char *>(data + 1), size - 1);
  parameters = parameters.c_str();  // a C string ends at its first NUL
  // Buffer mode with a capacity the fuzzer picks; a guard zone behind it.
  const std::size_t capacity = data[0];
  std::string buffer(capacity + 64, '\xA5');
  std::snprintf(buffer.data(), buffer.size(), "%zu", capacity);
  if (!parameters.empty() && parameters.size() > 1 && parameters[1] == '1') parameters[1] = '3';  // no files
  ziva::text::dataMatrixSymbol(parameters.c_str(), buffer.data());
  // Only the buffer mode knows how much room the caller gave.
  if (parameters.size() < 2 || parameters[1] != '2') return 0;
  for (std::size_t i = std::max<std::size_t>(capacity, 4); i < buffer.size(); ++i)
    if (buffer[i] != '\xA5') std::abort();
  return 0;
}
