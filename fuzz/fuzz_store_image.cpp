// A damaged or hostile store volume: mounted read-only as the built-in image
// is, and writable as the printer's memory is, then walked and changed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "preview/store/block_device.h"
#include "preview/store/file_store.h"

using namespace ziva::preview;

namespace {

void walk(FileStore &store) {
  StoreFileInfo f;
  std::vector<StoreFileInfo> files;
  for (int r = store.findFirst("*", kAnyFileType, f); r == 0 && files.size() < 200; r = store.findNext(f))
    files.push_back(f);
  char buffer[300];
  for (const StoreFileInfo &file : files) {
    int h = store.open(file.name, OpenMode::kRead, file.type);
    if (h < 0) continue;
    while (store.read(h, buffer, sizeof buffer) > 0) {
    }
    store.seek(h, static_cast<int64_t>(file.size / 2));
    store.read(h, buffer, sizeof buffer);
    store.close(h);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::vector<uint8_t> image(data, data + size);
  {
    FileStore store;
    if (store.mount(imageDevice(image)) >= 0) walk(store);
  }
  // The same bytes as writable memory: create, grow, rename and delete files.
  MemoryDevice memory((size + kStoreBlockSize - 1) / kStoreBlockSize * kStoreBlockSize);
  if (size) std::memcpy(memory.bytes().data(), data, size);
  FileStore store;
  if (store.mount(memory.device()) < 0) return 0;
  walk(store);
  std::string text(700, 'x');
  int h = store.open("FUZZ", OpenMode::kWrite, 4);
  if (h >= 0) {
    store.write(h, text.data(), static_cast<int64_t>(text.size()));
    store.seek(h, 10);
    store.write(h, text.data(), 300);
    store.close(h);
  }
  store.rename("FUZZ", "FUZZ2", 4);
  StoreFileInfo f;
  if (store.findFirst("*", kAnyFileType, f) == 0) store.remove(f.name, f.type);
  store.remove("FUZZ2", 4);
  walk(store);
  return 0;
}
