#include "files/forms/save_as.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "shell/code_page.h"

namespace vastrel {

QTreeView *MakeFolderTree(QWidget *parent, QFileSystemModel *&model)
{
    model = new QFileSystemModel(parent);
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model->setRootPath(QDir::rootPath());
    auto *tree = new QTreeView(parent);
    tree->setModel(model);
    for (int c = 1; c < model->columnCount(); ++c)
        tree->hideColumn(c);
    tree->header()->hide();
    tree->setMinimumSize(260, 240);
    return tree;
}

void ShowFolder(QTreeView *tree, QFileSystemModel *model, const QString &folder)
{
    const QModelIndex index = model->index(folder);
    tree->setCurrentIndex(index);
    tree->expand(index);
    tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

SaveAsDialog::SaveAsDialog(const QString &folder, const QString &fileName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName("SaveAs");
    setWindowTitle(Tr(4124));
    // One root on this platform: the drive list has nothing to choose.
    drive1_ = new QComboBox(this);
    drive1_->setObjectName("Drive1");
    drive1_->addItem(QDir::rootPath());
    drive1_->hide();
    dir1_ = MakeFolderTree(this, folders_);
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

    connect(dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                folder_ = folders_->filePath(index);
                path_->setText(folder_);
            });
    setFolder(QDir(folder).exists() ? folder : QDir::homePath());
    fileName_->setFocus();
    resize(460, 440);
}

void SaveAsDialog::setFolder(const QString &folder)
{
    folder_ = QDir::cleanPath(folder);
    path_->setText(folder_);
    ShowFolder(dir1_, folders_, folder_);
}

QString SaveAsDialog::folder() const { return folder_; }
QString SaveAsDialog::fileName() const { return fileName_->text(); }

}  // namespace vastrel
