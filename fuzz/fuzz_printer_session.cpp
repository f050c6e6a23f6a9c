// Any bytes as a simulator session: pieces of input from peers that come and
// go, each going away possibly in the middle of a line, a payload or a
// format definition. Every command the observer hears is a whole line
// within bounds, every reply is framed, and no format stays open once its
// sender has gone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "preview/interpreter/printer.h"
#include "preview/interpreter/printer_files.h"
#include "preview/painter/canvas_painter.h"

namespace {

struct CountingSink : ziva::preview::ReplySink {
  std::size_t bytes = 0;
  void reply(std::string_view r) override {
    // Every reply is ESC, text, LF.
    if (r.size() < 2 || r.front() != 27 || r.back() != '\n') __builtin_trap();
    bytes += r.size();
  }
};

// One look at each volume, not one per stored file: the read-only image holds many.
bool writableEmpty(ziva::preview::StoreFiles &files) {
  ziva::preview::FileStore &store = files.store();
  for (int v = 0; v < ziva::preview::FileStore::kMaxVolumes; ++v) {
    const auto volume = store.volumeInfo(v);
    if (volume && !volume->readOnly && volume->files != 0) return false;
  }
  return files.writable() && files.bytesUsed() == 0;
}

// Takes away what an input stored: far cheaper than formatting and mounting
// again, and the same empty volume. A store that does not empty so, or that
// still holds an open file, is formatted after all.
void emptyStore(ziva::preview::StoreFiles &files) {
  ziva::preview::FileStore &store = files.store();
  std::vector<ziva::preview::StoreFileInfo> stored;
  ziva::preview::StoreFileInfo info;
  for (int r = store.findFirst("*", ziva::preview::kAnyFileType, info); r >= 0; r = store.findNext(info)) {
    const auto volume = store.volumeInfo(info.volume);
    if (volume && !volume->readOnly) stored.push_back(info);
  }
  if (store.openFileCount() == 0)
    for (const ziva::preview::StoreFileInfo &file : stored) store.remove(file.name, file.type, file.volume);
  if (store.openFileCount() != 0 || !writableEmpty(files)) files.formatAndMount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ziva::preview::Canvas canvas;
  static ziva::preview::StoreFiles files;
  static CountingSink sink;
  static ziva::preview::CanvasPainter painter(canvas);
  static ziva::preview::EmulatedPrinter printer(painter, files, sink);
  static bool once = [] {
    printer.setCommandObserver([](std::string_view line, int) {
      if (line.empty() || line.size() > ziva::preview::LineCutter::kLongestLine) __builtin_trap();
    });
    return true;
  }();
  (void)once;
  // Every input starts at power-up with an empty store, so a saved input
  // reproduces alone. Emptying is most of a run: only a store written to is.
  printer.reset();
  if (!writableEmpty(files)) {
    emptyStore(files);
    printer.reset();
  }
  // Byte 0xFE parts the input into peers: at each one the sender goes away.
  std::string_view input(reinterpret_cast<const char *>(data), size);
  while (!input.empty()) {
    std::size_t cut = input.find('\xFE');
    printer.sendAll(input.substr(0, cut));
    if (cut == std::string_view::npos) break;
    printer.dropPartialInput();
    if (printer.definingFormat()) __builtin_trap();
    input.remove_prefix(cut + 1);
  }
  return 0;
}
