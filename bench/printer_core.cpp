// Figures for the emulated printer's store, variables and elements.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "preview/clock/clock.h"
#include "preview/elements/elements.h"
#include "preview/store/block_device.h"
#include "preview/store/file_store.h"
#include "preview/variables/variable_tables.h"

using namespace ziva::preview;

namespace {

// A font-sized file written in the 400-byte pieces of a download, then read back.
void StoreWriteReadFile(benchmark::State &state) {
  // The sizes come from the two Arg values below: 20624 and 200000 bytes.
  const auto size = static_cast<std::size_t>(state.range(0));
  std::vector<char> piece(400, 'f');
  std::vector<char> back(290);
  for (auto _ : state) {
    // A fresh device and store every iteration, so each run formats, writes and reads on an empty
    // store, and that setup is timed too.
    MemoryDevice memory(640000);
    FileStore store;
    store.format(memory.device(), 640000, "ROOT");
    store.mount(memory.device());
    int h = store.open("FONT", OpenMode::kWrite, kFontFileType);
    // Each write is 400 bytes except the last, which takes the remainder: 20624 bytes is 51 full
    // pieces and one of 224.
    for (std::size_t done = 0; done < size; done += piece.size())
      store.write(h, piece.data(), static_cast<int64_t>(std::min(piece.size(), size - done)));
    store.close(h);
    h = store.open("FONT", OpenMode::kRead, kFontFileType);
    // Reads 290 bytes at a time until read returns zero or less.
    while (store.read(h, back.data(), static_cast<int64_t>(back.size())) > 0) {
    }
    store.close(h);
  }
  // Counts the file's size twice, once for the write and once for the read back.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size) * 2);
}
BENCHMARK(StoreWriteReadFile)->Arg(20624)->Arg(200000);

void VariableSetPersisted(benchmark::State &state) {
  MemoryDevice memory(640000);
  FileStore store;
  store.format(memory.device(), 640000, "ROOT");
  store.mount(memory.device());
  Clock clock;
  // Unlike ElementPrint, these tables are given the store.
  VariableTables vars(clock, &store);
  int value = 0;
  for (auto _ : state) {
    // Cycles through ten values; the next line uses the already incremented counter modulo 1000.
    vars.set("SYSLANG", std::to_string(value++ % 10), true);
    vars.set("PMAXVERT", std::to_string(value % 1000), true);
  }
}
BENCHMARK(VariableSetPersisted);

void ElementPrint(benchmark::State &state) {
  Clock clock;
  VariableTables vars(clock);
  ElementList list;
  for (const char *line : {"DAY 5114", "WEEKDAY 54", "MONTH 73", "WEEK 64", "TIME 31", "AMPM 82,am,pm",
                           "LOT 400001,1,1", "SHIFT 90600,1400,2200"})
    list.define(line);
  ElementContext ctx{clock, vars};
  // One iteration prints every defined element once, which is what the items count below assumes.
  for (auto _ : state)
    for (Element &e : list.elements()) benchmark::DoNotOptimize(printElement(e, ctx));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(list.elements().size()));
}
BENCHMARK(ElementPrint);

}  // namespace
