/*
 * Runs the terminal's start in a fixed order: application title, program folder, dialog layer,
 * then the command line. A request to set up label software ends the start with no window.
 * Otherwise the companions are checked and a Form1 is created, connected to the command-file,
 * comm-settings and loop-test modules, then loaded and shown.
 */
#include "shell/forms/start.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>

#include <user_store.h>

#include "files/forms/manage_file.h"
#include "labelsoftware/label_software.h"
#include "looptest/forms/form_loop.h"
#include "settings/forms/comm_settings_dialog.h"
#include "shell/app_info.h"
#include "shell/forms/form1.h"
#include "shell/forms/widget_dialogs.h"
#include "shell/main_module.h"

namespace vastrel {

std::unique_ptr<Form1> StartTerminal(const QStringList &arguments, bool installDialogs) {
  platform::setApplicationTitle(QString::fromLatin1(app::kTitle));
  EnterProgramFolder();
  if (installDialogs) InstallWidgetDialogs();

  std::vector<std::string> args;
  // ReadCommandLine takes std::string, so each argument is converted to the local 8-bit encoding.
  for (const auto &a : arguments) args.push_back(a.toLocal8Bit().toStdString());
  const StartRequest request = ReadCommandLine(args);

  if (request.setUpLabelSoftware) {
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    SetUpLabelSoftware(exe.toLocal8Bit().toStdString());
    return nullptr;
  }
  CheckCompanions(0);

  auto window = std::make_unique<Form1>();
  ConnectCommandFiles(*window);
  ConnectCommSettings(*window);
  ConnectLoopTest(*window);
  window->Load();
  window->show();
  // A file named on the command line is opened at once; otherwise the command field, found by
  // object name, gets the focus if it exists.
  if (!request.fileToOpen.empty())
    window->OpenAFileDirectly(QString::fromLocal8Bit(request.fileToOpen.c_str()));
  else if (auto *field = window->findChild<QLineEdit *>("CommandToSend"))
    field->setFocus();
  return window;
}

}  // namespace vastrel
