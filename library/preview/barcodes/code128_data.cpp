#include "preview/barcodes/code128_data.h"

namespace ziva::preview {

std::string convertCode128Data(std::string_view text, Code128Notation notation) {
  std::string data(text);
  // One pass per token kind, in table order. Every token is ASCII and every
  // byte put in its place is not, so a pass can never form a new token.
  for (const Code128Token &token : kCode128Tokens) {
    const std::string_view from = notation == Code128Notation::At ? token.atToken : token.backslashToken;
    std::string next;
    next.reserve(data.size());
    std::size_t start = 0;
    for (std::size_t at = data.find(from); at != std::string::npos; at = data.find(from, start)) {
      next.append(data, start, at - start);
      next.push_back(static_cast<char>(token.byte));
      start = at + from.size();
    }
    next.append(data, start, std::string::npos);
    data.swap(next);
  }
  return data;
}

}  // namespace ziva::preview
