/*
 * The command-file editor window: a text box with a live preview, a line showing the current
 * folder and file, a side panel of actions, and a send line with wait text, progress and stop.
 * Text moves between the box and disk through EditorToBytes and BytesToEditor, keeping the
 * line-end style of the file that was loaded. Every send goes through SendAFileTo_. It builds a
 * SendEnvironment from an optional EditorHost, or from the settings when there is none, calls
 * files::SendAFileTo and keeps the report text. loading_ stops text set by code from marking the
 * file as modified. ConnectCommandFiles creates one editor per main window on first use and routes
 * the main window's requests to it.
 */
#include "files/forms/manage_file.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QVBoxLayout>

#include <user_store.h>

#include "files/forms/frm_files.h"
#include "files/forms/preview_pane.h"
#include "files/forms/save_as.h"
#include "files/forms/send_graphic.h"
#include "link/event_wait.h"
#include "link/link_globals.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/forms/apply_captions.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"
#include "shell/forms/form1.h"
#include "shell/forms/status_label.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"

namespace vastrel {

namespace {

// Sets the object name and returns the widget. Captions and findChild look controls up by these
// names.
template <typename W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Settings strings are decoded with the local 8-bit encoding.
QString local(const std::string &s) { return QString::fromLocal8Bit(s.c_str()); }

// Captions of the editor's controls by language text number.
constexpr CaptionText kCaptions[] = {
    {"ButtonNewFile", 4101},
    {"MenuNew", 4101},
    {"ButtonSaveFile", 4102},
    {"MenuSave", 4102},
    {"ButtonSaveAs", 4103},
    {"MenuSaveAs", 4103},
    {"ButtonSendTheFile", 4104},
    {"MenuSend", 4104},
    {"ButtonPrintFile", 4105},
    {"Printee", 4105},
    {"ButtonAutoPrint", 1407},
    {"AutoPrinte", 1407},
    {"ButtonClearErrors", 4107},
    {"ClearErrors", 4107},
    {"CmdFileManagement", 4108},
    {"Management", 4108},
    {"Exit", 1507},
    {"FrameForm", 4110},
    {"FileForm(0)", 4111},
    {"FileForm(1)", 4112},
    {"LabelSpecialChar", 4113},
    {"LabelSpecialChar1", 4114},
    {"LabelDecimalValue", 4115},
    {"CmdStop", 4116},
    {"MenuCopy", 4117},
    {"MenuPaste", 4118},
    {"MenuSendSelection", 4119},
    {"MenuFile", 4120},
    {"LabelFolder", 4121},
    {"LabelFile", 4122},
    {"FileModified", 4123},
    {"MenuPreview", 4149},
    {"MenuSavePreviewAs", 4145},
    {"MenuSendGraphic", 4160},
};

// Where the editor keeps the split between text and preview.
constexpr const char *kStoreSection = "Editor";
// The splitter state is stored as Base64 text of saveState. The shown flag is stored as "1" or
// "0".
constexpr const char *kStoreSplit = "PreviewSplit";
constexpr const char *kStoreShown = "PreviewShown";

}  // namespace

// The editor owns its own file link over the shared session, its library wrapper and its progress
// clock.
ManageFile::ManageFile(CGen &settings, links::LinkSession &session, files::EditorHost *host, QWidget *parent)
    : QMainWindow(parent),
      settings_(settings),
      host_(host),
      link_(std::make_unique<files::SessionFileLink>(session, settings)),
      library_(std::make_unique<files::ZivaFileLibrary>(ZivaLibrary::instance())),
      progressClock_(std::make_unique<QElapsedTimer>()) {
  setObjectName("ManageFile");
  // Closing only hides the editor, so the one instance kept by ConnectCommandFiles is reused next
  // time.
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto *central = new QWidget(this);
  setCentralWidget(central);

  // File line: folder, name, modified.
  currentPathOnly_ = named(new QLabel(central), "CurrentPathOnly");
  currentPathOnly_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  currentFileWithoutPath_ = named(new QLabel(central), "CurrentFileWithoutPath");
  QFont bold = currentFileWithoutPath_->font();
  bold.setBold(true);
  currentFileWithoutPath_->setFont(bold);
  fileModified_ = named(new QCheckBox(central), "FileModified");
  // The modified box cannot be clicked or focused, so only code changes it.
  fileModified_->setAttribute(Qt::WA_TransparentForMouseEvents);
  fileModified_->setFocusPolicy(Qt::NoFocus);
  auto *fileLine = new QHBoxLayout;
  fileLine->addWidget(named(new QLabel(central), "LabelFile"));
  fileLine->addWidget(currentFileWithoutPath_);
  fileLine->addSpacing(16);
  fileLine->addWidget(named(new QLabel(central), "LabelFolder"));
  fileLine->addWidget(currentPathOnly_, 1);
  fileLine->addWidget(fileModified_);

  richTextBox1_ = named(new QPlainTextEdit(central), "RichTextBox1");
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(10);
  richTextBox1_->setFont(fixed);
  // No wrapping keeps one visual line per block, which GoToLine and the line numbers in messages
  // rely on.
  richTextBox1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  richTextBox1_->setContextMenuPolicy(Qt::CustomContextMenu);
  richTextBox1_->setMinimumSize(480, 300);
  richTextBox2_ = named(new QPlainTextEdit(central), "RichTextBox2");
  // The second box is never shown. It holds a selection while that selection is sent.
  richTextBox2_->hide();

  // Side panel: actions, send form, control characters.
  auto *side = new QVBoxLayout;
  auto addButton = [&](const char *name, void (ManageFile::*slot)()) {
    auto *b = named(new QPushButton(central), name);
    connect(b, &QPushButton::clicked, this, slot);
    side->addWidget(b);
    return b;
  };
  addButton("ButtonNewFile", &ManageFile::NewFile);
  buttonSaveFile_ = addButton("ButtonSaveFile", &ManageFile::SaveFile);
  addButton("ButtonSaveAs", &ManageFile::SaveAs);
  addButton("CmdFileManagement", &ManageFile::FileManagement);
  side->addSpacing(8);
  auto *send = addButton("ButtonSendTheFile", &ManageFile::SendTheFile);
  QFont sendFont = send->font();
  sendFont.setBold(true);
  send->setFont(sendFont);

  auto *frameForm = named(new QGroupBox(central), "FrameForm");
  formInterpreted_ = named(new QRadioButton(frameForm), "FileForm(0)");
  formUnchanged_ = named(new QRadioButton(frameForm), "FileForm(1)");
  formInterpreted_->setChecked(true);
  auto *formLayout = new QVBoxLayout(frameForm);
  formLayout->addWidget(formInterpreted_);
  formLayout->addWidget(formUnchanged_);
  side->addWidget(frameForm);

  addButton("ButtonAutoPrint", &ManageFile::AutoPrint);
  addButton("ButtonClearErrors", &ManageFile::ClearErrors);
  addButton("ButtonPrintFile", &ManageFile::PrintFile);
  side->addSpacing(8);

  auto *chars = new QFormLayout;
  chars->setLabelAlignment(Qt::AlignLeft);
  // The code field starts at 27 and takes at most three characters.
  specialChar_ = named(new QLineEdit(QStringLiteral("27"), central), "SpecialChar");
  specialChar_->setMaxLength(3);
  specialChar1_ = named(new QLineEdit(central), "SpecialChar1");
  decimalValue_ = named(new QLineEdit(central), "DecimalValue");
  decimalValue_->setReadOnly(true);
  for (auto *e : {specialChar_, specialChar1_}) e->setMaximumWidth(70);
  decimalValue_->setMinimumWidth(90);
  decimalValue_->setMaximumWidth(110);
  chars->addRow(named(new QLabel(central), "LabelSpecialChar"), specialChar_);
  chars->addRow(named(new QLabel(central), "LabelSpecialChar1"), specialChar1_);
  chars->addRow(named(new QLabel(central), "LabelDecimalValue"), decimalValue_);
  side->addLayout(chars);
  side->addStretch(1);
  auto *exitButton = named(new QPushButton(central), "Exit");
  connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
  side->addWidget(exitButton);

  preview_ = new PreviewPane(ZivaLibrary::instance(), central);
  splitter_ = named(new QSplitter(Qt::Horizontal, central), "PreviewSplitter");
  splitter_->addWidget(richTextBox1_);
  splitter_->addWidget(preview_);
  // The panes cannot be collapsed to nothing. Extra width goes 3 to 2 between text and preview.
  splitter_->setChildrenCollapsible(false);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);
  auto *editArea = new QHBoxLayout;
  editArea->addWidget(splitter_, 1);
  editArea->addLayout(side);

