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
  QString middle;
  QString end;
  QString networkNumber;  // two digits, or empty
  // The settings' printer model: chooses the graphic generation.
  QString deviceName;

  // `body` framed as the main window frames a typed command.
  QString frame(const QString &body) const;
};

// Nothing, with `error` saying which option is wrong and why, on bad usage.
std::optional<LinkSetup> resolveLink(const QCommandLineParser &options, QString &error);

}  // namespace ziva_cli
