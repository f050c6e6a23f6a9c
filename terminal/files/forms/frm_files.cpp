/*
 * A modal window that lists the regular files of one folder and acts on them through the editor
 * window (ManageFile). A file picked here is sent through the editor's SendAFileTo_, opened in the
 * editor, or deleted. A new file or a graphic send can also be started from here. While a send
 * runs, sending_ makes the other buttons do nothing and turns a close into a stop. The progress
 * bar follows the editor's progressChanged signal for as long as the send lasts. The folder shown
 * when the window closes is saved into the settings.
 */
#include "files/forms/frm_files.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "files/command_text.h"
#include "files/file_sender.h"
#include "files/forms/manage_file.h"
#include "files/forms/save_as.h"
#include "files/forms/send_graphic.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/dialogs.h"
#include "shell/forms/field_keys.h"
#include "shell/forms/status_label.h"
#include "shell/language_texts.h"

namespace vastrel {

namespace {
// Sets the object name and returns the same widget, so a control can be created, named and stored
// in one expression.
template <typename W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}
// Seconds since midnight, taken at the start and end of a send for the load time text.
int secondOfDay() { return QTime::currentTime().msecsSinceStartOfDay() / 1000; }
}  // namespace

FrmFiles::FrmFiles(ManageFile &editor, CGen &settings, const QString &folder, QWidget *parent)
    : QDialog(parent), editor_(editor), settings_(settings) {
  setObjectName("FrmFiles");
  setWindowTitle(Tr(4126));
  setModal(true);
  // Browsing never sends: Enter in the path field goes to the folder or file.
  KeepEnterInFields(*this);

  // The drive box holds only the root path and is never shown.
  drive1_ = named(new QComboBox(this), "Drive1");
  drive1_->addItem(QDir::rootPath());
  drive1_->hide();
  dir1_ = new FolderList(this);
  dir1_->setObjectName("Dir1");
  path_ = named(new QLineEdit(this), "Dir1Path");
  path_->setClearButtonEnabled(false);
  pathProblem_ = named(new StatusLabel(this), "Dir1PathProblem");
  pathProblem_->setStyleSheet(QStringLiteral("color: #b01010;"));
  pathProblem_->hide();
  auto *refreshButton = named(new QToolButton(this), "CmdRefresh");
  refreshButton->setText(Tr(4156));
  refreshButton->setToolTip(Tr(4156));
  connect(refreshButton, &QToolButton::clicked, this, &FrmFiles::refresh);
  // Enter in the path field runs goTo instead of any default button.
  connect(path_, &QLineEdit::returnPressed, this, [this] { goTo(path_->text()); });
  file1_ = named(new QListWidget(this), "File1");
  // Extended selection lets several files be deleted at once. Send and edit act on one item only.
  file1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  file1_->setMinimumSize(260, 240);

  auto *frameForm = named(new QGroupBox(Tr(4110), this), "FrameForm");
  formInterpreted_ = named(new QRadioButton(Tr(4111), frameForm), "FileForm(0)");
  formUnchanged_ = named(new QRadioButton(Tr(4112), frameForm), "FileForm(1)");
  formInterpreted_->setChecked(true);
  auto *formLayout = new QVBoxLayout(frameForm);
  formLayout->addWidget(formInterpreted_);
  formLayout->addWidget(formUnchanged_);

  auto button = [this](const char *name, int text, void (FrmFiles::*slot)()) {
    auto *b = named(new QPushButton(Tr(text), this), name);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  auto *send = button("CmdSendAFile", 4127, &FrmFiles::CmdSendAFile_Click);
  QFont bold = send->font();
  bold.setBold(true);
  send->setFont(bold);
  auto *edit = button("CmdEdit", 4128, &FrmFiles::CmdEdit_Click);
  auto *newFile = button("CmdNewFile", 4129, &FrmFiles::CmdNewFile_Click);
  auto *remove = button("CmdDelete", 4130, &FrmFiles::CmdDelete_Click);
  auto *graphic = button("CmdSendGraphic", 4160, &FrmFiles::SendGraphic_Click);
  auto *cancel = named(new QPushButton(Tr(4131), this), "CmdCancel");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Stop is enabled only while a send or the programming-mode pause is running.
  cmdStop_ = button("CmdStop", 4116, &FrmFiles::CmdStop_Click);
  cmdStop_->setEnabled(false);
  // The wait indicator is a flat button, so clicking it also stops the send.
  msgWait_ = button("MsgWait", 405, &FrmFiles::CmdStop_Click);
  msgWait_->setFlat(true);
  msgWait_->hide();
  // A failed send's message names a long path: elided, it keeps the window
  // on the screen.
  loadedTime_ = named(new StatusLabel(this), "LoadedTime");
  progress_ = named(new QProgressBar(this), "SendProgress");
  // A range of 0 to 1000 gives the bar per-mille resolution.
  progress_->setRange(0, 1000);
  progress_->hide();

  auto *side = new QVBoxLayout;
  side->addWidget(send);
  side->addWidget(frameForm);
  side->addSpacing(8);
  side->addWidget(edit);
  side->addWidget(newFile);
  side->addWidget(remove);
  side->addSpacing(8);
  side->addWidget(graphic);
  side->addStretch(1);
  side->addWidget(cmdStop_);
  side->addWidget(cancel);

  auto *lists = new QHBoxLayout;
  auto *left = new QVBoxLayout;
  left->addWidget(named(new QLabel(Tr(4132), this), "LabelFolders"));
  left->addWidget(dir1_, 1);
  auto *middle = new QVBoxLayout;
  middle->addWidget(named(new QLabel(Tr(4133), this), "LabelFiles"));
  middle->addWidget(file1_, 1);
  lists->addLayout(left, 1);
  lists->addLayout(middle, 1);
  lists->addLayout(side);

  auto *bottom = new QHBoxLayout;
  bottom->addWidget(msgWait_);
  bottom->addWidget(progress_, 1);
  bottom->addWidget(loadedTime_);

  auto *pathLine = new QHBoxLayout;
  pathLine->addWidget(named(new QLabel(Tr(4121), this), "LabelPath"));
  pathLine->addWidget(path_, 1);
  pathLine->addWidget(refreshButton);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(pathLine);
  layout->addWidget(pathProblem_);
  layout->addLayout(lists, 1);
  layout->addLayout(bottom);

  // A folder picked in the folder list only updates the path and the file list. It does not call
  // setFolder, so the list is not reset under the operator.
  connect(dir1_, &FolderList::folderChanged, this, [this](const QString &folder) {
    folder_ = folder;
    path_->setText(folder_);
    fillFiles();
  });
  connect(file1_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem *item) { File1_Click(item->text()); });
  // Keyboard moves in the list also reach File1_Click, so a firmware name selects the unchanged
  // form however it was reached.
  connect(file1_, &QListWidget::currentTextChanged, this, &FrmFiles::File1_Click);
  connect(file1_, &QListWidget::itemDoubleClicked, this, [this] { CmdEdit_Click(); });

  setFolder(folder);
  resize(760, 480);
}

