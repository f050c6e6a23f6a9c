/*
 * Builds the save-as dialog and its folder list. FolderList shows the path from the root down to
 * the current folder, then that folder's visible subfolders, and keeps each row's full path in the
 * item's user data. A click rebuilds the list and emits folderChanged, which the dialog uses to
 * update its folder and path label. SaveAsDialog::setFolder pushes one folder into all three at
 * once. Callers read folder() and fileName() once the dialog is accepted.
 */
#include "files/forms/save_as.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <system_error>

#include "files/command_text.h"
#include "shell/code_page.h"
#include "shell/forms/field_keys.h"

namespace vastrel {

FolderList::FolderList(QWidget *parent) : QListWidget(parent) {
  setMinimumSize(240, 240);
  // Clicking a row other than the current folder rebuilds the list around that row's path and
  // reports it. The path is copied out first because setFolder's clear() deletes the clicked item.
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
    const QString path = item->data(Qt::UserRole).toString();
    if (path != folder_) {
      setFolder(path);
      emit folderChanged(folder_);
    }
  });
}

void FolderList::setFolder(const QString &folderIn) {
  folder_ = QDir::cleanPath(folderIn);
  clear();
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  QStringList parts = folder_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString path = QDir::rootPath();
  // Each row shows its name indented three spaces per level and carries its full path in
  // Qt::UserRole, which the click handler reads.
  auto add = [this](const QIcon &icon, const QString &text, const QString &path, int depth) {
    auto *item = new QListWidgetItem(icon, QString(depth * 3, QLatin1Char(' ')) + text, this);
    item->setData(Qt::UserRole, path);
    return item;
  };
  // Ancestors get open icons, and the last one added, the folder itself, becomes current. For
  // "/home/op" the rows are "/", "   home" (path "/home") and "      op" (path "/home/op"), and
  // the subfolders then sit at depth 3.
  QListWidgetItem *current = add(open, QDir::rootPath(), path, 0);
  int depth = 1;
  for (const QString &part : parts) {
    path = QDir(path).filePath(part);
    current = add(open, part, path, depth++);
  }
  // Folders that can be opened, as the file list shows files: no hidden
  // ones, no links to devices.
  for (const QFileInfo &sub : QDir(folder_).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    // The error_code overload of is_directory does not throw. An entry that cannot be checked, or
    // that does not resolve to a directory, reports false and is left out.
    std::error_code error;
    if (sub.isHidden() ||
        !std::filesystem::is_directory(QFile::encodeName(sub.absoluteFilePath()).toStdString(), error))
      continue;
    add(closed, sub.fileName(), sub.absoluteFilePath(), depth);
  }
  setCurrentItem(current);
  scrollToItem(current, QAbstractItemView::PositionAtCenter);
}

SaveAsDialog::SaveAsDialog(const QString &folder, const QString &fileName, QWidget *parent)
    : QDialog(parent) {
  setObjectName("SaveAs");
  setWindowTitle(Tr(4124));
  // Saving replaces a file of that name: Enter in the name field does not.
  KeepEnterInFields(*this);
  // One root on this platform: the drive list has nothing to choose.
  drive1_ = new QComboBox(this);
  drive1_->setObjectName("Drive1");
  drive1_->addItem(QDir::rootPath());
  drive1_->hide();
  dir1_ = new FolderList(this);
  dir1_->setObjectName("Dir1");
  path_ = new QLabel(this);
  path_->setObjectName("Dir1Path");
  path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  fileName_ = new QLineEdit(fileName, this);
  fileName_->setObjectName("FileName");

  auto *buttons = new QDialogButtonBox(this);
  auto *ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setObjectName("OK");
  auto *cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setObjectName("CANCEL");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto *form = new QFormLayout;
  form->addRow(Tr(4121), path_);
  form->addRow(Tr(4125), fileName_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(dir1_, 1);
  layout->addLayout(form);
  layout->addWidget(buttons);

  // The list has already rebuilt itself on a click, so only folder_ and the label change here;
  // calling setFolder would rebuild it twice.
  connect(dir1_, &FolderList::folderChanged, this, [this](const QString &folder) {
    folder_ = folder;
    path_->setText(folder_);
  });
  // Enter in the name: a folder is opened, a new name saved; a file that is
  // there is replaced only by OK.
  connect(fileName_, &QLineEdit::returnPressed, this, [this] {
    const QString typed = fileName_->text().trimmed();
    if (typed.isEmpty()) return;
    const QFileInfo target(files::JoinFolder(folder_, typed));
    if (target.isDir()) {
      setFolder(target.absoluteFilePath());
      fileName_->clear();
    } else if (!target.exists() && !target.isSymLink()) {
      accept();
    }
  });
  // A starting folder that does not exist falls back to the home folder.
  setFolder(QDir(folder).exists() ? folder : QDir::homePath());
  fileName_->setFocus();
  resize(460, 440);
}

void SaveAsDialog::setFolder(const QString &folder) {
  folder_ = QDir::cleanPath(folder);
  path_->setText(folder_);
  dir1_->setFolder(folder_);
}

QString SaveAsDialog::folder() const { return folder_; }
QString SaveAsDialog::fileName() const { return fileName_->text(); }

}  // namespace vastrel
