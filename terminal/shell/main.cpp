// Vastrel: the desktop terminal of the Quillmatic date-coding printers.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "protocol/release.h"
#include "shell/forms/form1.h"
#include "shell/forms/start.h"
#include "shell/ziva_library.h"

int main(int argc, char **argv) {
  // Answered before any window: it needs no display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    const auto language = vastrel::ZivaLibrary::instance().GetTheVersionString();
    std::fputs(ziva::protocol::versionText("Vastrel", language.value_or("")).c_str(), stdout);
    return 0;
  }
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  auto window = vastrel::StartTerminal(arguments);
  if (!window) return 0;
  return QApplication::exec();
}
