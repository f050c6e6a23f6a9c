// How a line of a command file goes on the wire: the one framing that the
// file sender, the editor's send and preview and `ziva send-file` share, so
// that what the preview runs is what the printer gets.
#pragma once

#include <QString>
#include <QStringView>

namespace vastrel::files {

// The main window's command fields, as typed (tokens untranslated).
struct FrameCodes {
  QString before1;
  QString middle1;
  QString middle2;
  QString after1;
  QString networkNumber;  // two digits, or empty when not addressed
};

// What stands before and after a command file's line: the start code, the
// network number (only behind a start code) and the first middle code; the
// end code. Tokens translated. The second middle code is the main window's
// alone: a line carries its own device digit.
struct LineFrame {
  QString head;
  QString end;
};
LineFrame LineFrameOf(const FrameCodes &codes);

// A line framed for the wire: head, the line with its tokens translated, end.
QString FrameCommandLine(const FrameCodes &codes, QStringView line);

}  // namespace vastrel::files
