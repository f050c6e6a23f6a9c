// What the command file editor and the file window need from the main
// window, handed to them as an interface: they never look for its controls.
#pragma once

#include <QString>

#include "files/tt_form.h"
#include "shell/session_log.h"

namespace vastrel::files {

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // The command fields as typed and the chosen printer's network number.
  virtual FrameCodes frameCodes() = 0;
  // The main window's auto-print.
  virtual void autoPrint() = 0;
  // Sends `command` through the main window's send path, its reply shown
  // there, with the window's framing fields.
  virtual void sendCommand(const QString &command) = 0;
  // The main window's "Check for errors after each command": file sends
  // read the printer's error list before and after too.
  virtual bool checkErrors() { return false; }
  // A file send, ended, as one row of the main window's session log.
  virtual void fileSendEnded(const LogEntry &entry) { (void)entry; }
};

}  // namespace vastrel::files