void FrmFiles::setFolder(const QString &folder) {
  // An empty or missing folder falls back to the home folder. An existing one is normalised by
  // cleanPath.
  folder_ = QDir(folder).exists() && !folder.isEmpty() ? QDir::cleanPath(folder) : QDir::homePath();
  path_->setText(folder_);
  dir1_->setFolder(folder_);
  fillFiles();
}

void FrmFiles::fillFiles() {
  file1_->clear();
  // Regular files only, as the operator sends them: no hidden files, no
  // devices behind links.
  for (const QFileInfo &info : QDir(folder_).entryInfoList(QDir::Files, QDir::Name))
    if (std::filesystem::is_regular_file(QFile::encodeName(info.absoluteFilePath()).toStdString()))
      file1_->addItem(info.fileName());
}

bool FrmFiles::goTo(const QString &typed) {
  QString path = typed.trimmed();
  // Only "~" and "~/..." are expanded. Example: "~" becomes the home folder, because mid(1) of "~"
  // is empty.
  if (path.startsWith(QLatin1String("~/")) || path == QLatin1String("~"))
    path = QDir::homePath() + path.mid(1);
  // Relative text is resolved against the folder shown now. Absolute text is kept as typed.
  const QFileInfo info(QDir(folder_).absoluteFilePath(path));
  if (info.isDir()) {
    pathProblem_->hide();
    setFolder(info.absoluteFilePath());
    return true;
  }
  if (info.isFile()) {
    pathProblem_->hide();
    setFolder(info.absolutePath());
    selectFiles({info.fileName()});
    return true;
  }
  pathProblem_->setText(Tr(4155) + QLatin1Char(' ') + path);
  pathProblem_->show();
  return false;
}