  // Send line: wait indicator, progress, stop.
  msgWait_ = named(new QPushButton(central), "MsgWait");
  msgWait_->setFlat(true);
  msgWait_->hide();
  progress_ = named(new QProgressBar(central), "SendProgress");
  progress_->setRange(0, 1000);
  progress_->hide();
  // How a send ended names its file: elided, it keeps the window on the screen.
  progressText_ = named(new StatusLabel(central), "SendProgressText");
  cmdStop_ = named(new QPushButton(central), "CmdStop");
  cmdStop_->setEnabled(false);
  auto *sendLine = new QHBoxLayout;
  sendLine->addWidget(msgWait_);
  sendLine->addWidget(progress_, 1);
  sendLine->addWidget(progressText_);
  sendLine->addStretch(0);
  sendLine->addWidget(cmdStop_);

  auto *layout = new QVBoxLayout(central);
  layout->addLayout(fileLine);
  layout->addLayout(editArea, 1);
  layout->addLayout(sendLine);
  layout->addWidget(richTextBox2_);

  // The menus are built before captions are applied, so their named actions exist when the caption
  // table is applied.
  buildMenus();

  connect(richTextBox1_, &QPlainTextEdit::textChanged, this, &ManageFile::textChanged);
  connect(preview_, &PreviewPane::fieldClicked, this, &ManageFile::GoToLine);
  // The interpreted form is part of the preview input, so switching forms redraws it.
  connect(formInterpreted_, &QRadioButton::toggled, this, &ManageFile::schedulePreview);
  connect(richTextBox1_, &QPlainTextEdit::cursorPositionChanged, this, &ManageFile::updateDecimalValue);
  connect(richTextBox1_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &at) { menuRightClick_->popup(richTextBox1_->mapToGlobal(at)); });
  connect(specialChar_, &QLineEdit::textChanged, this, &ManageFile::SpecialChar_Change);
  connect(cmdStop_, &QPushButton::clicked, this, &ManageFile::StopSending);
  connect(msgWait_, &QPushButton::clicked, this, &ManageFile::StopSending);

  ApplyCaptions();
  // The editor starts with no folder and the new-file name, which leaves Save disabled.
  setCurrentFile({}, QString::fromLatin1(files::kNewFileName));
  SpecialChar_Change();
  refreshSaveButton();
  resize(1180, 660);
  const QString app = platform::applicationTitle();
  const QByteArray split =
      QByteArray::fromBase64(platform::GetSetting(app, kStoreSection, kStoreSplit).toLatin1());
  // An empty stored state, or one that cannot be restored, falls back to widths of 640 and 420.
  if (split.isEmpty() || !splitter_->restoreState(split)) splitter_->setSizes({640, 420});
  // Only an explicit "0" hides the preview. togglePreview also stores the choice and unchecks the
  // menu item.
  if (platform::GetSetting(app, kStoreSection, kStoreShown, QStringLiteral("1")) == QLatin1String("0"))
    togglePreview();
  // The split is saved on every drag, not only when the window closes.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    platform::SaveSetting(platform::applicationTitle(), kStoreSection, kStoreSplit,
                          QString::fromLatin1(splitter_->saveState().toBase64()));
  });
}

