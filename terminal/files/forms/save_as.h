// The editor's "save as" dialog: a folder and a file name.
#pragma once

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QTreeView;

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
    QTreeView *dir1_;
    QFileSystemModel *folders_;
    QLabel *path_;
    QLineEdit *fileName_;
    QString folder_;
};

// A folder tree that shows where `folder` is; shared by the file dialogs.
QTreeView *MakeFolderTree(QWidget *parent, QFileSystemModel *&model);
void ShowFolder(QTreeView *tree, QFileSystemModel *model, const QString &folder);

}  // namespace vastrel
