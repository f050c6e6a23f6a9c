// The command file editor: open, edit, save and send printer command files,
// with the helpers for control characters.
#pragma once

#include <QMainWindow>

#include <memory>

#include "files/command_text.h"
#include "files/editor_host.h"
#include "files/file_library.h"
#include "files/file_link.h"
#include "files/file_sender.h"

class QCheckBox;
class QElapsedTimer;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;

namespace vastrel {

class CGen;
class PreviewPane;

class ManageFile : public QMainWindow {
  Q_OBJECT

 public:
  // `settings` is the main window's settings object and `session` the
  // program's link; `host` (may be null: then the settings' codes frame the
  // lines) gives the command fields and the main window's sends. It must
  // outlive the editor.
  ManageFile(CGen &settings, links::LinkSession &session, files::EditorHost *host, QWidget *parent = nullptr);
  ~ManageFile() override;
  // How the last send ended and how far it got.
  const QString &lastSendReport() const { return lastSendReport_; }

  void OpenFile(const QString &folder, const QString &file);
  bool SaveTheFile(const QString &path);
  // `firmware`: the printer was switched to programming mode for it.
  files::SendOutcome SendAFileTo_(const QString &folder, const QString &file, const QString &form,
                                  QPlainTextEdit *box, bool firmware = false);

  // The actions of the buttons and menus.
  void NewFile();
  void SaveFile();
  void SaveAs();
  void FileManagement();
  void SendTheFile();
  void SendSelection();
  void AutoPrint();
  void ClearErrors();
  void PrintFile();
  void StopSending();
  void SavePreviewAs();
  void SendGraphic();
  void togglePreview();

  bool fileModified() const;
  void setFileModified(bool on);
  QString CurrentPathOnly() const;
  QString CurrentFileWithoutPath() const;
  void setCurrentFile(const QString &folder, const QString &file);
  QPlainTextEdit *RichTextBox1() const { return richTextBox1_; }

  // The bytes a text box stands for, and the other way.
  QByteArray boxBytes(QPlainTextEdit *box) const;
  // True, with the character selected in the editor and named in the
  // raised error, when `text` (the editor's from `offset`) holds one
  // Windows-1252 lacks: such a text is neither saved nor sent.
  bool refuseUnwritable(const QString &text, int offset, const QString &object);
  void setBoxBytes(QPlainTextEdit *box, const QByteArray &bytes);

  // The wait indicator with a language text; hidden with 0.
  void showWait(int textNumber);
  // Bytes or characters sent of the total, shown a few times a second.
  void showProgress(qint64 sent, qint64 total);

  // The send context built from the main window's fields.
  files::SendEnvironment sendEnvironment();
  // The framing the sender and the preview share: the main window's fields,
  // else the settings'.
  files::FrameCodes frameCodes();
  void ApplyCaptions();

 signals:
  // Bytes or characters of a send gone out, of the total.
  void progressChanged(qint64 sent, qint64 total);

 public:
  PreviewPane *preview() const { return preview_; }
  // Puts the cursor at the start of an editor line (from 0) and shows it.
  void GoToLine(int line);

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void buildMenus();
  void SpecialChar_Change();
  void updateDecimalValue();
  void textChanged();
  void refreshSaveButton();
  void chooseFormFor(const QByteArray &bytes);
  void schedulePreview();
  CGen &settings_;
  files::EditorHost *host_;
  std::unique_ptr<files::SessionFileLink> link_;
  QString lastSendReport_;
  std::unique_ptr<files::ZivaFileLibrary> library_;
  files::LineEnd lineEnd_ = files::LineEnd::CrLf;
  bool loading_ = false;
  bool sending_ = false;
  qint64 lastProgressMs_ = -1;
  std::unique_ptr<QElapsedTimer> progressClock_;

  QPlainTextEdit *richTextBox1_;
  QPlainTextEdit *richTextBox2_;
  QLabel *currentPathOnly_;
  QLabel *currentFileWithoutPath_;
  QCheckBox *fileModified_;
  QRadioButton *formInterpreted_;
  QRadioButton *formUnchanged_;
  QLineEdit *specialChar_;
  QLineEdit *specialChar1_;
  QLineEdit *decimalValue_;
  QPushButton *msgWait_;
  QPushButton *cmdStop_;
  QPushButton *buttonSaveFile_;
  QProgressBar *progress_;
  QLabel *progressText_;
  QMenu *menuRightClick_;
  QSplitter *splitter_;
  PreviewPane *preview_;
};

// Gives the main window its editor: the menu entry, the button and a file
// named on the command line open it.
class Form1;
void ConnectCommandFiles(Form1 &form1);

// A send's progress bar once the send is over: complete, or stopped or
// failed at the share the link delivered; ResetSendProgress before the next.
void ShowSendEnd(QProgressBar &bar, files::SendOutcome outcome);
void ResetSendProgress(QProgressBar &bar);

}  // namespace vastrel