ManageFile::~ManageFile() = default;

void ManageFile::buildMenus() {
  auto *file = named(menuBar()->addMenu(QString()), "MenuFile");
  auto add = [&](QMenu *menu, const char *name, void (ManageFile::*slot)()) {
    auto *a = named(menu->addAction(QString()), name);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  add(file, "Management", &ManageFile::FileManagement);
  add(file, "MenuNew", &ManageFile::NewFile)->setShortcut(QKeySequence::New);
  add(file, "MenuSave", &ManageFile::SaveFile)->setShortcut(QKeySequence::Save);
  add(file, "MenuSaveAs", &ManageFile::SaveAs);
  file->addSeparator();
  add(file, "MenuSend", &ManageFile::SendTheFile)->setShortcut(QKeySequence(Qt::Key_F5));
  add(file, "AutoPrinte", &ManageFile::AutoPrint);
  add(file, "Printee", &ManageFile::PrintFile)->setShortcut(QKeySequence::Print);
  add(file, "ClearErrors", &ManageFile::ClearErrors);
  add(file, "MenuSendGraphic", &ManageFile::SendGraphic);
  file->addSeparator();
  auto *showPreview = add(file, "MenuPreview", &ManageFile::togglePreview);
  showPreview->setCheckable(true);
  // The item starts checked because the preview starts visible. togglePreview keeps the two in
  // step.
  showPreview->setChecked(true);
  add(file, "MenuSavePreviewAs", &ManageFile::SavePreviewAs);

  menuRightClick_ = named(new QMenu(this), "MenuRightClick");
  connect(named(menuRightClick_->addAction(QString()), "MenuCopy"), &QAction::triggered, this,
          [this] { richTextBox1_->copy(); });
  connect(named(menuRightClick_->addAction(QString()), "MenuPaste"), &QAction::triggered, this,
          [this] { richTextBox1_->paste(); });
  menuRightClick_->addSeparator();
  add(menuRightClick_, "MenuSendSelection", &ManageFile::SendSelection);
}

void ManageFile::ApplyCaptions() {
  setWindowTitle(Tr(4100));
  ApplyCaptionTable(this, kCaptions);
  preview_->ApplyCaptions();
}

void ManageFile::togglePreview() {
  // Shown or hidden, the next editor opens the same way.
  const bool show = preview_->isHidden();
  preview_->setVisible(show);
  schedulePreview();
  if (auto *menu = findChild<QAction *>("MenuPreview")) menu->setChecked(show);
  platform::SaveSetting(platform::applicationTitle(), kStoreSection, kStoreShown,
                        QLatin1String(show ? "1" : "0"));
}

void ManageFile::schedulePreview() {
  // A hidden preview is never rebuilt. Showing it again schedules it at that moment.
  if (preview_->isHidden()) return;
  preview_->schedule({boxBytes(richTextBox1_), formInterpreted_->isChecked(), frameCodes(), CurrentPathOnly(),
                      local(settings_.DeviceName)});
}

void ManageFile::SavePreviewAs() { preview_->SavePreviewAs(); }

void ManageFile::SendGraphic() {
  // The graphic dialog opens in the editor's folder, or the saved default folder when the editor
  // has none.
  const QString folder = CurrentPathOnly().isEmpty() ? local(settings_.DefaultDirectory) : CurrentPathOnly();
  SendGraphicDialog dialog(sendEnvironment(), folder, this);
  dialog.exec();
}

void ManageFile::GoToLine(int line) {
  // Lines are numbered from 0. A number past the last line does nothing.
  const QTextBlock block = richTextBox1_->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  richTextBox1_->setTextCursor(cursor);
  richTextBox1_->centerCursor();
  richTextBox1_->setFocus();
}

QByteArray ManageFile::boxBytes(QPlainTextEdit *box) const {
  return files::EditorToBytes(box->document()->toRawText(), lineEnd_);
}

bool ManageFile::refuseUnwritable(const QString &text, int offset, const QString &object) {
  // A negative index means every character can be written. Otherwise that one character is
  // selected. Example: offset 100 with index 5 selects position 105, and the message gives the
  // 1-based line.
  const qsizetype at = files::FirstUnwritableCharacter(text);
  if (at < 0) return false;
  const int position = offset + int(at);
  QTextCursor cursor(richTextBox1_->document());
  cursor.setPosition(position);
  cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
  richTextBox1_->setTextCursor(cursor);
  const int line = richTextBox1_->document()->findBlock(position).blockNumber() + 1;
  QString where = QStringLiteral(", line %1").arg(line);
  if (!object.isEmpty()) where += QStringLiteral(": ") + object;
  RaiseError(ToCodePage(MissingCharacterText(text[at]) + where));
  return true;
}

void ManageFile::setBoxBytes(QPlainTextEdit *box, const QByteArray &bytes) {
  const files::EditorText t = files::BytesToEditor(bytes);
  if (box == richTextBox1_) lineEnd_ = t.lineEnd;
  // The previous loading state is restored rather than cleared, so a load nested in another keeps
  // the outer one's suppression.
  const bool was = loading_;
  loading_ = true;
  box->setPlainText(t.text);
  loading_ = was;
}

bool ManageFile::fileModified() const { return fileModified_->isChecked(); }
void ManageFile::setFileModified(bool on) { fileModified_->setChecked(on); }
QString ManageFile::CurrentPathOnly() const { return currentPathOnly_->text(); }
QString ManageFile::CurrentFileWithoutPath() const { return currentFileWithoutPath_->text(); }

void ManageFile::setCurrentFile(const QString &folder, const QString &file) {
  currentPathOnly_->setText(folder);
  currentFileWithoutPath_->setText(file);
}

void ManageFile::textChanged() {
  schedulePreview();
  if (loading_) return;
  // The flag is set only when a folder or a name is shown and the change did not come from a load.
  // A new file shows its new-file name, so editing it does mark it modified.
  if (!CurrentPathOnly().isEmpty() || !CurrentFileWithoutPath().isEmpty()) setFileModified(true);
}

void ManageFile::refreshSaveButton() {
  // Save needs both a folder and a name. A new file has no folder, so it can only be saved through
  // Save As.
  buttonSaveFile_->setEnabled(!CurrentPathOnly().isEmpty() && !CurrentFileWithoutPath().isEmpty());
  if (auto *save = findChild<QAction *>("MenuSave")) save->setEnabled(buttonSaveFile_->isEnabled());
}

void ManageFile::chooseFormFor(const QByteArray &bytes) {
  // Bytes holding an escape character are sent unchanged. All other bytes, including an empty
  // file, are interpreted.
  if (files::HoldsEscape(bytes))
    formUnchanged_->setChecked(true);
  else
    formInterpreted_->setChecked(true);
}

void ManageFile::OpenFile(const QString &folder, const QString &file) {
  // The name is set before the read, so the file line shows what was asked for even when the read
  // fails.
  setCurrentFile(folder, file);
  QByteArray bytes;
  QString error;
  if (!files::ReadBytes(files::JoinFolder(folder, file), bytes, &error)) {
    RaiseError(ToCodePage(error + QStringLiteral(": ") + files::JoinFolder(folder, file)));
    ReportError(400);
  }
  setBoxBytes(richTextBox1_, bytes);
  chooseFormFor(bytes);
  setFileModified(false);
  refreshSaveButton();
}

bool ManageFile::SaveTheFile(const QString &path) {
  // A character that cannot be written stops the save before anything touches the disk, with the
  // cursor on that character.
  if (refuseUnwritable(richTextBox1_->document()->toRawText(), 0, path)) {
    ReportError(401);
    return false;
  }
  QString error;
  if (files::WriteBytes(path, boxBytes(richTextBox1_), &error)) return true;
  RaiseError(ToCodePage(error + QStringLiteral(": ") + path));
  ReportError(401);
  return false;
}

void ManageFile::NewFile() {
  if (fileModified() && !AskYesNo(GetLanguageText(411), GetLanguageText(904))) return;
  setBoxBytes(richTextBox1_, {});
  // A new file always uses CR LF line ends, whatever the previous file used.
  lineEnd_ = files::LineEnd::CrLf;
  // A new file starts as any file does: interpreted, not the last one's form.
  chooseFormFor({});
  setFileModified(false);
  setCurrentFile({}, QString::fromLatin1(files::kNewFileName));
  refreshSaveButton();
}

void ManageFile::SaveFile() {
  // The modified flag is cleared only when the write succeeded.
  if (SaveTheFile(files::JoinFolder(CurrentPathOnly(), CurrentFileWithoutPath()))) setFileModified(false);
}

void ManageFile::SaveAs() {
  QString folder = CurrentPathOnly();
  // A missing or deleted folder falls back to the saved default folder.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = local(settings_.DefaultDirectory);
  SaveAsDialog dialog(folder, CurrentFileWithoutPath(), this);
  if (dialog.exec() == QDialog::Accepted && !dialog.fileName().isEmpty()) {
    const QString path = files::JoinFolder(dialog.folder(), dialog.fileName());
    if (SaveTheFile(path)) {
      // A name typed with its folder: that folder is where the REM
      // lines' files are looked up from now on.
      const QFileInfo saved(path);
      setCurrentFile(saved.absolutePath(), saved.fileName());
      setFileModified(false);
    }
  }
  refreshSaveButton();
}

void ManageFile::FileManagement() {
  if (fileModified() && !AskYesNo(GetLanguageText(411), GetLanguageText(903))) return;
  // The editor's file's folder first, else the last folder used.
  const QString folder = !CurrentPathOnly().isEmpty() && QDir(CurrentPathOnly()).exists()
                             ? CurrentPathOnly()
                             : local(settings_.DefaultDirectory);
  // The file window is modal. It may open, create or send a file in this editor before it returns.
  FrmFiles files(*this, settings_, folder, this);
  files.exec();
  refreshSaveButton();
}

void ManageFile::showWait(int textNumber) {
  // Text number 0 hides the indicator. The repaint makes it show before a send that blocks the
  // event loop.
  if (textNumber == 0) {
    msgWait_->hide();
    return;
  }
  msgWait_->setText(Tr(textNumber));
  msgWait_->show();
  msgWait_->repaint();
}

void ManageFile::showProgress(qint64 sent, qint64 total) {
  // A few updates a second are enough to see it move.
  const bool last = sent >= total;
  // Updates are at least 200 ms apart, except the last one, which is always shown. Example: calls
  // at 0, 50 and 210 ms show the ones at 0 and 210.
  if (!last && progressClock_->isValid() && progressClock_->elapsed() - lastProgressMs_ < 200) return;
  if (!progressClock_->isValid()) progressClock_->start();
  lastProgressMs_ = progressClock_->elapsed();
  progress_->show();
  progress_->setValue(total > 0 ? int(sent * 1000 / total) : 1000);
  progressText_->setText(QStringLiteral("%1 / %2 %3").arg(sent).arg(total).arg(Tr(4134)));
  // The file window listens to this signal to move its own bar.
  emit progressChanged(sent, total);
}

files::FrameCodes ManageFile::frameCodes() {
  // When a host is present, its command fields give the frame codes. Otherwise they come from the
  // saved settings.
  if (host_) return host_->frameCodes();
  files::FrameCodes codes;
  codes.before1 = local(settings_.StartCode1);
  codes.middle1 = local(settings_.MiddleCode1);
  codes.middle2 = local(settings_.MiddleCode2);
  codes.after1 = local(settings_.EndCode1);
  codes.networkNumber = NetworkNumberText(settings_.CheckNetwork, QString());
  return codes;
}

files::SendEnvironment ManageFile::sendEnvironment() {
  files::SendEnvironment env;
  env.link = link_.get();
  env.library = library_.get();
  env.codes = frameCodes();
  env.deviceName = local(settings_.DeviceName);
  env.programFolder = local(ProgramFolder());
  env.currentPathOnly = CurrentPathOnly();
  // The callbacks capture this window, so an environment must not be used after the editor is
  // gone.
  env.showWait = [this](int n) { showWait(n); };
  env.progress = [this](qint64 sent, qint64 total) { showProgress(sent, total); };
  // Each environment gets a fresh stop check with its own event clock.
  env.stopRequested = files::EventsAndStopCheck();
  if (host_) {
    // Without a host, errors are not checked and nothing is logged.
    env.errorCheck = host_->checkErrors();
    env.logged = [host = host_](const LogEntry &entry) { host->fileSendEnded(entry); };
  }
  return env;
}

files::SendOutcome ManageFile::SendAFileTo_(const QString &folder, const QString &file, const QString &form,
                                            QPlainTextEdit *box, bool firmware) {
  // A send started during another one returns NotOpened at once, with no message.
  if (sending_) return files::SendOutcome::NotOpened;
  // A selection is checked where it was made, before it comes here.
  const QString shown = CurrentFileWithoutPath().isEmpty()
                            ? QString()
                            : files::JoinFolder(CurrentPathOnly(), CurrentFileWithoutPath());
  // Only the main text is checked here. A selection is checked in SendSelection before it arrives.
  if (box == richTextBox1_ && refuseUnwritable(box->document()->toRawText(), 0, shown)) {
    ReportError(1802);
    return files::SendOutcome::NotOpened;
  }
  sending_ = true;
  files::SendEnvironment env = sendEnvironment();
  env.firmware = firmware;
  // The log names the editor's file only when the main box has a file name.
  if (box == richTextBox1_ && !shown.isEmpty()) env.textName = shown;
  // For a named file these bytes are replaced by the file's own content inside files::SendAFileTo.
  QByteArray bytes = boxBytes(box);
  // Invalidating the clock lets the first progress update of this send through the throttle.
  progressClock_->invalidate();
  ResetSendProgress(*progress_);
  progressText_->clear();
  // The sent file is shown while it goes out and stays in the editor,
  // under its own name, so that a save writes it where it came from.
  env.loaded = [this, box, folder, file](const QByteArray &loaded) {
    setBoxBytes(box, loaded);
    // Only the main box takes the sent file's name, form and state. The selection box only
    // receives the bytes.
    if (box == richTextBox1_) {
      setCurrentFile(folder, file);
      chooseFormFor(loaded);
      setFileModified(false);
      refreshSaveButton();
    }
  };
  cmdStop_->setEnabled(true);
  files::SendReport report;
  env.report = &report;
  const files::SendOutcome outcome = files::SendAFileTo(folder, file, form, bytes, env);
  cmdStop_->setEnabled(false);
  // A send that never opened leaves no report text, and the text from the previous send is
  // cleared.
  lastSendReport_ = outcome == files::SendOutcome::NotOpened ? QString() : report.text(outcome);
  if (!lastSendReport_.isEmpty()) progressText_->setText(lastSendReport_);
  // The end state is drawn when the bar was already showing or the link did open.
  if (progress_->isVisible() || outcome != files::SendOutcome::NotOpened) {
    progress_->show();
    ShowSendEnd(*progress_, outcome);
  }
  sending_ = false;
  return outcome;
}

void ManageFile::SendTheFile() {
  // The box text is sent, not the saved file, so a modified text is confirmed first.
  if (fileModified() && !AskYesNo(GetLanguageText(5230), GetLanguageText(5231))) return;
  showWait(405);
  // The empty folder and name make files::SendAFileTo write the box to its temporary command file.
  SendAFileTo_(
      {}, {},
      QString::fromLatin1(formInterpreted_->isChecked() ? files::kFormInterpreted : files::kFormUnchanged),
      richTextBox1_);
  showWait(0);
  QApplication::beep();
}

void ManageFile::SendSelection() {
  const QTextCursor selection = richTextBox1_->textCursor();
  const QString selected = selection.selectedText();
  if (refuseUnwritable(selected, selection.selectionStart(), QString())) {
    ReportError(1802);
    return;
  }
  loading_ = true;
  richTextBox2_->setPlainText(selected);
  loading_ = false;
  // A file of its own in the temporary folder, gone after the send.
  QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/SELECTION_XXXXXX.CMD"));
  const QByteArray bytes = boxBytes(richTextBox2_);
  // A failed open, a short write or a failed flush is reported, and nothing is sent.
  if (!temporary.open() || temporary.write(bytes) != bytes.size() || !temporary.flush()) {
    RaiseError(ToCodePage(temporary.errorString() + QStringLiteral(": ") + temporary.fileName()));
    ReportError(401);
    return;
  }
  // The file is closed so the send can reopen it by path. It stays on disk until the end of this
  // function.
  temporary.close();
  const QFileInfo info(temporary.fileName());
  const QString folder = info.absolutePath();
  const QString file = info.fileName();
  SendAFileTo_(
      folder, file,
      QString::fromLatin1(formInterpreted_->isChecked() ? files::kFormInterpreted : files::kFormUnchanged),
      richTextBox2_);
}

void ManageFile::StopSending() {
  msgWait_->hide();
  // The stop is a shared flag, which the running send reads through its stop check.
  files::RequestStopToSend();
}

void ManageFile::AutoPrint() {
  if (host_) host_->autoPrint();
}

void ManageFile::ClearErrors() {
  // The DZ command goes through the host. Without a host, the button does nothing.
  if (host_) host_->sendCommand(QStringLiteral("DZ"));
}

void ManageFile::PrintFile() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // Failures of the print path are not reported.
  richTextBox1_->print(&printer);
}

