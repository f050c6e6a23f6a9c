/*
 * Converts text between UTF-8 and the Windows code page chosen by a charset number, through iconv,
 * and turns language text numbers into QStrings. Charset numbers in the table pick their code
 * page; any other number gives CP1252.
 */
#include "shell/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include <vector>

#include "shell/language_texts.h"

namespace vastrel {
namespace {

struct CharsetCodePage {
  int charset;
  const char *codePage;
};

constexpr CharsetCodePage kCodePages[] = {
    {238, "CP1250"}, {204, "CP1251"}, {161, "CP1253"}, {162, "CP1254"},
    {177, "CP1255"}, {178, "CP1256"}, {186, "CP1257"}, {163, "CP1258"},
};

// Converts with iconv, replacing what the target cannot hold by "?".
std::string convert(const char *to, const char *from, const std::string &text) {
  iconv_t cd = ::iconv_open(to, from);
  // If iconv cannot open the conversion, the text comes back unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  // On E2BIG the loop drains the buffer into `out` and continues with the same buffer.
  std::vector<char> buf(4 * text.size() + 16);
  char *in = const_cast<char *>(text.data());
  const bool fromUtf8 = std::strcmp(from, "UTF-8") == 0;
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char *o = buf.data();
    std::size_t outLeft = buf.size();
    const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buf.data(), buf.size() - outLeft);
    // Any other error, including an incomplete sequence at the end, writes one "?" and skips one
    // byte; from UTF-8 the continuation bytes are skipped too, so e.g. the two bytes C3 A9 yield a
    // single "?".
    if (r == static_cast<std::size_t>(-1) && inLeft > 0 && errno != E2BIG) {
      // One "?" per character: a character of several UTF-8 bytes that
      // the target lacks is skipped whole.
      out.push_back('?');
      ++in;
      --inLeft;
      if (fromUtf8)
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
          ++in;
          --inLeft;
        }
    }
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

const char *CodePageOfCharset(int charset) {
  for (const auto &row : kCodePages)
    if (row.charset == charset) return row.codePage;
  return "CP1252";
}

QString FromCodePage(const std::string &text, int charset) {
  return QString::fromStdString(convert("UTF-8", CodePageOfCharset(charset), text));
}

std::string ToCodePage(const QString &text, int charset) {
  return convert(CodePageOfCharset(charset), "UTF-8", text.toStdString());
}

// The text is read in the language's code page, chosen by the language's charset.
QString Tr(int textNumber) {
  const std::string text = GetLanguageText(textNumber);
  return FromCodePage(text, Language().charset());
}

}  // namespace vastrel