void FrmFiles::refresh() {
  // The selection is kept by name across the reload. Names that no longer exist are simply
  // dropped.
  const QStringList selected = selectedFiles();
  setFolder(folder_);
  selectFiles(selected);
}

void FrmFiles::done(int result) {
  // The folder is saved on both accept and reject, since both end up in done.
  RememberFolder();
  QDialog::done(result);
}

QStringList FrmFiles::selectedFiles() const {
  QStringList names;
  for (auto *item : file1_->selectedItems()) names << item->text();
  return names;
}

void FrmFiles::selectFiles(const QStringList &names) {
  file1_->clearSelection();
  for (int i = 0; i < file1_->count(); ++i) {
    QListWidgetItem *item = file1_->item(i);
    if (names.contains(item->text())) {
      item->setSelected(true);
      file1_->setCurrentItem(item, QItemSelectionModel::Select);
      // Each file reselected by name goes through File1_Click, so reselecting a firmware file also
      // switches the form.
      File1_Click(item->text());
    }
  }
}

void FrmFiles::File1_Click(const QString &name) {
  // This only ever switches to unchanged. A non-firmware file never switches the form back to
  // interpreted.
  if (files::IsFirmwareName(name)) formUnchanged_->setChecked(true);
}

QString FrmFiles::LoadedTime() const { return loadedTime_->text(); }

void FrmFiles::RememberFolder() {
  // The drive setting always gets the root path. The settings are written at once, not when the
  // program ends.
  settings_.DefaultDirectory = folder_.toLocal8Bit().toStdString();
  settings_.DefaultDrive = QDir::rootPath().toLocal8Bit().toStdString();
  settings_.SaveInitValues();
}