void ManageFile::SpecialChar_Change() {
  const auto ch = files::SpecialCharacter(specialChar_->text());
  if (!ch) {
    if (!specialChar_->text().isEmpty()) {
      // Invalid text is cleared with signals blocked, so the clear does not re-enter this handler.
      const QSignalBlocker block(specialChar_);
      specialChar_->clear();
    }
    specialChar1_->clear();
    return;
  }
  // The character is selected so that it can be copied straight away.
  specialChar1_->setText(QString(*ch));
  specialChar1_->selectAll();
}

void ManageFile::updateDecimalValue() {
  const QTextCursor cursor = richTextBox1_->textCursor();
  const QString text = richTextBox1_->document()->toRawText();
  const int at = cursor.position();
  std::optional<unsigned char> byte;
  // At the end of the text no byte is shown. Otherwise one character is converted with the file's
  // line-end style, and the first resulting byte is shown.
  if (at < text.size()) {
    const QByteArray b = files::EditorToBytes(text.mid(at, 1), lineEnd_);
    if (!b.isEmpty()) byte = static_cast<unsigned char>(b[0]);
  }
  decimalValue_->setText(files::DecimalValueText(byte));
}

void ManageFile::closeEvent(QCloseEvent *event) {
  if (fileModified() && !AskYesNo(GetLanguageText(411), GetLanguageText(2468))) {
    event->ignore();
    return;
  }
  // A close stops any running send. The window is only hidden, so it can be shown again.
  files::RequestStopToSend();
  event->accept();
}

