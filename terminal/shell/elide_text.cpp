#include "shell/elide_text.h"

#include <QStringList>

namespace vastrel {
namespace {

bool breaksAfter(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// A line in pieces of at most `chars` characters, broken at blanks (which
// go), else after a path separator; a word is split only when it alone is
// longer than a piece and holds no separator, a number never. An empty line
// is one piece.
QStringList piecesOf(const QString &line, int chars) {
  QStringList pieces;
  qsizetype at = 0;
  while (line.size() - at > chars) {
    qsizetype cut = -1;
    qsizetype next = -1;
    for (qsizetype i = at + chars; i > at; --i)
      if (line[i].isSpace()) {
        cut = i;
        next = i + 1;
        break;
      }
    if (cut < 0)
      for (qsizetype i = at + chars - 1; i > at; --i)
        if (breaksAfter(line[i])) {
          cut = next = i + 1;
          break;
        }
    if (cut < 0) {
      // One word longer than a whole piece: a number stays whole, anything
      // else cannot be read on one line anyway.
      qsizetype end = at;
      while (end < line.size() && !line[end].isSpace()) ++end;
      bool number = true;
      for (qsizetype i = at; i < end && number; ++i) number = line[i].isDigit();
      cut = next = number ? end : at + chars;
      if (next < line.size() && line[next].isSpace()) ++next;
    }
    while (cut > at + 1 && line[cut - 1].isSpace()) --cut;
    pieces.append(line.mid(at, cut - at));
    at = next;
    while (at < line.size() && line[at].isSpace() && line.size() - at > chars) ++at;
  }
  if (at < line.size() || pieces.isEmpty()) pieces.append(line.mid(at));
  return pieces;
}

}  // namespace

QString ElideMiddle(const QString &text, int lineChars, int maxLines) {
  lineChars = std::max(1, lineChars);
  maxLines = std::max(3, maxLines);
  const QStringList source = text.split(QLatin1Char('\n'));
  QStringList head;
  bool more = false;
  for (const QString &line : source) {
    for (const QString &piece : piecesOf(line, lineChars)) {
      if (head.size() == maxLines) {
        more = true;
        break;
      }
      head.append(piece);
    }
    if (more) break;
  }
  if (!more) return head.join(QLatin1Char('\n'));
  QStringList tail;
  for (qsizetype i = source.size() - 1; i >= 0 && tail.size() < maxLines / 2; --i) {
    QStringList pieces = piecesOf(source[i], lineChars);
    while (!pieces.isEmpty() && tail.size() < maxLines / 2) tail.prepend(pieces.takeLast());
  }
  const qsizetype kept = maxLines - 1 - tail.size();
  return (head.mid(0, kept) + QStringList{QStringLiteral("\u2026")} + tail).join(QLatin1Char('\n'));
}

}  // namespace vastrel
