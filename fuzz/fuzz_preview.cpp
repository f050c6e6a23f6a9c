// Any bytes as a format file through the whole preview pipeline: every input
// must end in a result code, in bounded time and memory. Each input starts
// from the printer's power-up state with the built-in face already stored,
// so a saved input reproduces alone; storing the face once per process
// instead of once per input makes the target fast.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "preview/pipeline/builtin_font.h"
#include "preview/pipeline/preview_pipeline.h"

namespace {

using namespace ziva::preview;

bool faceStored(StoreFiles &files) {
  const long whole = static_cast<long>(builtinFont().size()) + 1;  // with the download's ESC
  for (const auto &[name, size] : files.list(kFileFont))
    if (name == PreviewPipeline::kBuiltinFontName && size == whole) return true;
  return false;
}

class Session {
 public:
  Session()
      : picture_((std::filesystem::temp_directory_path() /
                  ("ziva_fuzz_preview_" + std::to_string(::getpid()) + ".bmp"))
                     .string()) {}
  ~Session() { std::remove(picture_.c_str()); }

  static Session &session() {
    static Session s;
    return s;
  }

  PreviewResult run(std::string_view format) {
    powerUp();
    return pipeline_.runBytes(format, picture_, false);
  }

 private:
  // Power-up state, every file but the face gone; a fresh store when an
  // input took the face away.
  void powerUp() {
    EmulatedPrinter &printer = pipeline_.printer();
    StoreFiles &files = pipeline_.files();
    printer.reset();
    if (!faceStored(files)) {
      files.formatAndMount();
      printer.reset();
      // A text command makes the pipeline store the face.
      pipeline_.runBytes(
          "\x1b"
          "0T\r\n",
          picture_, false);
      if (!faceStored(files)) std::abort();
      printer.reset();
    }
    std::vector<std::pair<std::string, int>> stored;
    FileStore &store = files.store();
    StoreFileInfo info;
    for (int r = store.findFirst("*", kAnyFileType, info); r >= 0; r = store.findNext(info)) {
      const auto volume = store.volumeInfo(info.volume);
      const bool face = info.name == PreviewPipeline::kBuiltinFontName && info.type == kFileFont;
      if (volume && !volume->readOnly && !face) stored.emplace_back(info.name, info.type);
    }
    if (stored.empty()) return;
    for (const auto &[name, type] : stored) files.remove(name, type);
    printer.reset();
  }

  PreviewPipeline pipeline_;
  std::string picture_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The reply file of earlier inputs is no part of this one.
  std::remove("outfile.txt");
  const std::string_view format(reinterpret_cast<const char *>(data), size);
  const PreviewResult r = Session::session().run(format);
  if (r.code != kPreviewOk && r.code != kPreviewNoFont && r.code != kPreviewCannotCreate &&
      r.code != kPreviewNothingPrinted && r.code != kPreviewNotCommandFile)
    __builtin_trap();
  return 0;
}
