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
#include "preview/render/canvas_painter.h"

namespace {

struct CountingSink : ziva::preview::ReplySink {
  std::size_t bytes = 0;
  void reply(std::string_view r) override {
    // Every reply is ESC, text, LF.
    if (r.size() < 2 || r.front() != 27 || r.back() != '\n') __builtin_trap();
    bytes += r.size();
  }
};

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
  // A fresh store now and then, so a full one does not hide the rest.
  if (size > 0 && data[0] == 0xFF) {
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
