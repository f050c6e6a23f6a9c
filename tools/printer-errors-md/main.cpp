// Prints the printer's error table (the terminal's own data) as a Markdown
// table in English: number or range, meaning. Used for the operator's guide.
#include <cstdio>
#include <string>

#include "shell/printer_errors.h"

namespace {

// The texts are Windows-1252; the guide is UTF-8. Characters 0x80..0x9F of
// Windows-1252 do not occur in the English texts; the rest map like Latin-1.
std::string utf8(const char *text) {
  std::string out;
  for (const unsigned char c : std::string(text)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string cell(const char *text) {
  std::string out;
  for (const char c : utf8(text)) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

int main() {
  std::printf("| Number | Meaning |\n|---:|---|\n");
  for (const auto &row : vastrel::PrinterErrors()) {
    const std::string number = row.first == row.last
                                   ? std::to_string(row.first)
                                   : std::to_string(row.first) + "–" + std::to_string(row.last);
    std::printf("| %s | %s |\n", number.c_str(), cell(row.english).c_str());
  }
  return 0;
}
