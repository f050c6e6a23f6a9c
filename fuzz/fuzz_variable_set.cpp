// A variable command's name and value ("name" LF "value"), set with storing,
// read back, then reset by name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "preview/clock/clock.h"
#include "preview/store/block_device.h"
#include "preview/store/file_store.h"
#include "preview/variables/variable_tables.h"

using namespace ziva::preview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1024) return 0;
  static MemoryDevice memory(64 * 1024);
  static FileStore store;
  static bool ready =
      store.format(memory.device(), 64 * 1024, "ROOT") == 0 && store.mount(memory.device()) >= 0;
  if (!ready) return 0;
  // Values an earlier input stored would be loaded: every input starts without.
  for (const char *file : {kSystemStoreFile, kMachineStoreFile, kTemporaryStoreFile})
    store.remove(file, kInternalFileType);
  std::string_view input(reinterpret_cast<const char *>(data), size);
  std::size_t lf = input.find('\n');
  std::string_view name = input.substr(0, lf);
  std::string_view value = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
  Clock clock;
  VariableTables vars(clock, &store);
  vars.set(name, value, true);
  vars.setFormatParameter(name, value);
  std::string text;
  vars.read(name, text);
  vars.reset(name);
  return 0;
}
