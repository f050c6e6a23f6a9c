// Element definition lines as a format file carries them: parsed, then
// printed a few times at a clock moved by the first bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "preview/clock/clock.h"
#include "preview/elements/elements.h"
#include "preview/variables/variable_tables.h"

using namespace ziva::preview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4 || size > 4096) return 0;
  Clock clock;
  clock.set(clock.day() + (static_cast<int32_t>(data[0]) << 8 | data[1]) - 32768,
            static_cast<int64_t>(data[2]) * 337);
  VariableTables vars(clock);
  if (data[3] & 1) vars.set("SYSTIMEOFF", std::to_string(static_cast<int>(data[3]) * 11 - 1400), false);
  std::string_view line(reinterpret_cast<const char *>(data + 4), size - 4);
  ElementList list;
  list.define(line);
  for (Element &e : list.elements())
    for (int i = 0; i < 3; ++i) printElement(e, ElementContext{clock, vars});
  return 0;
}
