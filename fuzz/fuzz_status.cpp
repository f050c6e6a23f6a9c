// Status replies come from the printer: any bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "protocol/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char *>(data), size);
  const int16_t code = ziva::protocol::classifyStatus(reply);
  // The classification must fall in 6108–6115 or 6117–6121; any other code, including 6116, aborts
  // so the fuzzer reports that input.
  const bool known = (code >= 6108 && code <= 6115) || (code >= 6117 && code <= 6121);
  if (!known) std::abort();
  return 0;
}
