#include "protocol/status.h"

#include <algorithm>
#include <array>

namespace ziva::protocol {
namespace {

struct StatusWords {
  std::string_view word;
  std::string_view alsoWord;  // empty: one word is enough
  int16_t code;
};

// In the order they are tested: "load" before "image", "break" before "count".
constexpr std::array<StatusWords, 12> kStatusWords{{
    {"line", "on", 6108},
    {"load", "", 6109},
    {"image", "", 6110},
    {"printing", "", 6111},
    {"cassette", "", 6112},
    {"break", "", 6113},
    {"init", "", 6114},
    {"measure", "", 6115},
    {"cancel", "", 6118},
    {"count", "", 6119},
    {"warn", "", 6120},
    {"park", "", 6121},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The key words are plain ASCII, so folding ASCII letters finds every match
// that folding the whole code page would.
bool contains(std::string_view reply, std::string_view word) {
  return std::search(reply.begin(), reply.end(), word.begin(), word.end(),
                     [](char a, char b) { return lower(a) == b; }) != reply.end();
}

}  // namespace

int16_t classifyStatus(std::string_view reply) {
  for (const StatusWords &row : kStatusWords) {
    if (contains(reply, row.word) && (row.alsoWord.empty() || contains(reply, row.alsoWord))) {
      return row.code;
    }
  }
  return kStatusUnknown;
}

}  // namespace ziva::protocol
