// How a line of a command file is framed for the printer: the control
// character tokens and the start, network, middle and end codes.
#pragma once

#include <QString>

namespace vastrel::files {

// "<CR>", "<Cr>", "<LF>", "<Lf>", "<ESC>", "<Esc>", "<Ff>", "<FF>" become
// the characters 13, 10, 27 and 12; any other spelling stays as typed.
QString TranslateTokens(const QString &text);

// start, the network number (only when start is non-empty), middle, body,
// end and extra, each translated.
QString ComposeCommand(const QString &body, const QString &start, const QString &networkNumber,
                       const QString &middle, const QString &end, const QString &extra);

// The two-digit printer number of a network entry ("7-Line 2" gives "07"),
// empty when addressing is off or the entry has no "-".
QString NetworkNumberText(bool checkNetwork, const QString &entry);

}  // namespace vastrel::files