namespace {
// The main window as the editor sees it.
class Form1Host final : public files::EditorHost {
 public:
  explicit Form1Host(Form1 &form1) : form1_(form1) {}
  files::FrameCodes frameCodes() override {
    const CommandFieldTexts f = form1_.commandFields();
    // The network number comes from the main window's own choice, not from the saved settings.
    files::FrameCodes codes{f.before, f.middle1, f.middle2, f.after, {}};
    codes.networkNumber = NetworkNumberText(form1_.GlobalSettings.CheckNetwork, form1_.networkChoice());
    return codes;
  }
  void autoPrint() override { form1_.AutoPrint_Click(); }
  void sendCommand(const QString &command) override { form1_.SendCommandText(command); }
  bool checkErrors() override { return form1_.errorCheckChosen(); }
  void fileSendEnded(const LogEntry &entry) override { form1_.sessionLog().add(entry); }

 private:
  Form1 &form1_;
};
}  // namespace

void ConnectCommandFiles(Form1 &form1) {
  // The QPointer becomes null once the editor is destroyed, and get then builds a new one. The
  // shared host lives as long as the connections that hold it.
  auto editor = std::make_shared<QPointer<ManageFile>>();
  auto host = std::make_shared<Form1Host>(form1);
  auto get = [&form1, editor, host]() -> ManageFile * {
    if (!*editor) {
      *editor = new ManageFile(form1.GlobalSettings, form1.linkSession(), host.get(), &form1);
      (*editor)->setWindowFlag(Qt::Window);
    }
    return *editor;
  };
  // A language change reaches an open editor too.
  QObject::connect(&form1, &Form1::captionsApplied, &form1, [editor] {
    // The captions are reapplied only when an editor exists. A later editor applies them in its
    // constructor.
    if (*editor) (*editor)->ApplyCaptions();
  });
  // The request creates the editor if needed, then brings it to the front.
  QObject::connect(&form1, &Form1::manageFileRequested, &form1, [get] {
    ManageFile *e = get();
    e->show();
    e->raise();
    e->activateWindow();
  });
  QObject::connect(&form1, &Form1::openFileRequested, &form1,
                   [get](const QString &folder, const QString &name) {
                     ManageFile *e = get();
                     e->OpenFile(folder, name);
                     e->show();
                     e->raise();
                   });
}

void ShowSendEnd(QProgressBar &bar, files::SendOutcome outcome) {
  if (outcome == files::SendOutcome::Sent) {
    bar.setValue(bar.maximum());
    bar.setFormat(Tr(4185));
    return;
  }
  // The percentage comes from the bar's value. Example: 250 of 1000 gives 25, and a zero maximum
  // gives 0.
  const int percent = bar.maximum() > 0 ? int(qint64(bar.value()) * 100 / bar.maximum()) : 0;
  bar.setFormat(Tr(outcome == files::SendOutcome::Stopped ? 4186 : 4187).arg(percent));
}

void ResetSendProgress(QProgressBar &bar) {
  // Clears the value and any end text left by ShowSendEnd, so a new send starts from 0.
  bar.setValue(0);
  bar.resetFormat();
}

}  // namespace vastrel
