// The numbered builder's text argument is caller text: any bytes up to a NUL.
// The first two bytes choose the command number and the address.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/builders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint16_t number = data[0] % 48;
  const ziva::protocol::Address address{static_cast<int16_t>(data[1] & 1),
                                        static_cast<uint16_t>(data[1] >> 1)};
  const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
  const ziva::protocol::Command command = ziva::protocol::numberedCommand(address, number, text.c_str());
  const std::string_view bytes = command.bytes();
  if (command.refused()) std::abort();  // caller text this short always fits
  if (bytes.size() > ziva::protocol::kMaxCommandLength) std::abort();
  if (!bytes.empty() && bytes[0] != 27) std::abort();
  if (bytes.find('\0') != std::string_view::npos) std::abort();
  // Nothing longer than the prefix, fixed fields and the text itself.
  if (bytes.size() > 64 + text.size()) std::abort();
  return 0;
}
