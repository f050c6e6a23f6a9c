// Code 128 data is typed by users: any bytes, either notation.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "preview/barcodes/code128_data.h"

using namespace ziva::preview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const Code128Notation notation = data[0] & 1 ? Code128Notation::At : Code128Notation::Backslash;
  const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::string converted = convertCode128Data(text, notation);
  if (converted.size() > text.size()) std::abort();
  // Every token of the notation is gone, and none can have been formed.
  for (const Code128Token &token : kCode128Tokens) {
    const std::string_view from = notation == Code128Notation::At ? token.atToken : token.backslashToken;
    if (converted.find(from) != std::string::npos) std::abort();
  }
  return 0;
}
