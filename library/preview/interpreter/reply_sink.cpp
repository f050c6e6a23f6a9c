/*
 * Each reply is appended to path_ with its own open and close; a file that won't open drops it.
 */
#include "preview/interpreter/reply_sink.h"

#include <cstdio>

namespace ziva::preview {

void ReplyFile::reply(std::string_view bytes) {
  std::FILE *f = std::fopen(path_.c_str(), "ab");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace ziva::preview
