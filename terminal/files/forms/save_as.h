// The editor's "save as" dialog: a folder and a file name.
#pragma once

#include <QDialog>

#include <QListWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vastrel {

class SaveAsDialog : public QDialog {
  Q_OBJECT

 public:
  SaveAsDialog(const QString &folder, const QString &fileName, QWidget *parent = nullptr);
  QString folder() const;
  QString fileName() const;
  void setFolder(const QString &folder);

 private:
  QComboBox *drive1_;
  class FolderList *dir1_;
  QLabel *path_;
  QLineEdit *fileName_;
  QString folder_;
};

// A folder list as the file dialogs show it: the folders from the root
// down to the current one, then the current one's subfolders. A click opens
// the folder clicked.
class FolderList : public QListWidget {
  Q_OBJECT

 public:
  explicit FolderList(QWidget *parent = nullptr);
  void setFolder(const QString &folder);
  const QString &folder() const { return folder_; }

 signals:
  void folderChanged(const QString &folder);

 private:
  QString folder_;
};

}  // namespace vastrel
