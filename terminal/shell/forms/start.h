// The start of the terminal, from the command line to the main window.
#pragma once

#include <QStringList>

#include <memory>

namespace vastrel {

class Form1;

// Runs the start: program folder, command line, label software set-up or
// companion checks, then the main window loaded and shown. Returns the
// window, or nullptr when the start ends without one.
// Tests that answer the dialogs themselves pass installDialogs = false.
std::unique_ptr<Form1> StartTerminal(const QStringList &arguments, bool installDialogs = true);

}  // namespace vastrel
