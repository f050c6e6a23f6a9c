// Any bytes as a simulator session: pieces of input from peers that come and
// go, each going away possibly in the middle of a line, a payload or a
// format definition. Every command the observer hears is a whole line
// within bounds, every reply is framed, and no format stays open once its
// sender has gone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

bool writableEmpty(ziva::preview::StoreFiles &files) {
  ziva::preview::FileStore &store = files.store();
  ziva::preview::StoreFileInfo info;
  for (int r = store.findFirst("*", ziva::preview::kAnyFileType, info); r >= 0; r = store.findNext(info)) {
    const auto volume = store.volumeInfo(info.volume);
    if (volume && !volume->readOnly) return false;
  }
  return files.writable() && files.bytesUsed() == 0;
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
  // reproduces alone. Formatting is most of a run: only a store written to is.
  printer.reset();
  if (!writableEmpty(files)) {
    files.formatAndMount();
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
