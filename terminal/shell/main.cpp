// Vastrel: the desktop terminal of the Quillmatic date-coding printers.
#include <QApplication>

#include "shell/forms/form1.h"
#include "shell/forms/start.h"

int main(int argc, char **argv) {
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  auto window = vastrel::StartTerminal(arguments);
  if (!window) return 0;
  return QApplication::exec();
}
