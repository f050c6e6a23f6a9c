// The file window: browse a folder, pick command, font, graphic and
// firmware files, and send, edit, create or delete them.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace vastrel {

class CGen;
class ManageFile;

class FrmFiles : public QDialog {
  Q_OBJECT

 public:
  FrmFiles(ManageFile &editor, CGen &settings, const QString &folder, QWidget *parent = nullptr);

  // Shows `folder` (the user's home folder when it cannot be opened).
  void setFolder(const QString &folder);
  // A typed or pasted path: a folder is shown, a file shown selected in
  // its folder. False (and a word why) when there is no such thing.
  bool goTo(const QString &path);
  void refresh();
  QString folder() const { return folder_; }
  QStringList selectedFiles() const;
  void selectFiles(const QStringList &names);

  void CmdSendAFile_Click();
  void CmdEdit_Click();
  void CmdNewFile_Click();
  void CmdDelete_Click();
  void CmdStop_Click();
  void SendGraphic_Click();
  void File1_Click(const QString &name);

  QString LoadedTime() const;

  // Closing while a file goes out stops the send instead.
  void reject() override;
  // The folder shown last is where the window opens next time.
  void done(int result) override;

 private:
  void fillFiles();
  void RememberFolder();

  ManageFile &editor_;
  CGen &settings_;
  QString folder_;
  QComboBox *drive1_;
  class FolderList *dir1_;
  QLineEdit *path_;
  QLabel *pathProblem_;
  QListWidget *file1_;
  QRadioButton *formInterpreted_;
  QRadioButton *formUnchanged_;
  QPushButton *msgWait_;
  QPushButton *cmdStop_;
  QLabel *loadedTime_;
  QProgressBar *progress_;
  bool sending_ = false;
};

}  // namespace vastrel
