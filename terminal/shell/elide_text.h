// Long texts cut down to fit a message box: long lines broken between words, and the
// middle of a text with too many lines left out (the whole text goes behind
// "Show details").
#pragma once

#include <QString>

namespace vastrel {

inline constexpr int kMessageLineChars = 100;
inline constexpr int kMessageLines = 12;

// `text` with every line broken at word boundaries into pieces of at most
// `lineChars` characters (a longer word or number stays whole), then, when more than `maxLines` lines remain,
// its first and last lines with a line of "\u2026" between them. Unchanged when it fits.
QString ElideMiddle(const QString &text, int lineChars = kMessageLineChars, int maxLines = kMessageLines);

}  // namespace vastrel
