// Any bytes as a format file through the whole preview pipeline: every input
// must end in a result code, in bounded time and memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "preview/pipeline/preview_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static ziva::preview::PreviewPipeline pipeline;
  static const std::string picture =
      (std::filesystem::temp_directory_path() / ("ziva_fuzz_preview_" + std::to_string(::getpid()) + ".bmp")).string();
  // The first byte chooses reset, so state carried between calls is fuzzed too.
  bool reset = size == 0 || (data[0] & 1) == 0;
  std::string_view bytes(reinterpret_cast<const char *>(data), size);
  if (!bytes.empty()) bytes.remove_prefix(1);
  auto r = pipeline.runBytes(bytes, picture, reset);
  if (r.code != 1000 && r.code != 1060 && r.code != 1061 && r.code != 1062 && r.code != 1063) __builtin_trap();
  return 0;
}
