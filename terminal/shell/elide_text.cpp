#include "shell/elide_text.h"

#include <QStringList>

namespace vastrel {
namespace {

// A line in pieces of at most `chars` characters; an empty line is one piece.
QStringList piecesOf(const QString &line, int chars) {
  QStringList pieces;
  qsizetype at = 0;
  do {
    pieces.append(line.mid(at, chars));
    at += chars;
  } while (at < line.size());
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
