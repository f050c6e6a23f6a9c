// The "TTForm" interpreter: a command file read line by line, ordinary
// lines framed like typed commands and batched, comment lines naming the
// file that a following font or graphic line sends, barcode records and raw
// records.
#pragma once

#include <QString>

#include <functional>

#include "files/file_link.h"
#include "files/line_framing.h"

namespace vastrel::files {

class FileLibrary;

struct TTFormContext {
  FrameCodes codes;
  // Folder of the command file: fonts and graphics named without a
  // folder are taken there.
  QString commandFolder;
  // Where the converted graphic is written (the program folder).
  QString graphicFolder;
  // The settings' DeviceName: selects the printer generation of graphics.
  QString deviceName;
  FileLink *link = nullptr;
  FileLibrary *library = nullptr;
  // Characters of the text read so far, of its length.
  Progress progress;
  // Between lines: lets the window run; true when the operator stopped.
  std::function<bool()> stopRequested;
};

// Pending framed lines go out once they pass this size.
inline constexpr int kPendingLimit = 1024;

struct TTFormResult {
  bool completed = false;   // every line was read
  bool linkFailed = false;  // a write did not go out: the send stopped there
  qint64 linesRead = 0;     // lines of the file handled
  qint64 linesTotal = 0;    // lines of the file
  qint64 position = 0;      // characters of the text read
};

// `text` holds the file's bytes one character per byte.
TTFormResult InterpretTTForm(const QString &text, TTFormContext &context);

// Pieces of the interpreter, open to the tests.
// The file named by a comment line: the word before the first of ".BMP",
// ".TTF", ".SFP" found (in that order) after the first character, the
// extension in upper case; empty when the line names none.
QString CommentFileName(const QString &line);
// The two-character font kind of a font line.
QString FontKind(const QString &line);
// A file as Windows finds it: `path` when it exists, else the first entry of
// its folder, in sorted order, whose name matches regardless of case; `path`
// when none does.
QString FindAsWindows(const QString &path);
// The size field of a font header: at least six digits.
QString FontSizeField(qint64 size);

}  // namespace vastrel::files
