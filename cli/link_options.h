// The link and framing options shared by the commands that talk to a
// printer, completed from the settings file of the program folder.
#pragma once

#include "printer_connection.h"

#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace ziva_cli {

struct LinkSetup {
  LinkTarget target;
  // As the main window's fields hold them: tokens not yet translated.
  QString start;
  // The commands given to `send`, and what an interpreted file's lines get
  // after the network number: --middle, else the settings' two middle codes
  // for commands and the first alone for lines, as the terminal frames them.
  QString middle;
  QString lineMiddle;
  // The settings' second middle code: a file's font and graphic headers
  // take it behind the first, as the file window sends them.
  QString lineMiddle2;
  // The tool's own requests ("ZS", "ZZ"): the settings' two middle codes,
  // whatever --middle says, so a --middle meant for the lines of a file
  // does not make the printer refuse the error check.
  QString requestMiddle;
  QString end;
  QString networkNumber;  // two digits, or empty
  // With --line: the printers --network names ("1-99", "7"), 0 and 0 when
  // not given; the folder of the network names file (the settings file's,
  // the program folder for the terminal's own).
  int lineFirst = 0;
  int lineLast = 0;
  QString namesFolder;
  // The settings' printer model: chooses the graphic generation.
  QString deviceName;

  // `body` framed as the main window frames a typed command.
  QString frame(const QString &body) const;
  // One of the tool's own requests, framed as the main window frames it.
  QString frameRequest(const QString &body) const;
};

// Nothing, with `error` saying which option is wrong and why, on bad usage.
std::optional<LinkSetup> resolveLink(const QCommandLineParser &options, QString &error);

}  // namespace ziva_cli
