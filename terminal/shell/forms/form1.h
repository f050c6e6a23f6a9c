// The main window. It carries every control other parts of the terminal
// use, each under its own objectName; behaviour lives in terminal_core.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>

#include "link/link_session.h"
#include "settings/cgen.h"
#include "shell/send_path.h"
#include "shell/session_log.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace vastrel {

class LineStatusWindow;
class SessionLogView;

class Form1 : public QMainWindow, private SendView {
  Q_OBJECT

 public:
  explicit Form1(QWidget *parent = nullptr);
  ~Form1() override;

  // The load sequence: settings, link settings, captions, the restored
  // command fields and the reply font.
  void Load();

  CGen GlobalSettings;
  // The program's printer link; every window that talks to the printer
  // uses it.
  links::LinkSession &linkSession() { return linkSession_; }

  void LoadAllSettings();
  // The settings dialog, then the settings read again.
  void CallSettings();
  void CallManageFile();
  void PasswordEngineer_Change();
  // Applies the language texts to every caption of the window.
  void ApplyCaptions();
  void OpenAFileDirectly(const QString &path);
  void ShowAbout();
  // Shows ("ON"/"on") or hides the wait indicator, centred over the window.
  void ShowWaitIndicator(const QString &state, const QString &caption);

  // The send routine, and the buttons that lead to it.
  void CmdSend_Click();
  void AutoPrint_Click();
  // The send routine with `command` in place of the typed one; the field
  // keeps what the operator typed.
  void SendCommandText(const QString &command);
  // The command fields and the chosen network entry, as values.
  CommandFieldTexts commandFields() { return fields(); }
  QString networkChoice() { return networkEntry(); }
  // Writes the reply display to the reply file.
  void SendToFile_Click();
  // A command button of the catalogue, by its objectName.
  void CommandButton_Click(const QString &control);
  // The customized buttons from the button file.
  void DisplayCustomizedButtons();
  void CommandCustomized_Click(int index);
  // The operator picked a network printer: it becomes the current one.
  void ComboNetworkNames_Click();
  // Printer `number` of the network list becomes the current one (from the
  // line's window); 0, the printer of the settings, changes nothing.
  void SelectNetworkPrinter(int number);
  // "Printers on this line": opened, or brought forward.
  void ShowLineStatus();
  LineStatusWindow *lineStatusWindow() const { return lineStatus_; }

  // The file the window was asked to open (the editor takes it from here).
  const QString &fileOpened() const { return fileOpened_; }

  // Frames that hold the command buttons, by objectName.
  QGroupBox *frame(const QString &name) const;

  // Every exchange of this session.
  SessionLog &sessionLog() { return sessionLog_; }
  SessionLogView *sessionLogView() const { return sessionLogView_; }
  // "Check for errors after each command", which file sends follow too.
  bool errorCheckChosen() const;

 signals:
  // A command file to open in the editor: folder and file name.
  void openFileRequested(const QString &folder, const QString &name);
  // Handled in a direct connection: the settings dialog runs modally
  // inside it, and the settings are read again when it returns.
  void settingsRequested();
  // The command file editor.
  void manageFileRequested();
  void loopTestRequested();
  // The captions were applied again (the language changed): other open
  // windows follow.
  void captionsApplied();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void buildMenus();
  QWidget *buildCommandLine();
  QWidget *buildReplyArea();
  QWidget *buildButtonPanel();
  QWidget *buildBottomRow();
  void restoreCommandFields();
  void setReplyFont();
  void fillNetworkNames();
  void centreWaitIndicator();
  void addCommandButtons();
  // The list beside the button pages follows their captions and visibility.
  void syncButtonFrameList();
  void flushReplyDisplay(bool final);

  // SendView: what the send routine reads and shows.
  CommandFieldTexts fields() override;
  QString networkEntry() override;
  bool directToFile() override;
  QString fullFileName() override;
  bool requestForm() override;
  void showWait(int textNumber) override;
  void hideWait() override;
  void clearReply() override;
  void appendReply(const QString &piece) override;
  QString replyText() override;
  void setInfoSize(const QString &text) override;
  void exchangeEnded(const LogEntry &entry) override;
  bool checkErrors() override;
  ErrorListReading *errorReading() override { return &errorReading_; }
  void showCountdown();

  QLineEdit *commandToSend_;
  QLineEdit *commandBefore1_;
  QLineEdit *commandMiddle1_;
  QLineEdit *commandMiddle2_;
  QLineEdit *commandAfter1_;
  QPushButton *cmdSend_;
  QCheckBox *sendDirectly_;
  QCheckBox *checkDirectToFile_;
  QLineEdit *fullFileName_;
  QRadioButton *optionRequest_;
  QRadioButton *optionExample_;
  QComboBox *comboNetworkNames_;
  QPlainTextEdit *label1_;
  QLineEdit *infoSize_;
  QPushButton *msgWait_;
  QLineEdit *passwordEngineer_;
  QGroupBox *frameEngineer_;
  QGroupBox *frameCustomized_;
  QToolButton *imageEntreprise_;
  QTimer *timer1_;
  // The reply as received; the display gets it in batches.
  QString replyText_;
  QString pendingDisplay_;
  // Characters of this reply the display let go from its start.
  qint64 displayDropped_ = 0;
  QTimer *displayFlush_;
  QString fileOpened_;
  SessionLog sessionLog_;
  SessionLogView *sessionLogView_;
  CommandHistory history_;
  QCheckBox *checkErrors_;
  ErrorListReading errorReading_;
  // The status line's countdown of the reply wait, restarted by data.
  QLabel *waitStatus_;
  // The entry "Last exchange: ..." names, 0 when the line says something
  // else: re-captioned with the language.
  quint64 lastExchangeShown_ = 0;
  QTimer *countdown_;
  QElapsedTimer sinceData_;
  links::LinkSession linkSession_;
  LineStatusWindow *lineStatus_ = nullptr;
  // The printers the line's window polls, as the settings name them.
  void showLinePrinters();
};

}  // namespace vastrel
