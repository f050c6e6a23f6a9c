// A graphic sent by name: a 1-bit bitmap converted by the library for the
// printer's generation, sent behind the graphic download header under a
// name the printer keeps as typed. The same bytes a "0V" line of a command
// file sends, without the REM convention.
#pragma once

#include <QString>

#include "files/file_sender.h"

namespace vastrel::files {

// The printer reads exactly this many characters of a graphic name.
inline constexpr int kGraphicNameLength = 10;

struct GraphicName {
  QString padded;   // kGraphicNameLength characters, blanks behind
  int problem = 0;  // language text of why the typed name cannot be used
  bool ok() const { return problem == 0; }
};

// Letters, digits and "_" (blanks only between them), 1 to 10 characters;
// anything else would be cut or stored under another name by the printer.
GraphicName PrinterGraphicName(const QString &typed);

enum class Generation { Old, New };
// The 9174 model is the old generation; every other model the new one.
Generation GenerationOf(const QString &deviceName);

enum class GraphicOutcome {
  Sent,
  NotOpened,     // the link could not be opened: nothing was sent
  NotConverted,  // the library refused the bitmap (it said why) or is missing
  LinkFailed,    // the data did not go out whole
  Stopped,       // the operator stopped it part-way
};

// Converts `bitmap` into the program folder's temporary graphic file, then
// sends the header and the file through env.link with env.progress; the
// temporary file is removed afterwards.
GraphicOutcome SendGraphic(const QString &bitmap, const GraphicName &name, Generation generation,
                           SendEnvironment &env);

}  // namespace vastrel::files