void FrmFiles::CmdSendAFile_Click() {
  // A second click during a send is ignored.
  if (sending_) return;
  QListWidgetItem *item = file1_->currentItem();
  // The current item is used when it is selected. Otherwise the first selected item is used, and
  // with no selection nothing happens.
  if (!item || !item->isSelected()) {
    const auto selected = file1_->selectedItems();
    item = selected.isEmpty() ? nullptr : selected.first();
  }
  if (!item) return;
  const QString file = item->text();
  sending_ = true;
  dir1_->setEnabled(false);
  msgWait_->setText(Tr(405));
  msgWait_->show();
  QString form = QString::fromLatin1(files::kFormInterpreted);
  bool programmingMode = false;
  if (!formInterpreted_->isChecked()) {
    const int answer = AskYesNoCancel(GetLanguageText(1807), GetLanguageText(902));
    // Answer 1 cancels the send and answer 2 switches the printer to programming mode first. Any
    // other answer sends unchanged without the switch.
    if (answer == 1) {
      msgWait_->hide();
      sending_ = false;
      dir1_->setEnabled(true);
      return;
    }
    if (answer == 2) {
      files::SendEnvironment env = editor_.sendEnvironment();
      // Stop is enabled during the programming-mode pause, so the operator can cut it short. A
      // short pause means the firmware is not sent.
      cmdStop_->setEnabled(true);
      const bool switched = files::SwitchToProgrammingMode(env);
      cmdStop_->setEnabled(false);
      if (!switched) {
        msgWait_->hide();
        sending_ = false;
        dir1_->setEnabled(true);
        return;
      }
      programmingMode = true;
    }
    form = QString::fromLatin1(files::kFormUnchanged);
  }
  const int start = secondOfDay();
  // The editor's progress is shown here too while this window is in front.
  ResetSendProgress(*progress_);
  progress_->show();
  const QMetaObject::Connection follow =
      connect(&editor_, &ManageFile::progressChanged, this, [this](qint64 sent, qint64 total) {
        // Example: 250 of 1000 bytes gives 250 per mille. A zero total shows the bar full.
        progress_->setValue(total > 0 ? int(sent * 1000 / total) : 1000);
      });
  cmdStop_->setEnabled(true);
  // The named file is sent through the editor. The editor's text box takes the file's bytes, so
  // the file stays shown there afterwards.
  const files::SendOutcome outcome =
      editor_.SendAFileTo_(folder_, file, form, editor_.RichTextBox1(), programmingMode);
  cmdStop_->setEnabled(false);
  // The connection is dropped after the send, so later editor sends no longer move this window's
  // bar.
  disconnect(follow);
  ShowSendEnd(*progress_, outcome);
  // The editor now holds the file just sent, exactly as it is on disk.
  editor_.setFileModified(false);
  msgWait_->hide();
  // "Sent in" only for a file delivered whole, with what the printer said
  // of it; otherwise how far it got.
  loadedTime_->setText(outcome == files::SendOutcome::Sent
                           ? editor_.lastSendReport() + QStringLiteral(". ") +
                                 files::LoadedTimeText(Tr(1811), start, secondOfDay())
                           : editor_.lastSendReport());
  // The beep sounds for every outcome, including a stop or a failure.
  QApplication::beep();
  sending_ = false;
  dir1_->setEnabled(true);
}

void FrmFiles::CmdEdit_Click() {
  const auto selected = file1_->selectedItems();
  if (selected.isEmpty() || sending_) return;
  // The current item wins when it is selected, as in a send.
  QListWidgetItem *item =
      file1_->currentItem() && file1_->currentItem()->isSelected() ? file1_->currentItem() : selected.first();
  editor_.OpenFile(folder_, item->text());
  editor_.setFileModified(false);
  // accept goes through done, so the folder is saved before the editor shows the file.
  accept();
}

void FrmFiles::SendGraphic_Click() {
  if (sending_) return;
  SendGraphicDialog dialog(editor_.sendEnvironment(), folder_, this);
  // A bitmap picked in the list is the one to send.
  for (const QString &name : selectedFiles())
    if (name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) {
      dialog.setBitmap(files::JoinFolder(folder_, name));
      break;
    }
  dialog.exec();
}

void FrmFiles::CmdNewFile_Click() {
  if (sending_) return;
  editor_.NewFile();
  accept();
}

void FrmFiles::CmdDelete_Click() {
  const QStringList names = selectedFiles();
  if (names.isEmpty() || sending_) return;
  if (!AskYesNo(GetLanguageText(412), GetLanguageText(900))) return;
  // Removal failures are not reported. The list is reloaded from disk, so files that could not be
  // removed still appear.
  for (const QString &name : names) QFile::remove(files::JoinFolder(folder_, name));
  fillFiles();
}

void FrmFiles::reject() {
  // A close during a send becomes a stop, and the window stays open until the send returns.
  if (sending_) {
    CmdStop_Click();
    return;
  }
  QDialog::reject();
}

void FrmFiles::CmdStop_Click() {
  msgWait_->hide();
  // The stop goes through the editor, which sets the shared stop flag that the send checks.
  editor_.StopSending();
}

}  // namespace vastrel
