/*
 * Builds the terminal's main window and serves as the view a send works through. The constructor
 * lays out the command line, the reply display beside the tabbed button panel, the session log and
 * the bottom row, then wires the buttons. Load must follow construction: it reads the settings
 * into the fields, gives the link values to linkSession_ and puts the language texts on every
 * control. A send goes through SendCommand with this window, or CommandInPlace over it, as the
 * SendView, which calls back showWait, appendReply, hideWait and exchangeEnded. Reply pieces
 * gather whole in replyText_ and reach the display in timed batches, which drop old text past a
 * bound.
 */
#include "shell/forms/form1.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

#include <user_store.h>

#include "link/link_globals.h"
#include "shell/app_info.h"
#include "shell/code_page.h"
#include "shell/command_buttons.h"
#include "shell/command_compose.h"
#include "shell/command_fields.h"
#include "shell/engineer_code.h"
#include "shell/form1_captions.h"
#include "shell/forms/apply_captions.h"
#include "shell/forms/remark.h"
#include "shell/forms/session_log_view.h"
#include "shell/forms/status_label.h"
#include "shell/language_texts.h"
#include "shell/main_module.h"
#include "shell/program_folder.h"
#include "shell/forms/line_status_window.h"
#include "shell/line_poll.h"
#include "shell/network_names.h"
#include "shell/window_caption.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

// The frames of the command buttons, in the order the panel shows them.
constexpr const char *kButtonFrames[] = {
    "FrameRequest", "FrameDelete",  "FrameFormat", "FrameFonts",    "FrameVariables",
    "FrameGlobal",  "FrameCommand", "Frame8",      "FrameEngineer", "FrameCustomized",
};

// The reply font: the terminal's own face, then two classic fixed faces.
constexpr const char *kReplyFonts[] = {"ZRT XDQ", "Fixedsys", "FixSwiss"};
// The reply display's bound, in characters: far more than a real reply
// needs scrolled, small enough for a printer that streams all day.
constexpr int kReplyDisplayChars = 1 << 20;

// Settings texts are the Windows-1252 bytes they reach the printer as.
QString bytes(const std::string &s) { return FromWindows1252(QByteArrayView(s.data(), qsizetype(s.size()))); }
// When ToWindows1252 yields no value, the result is an empty string rather than part of the text.
std::string windows1252(const QString &s) { return ToWindows1252(s).value_or(QByteArray()).toStdString(); }
// File paths go through the local 8-bit encoding, not Windows-1252 like the other settings texts.
QString path(const std::string &s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }

// The objectName is how the caption table, findChild lookups and the command-button list reach a
// control; returning the same pointer lets a widget be made and named in one expression.
template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// Drawn at 132 by 36 pixels to match the icon size the bottom row gives it: a rounded box inset
// one pixel, with the company name upper-cased and centred in white.
QPixmap makerLogo() {
  QPixmap pm(132, 36);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0x1f, 0x4e, 0x79));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(pm.rect().adjusted(1, 1, -1, -1), 6, 6);
  QFont f = p.font();
  f.setBold(true);
  f.setPointSize(12);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(pm.rect(), Qt::AlignCenter, QString::fromLatin1(app::kCompany).toUpper());
  return pm;
}

}  // namespace

// Order matters: buildCommandLine and buildButtonPanel set the member pointers and named children
// that the tab order, the SendToFile connection and addCommandButtons use further down, so those
// steps must come after them.
Form1::Form1(QWidget *parent) : QMainWindow(parent) {
  setObjectName("Form1");
  buildMenus();

  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(8);
  layout->addWidget(buildCommandLine());

  auto *splitter = named(new QSplitter(Qt::Horizontal, central), "SplitterMain");
  splitter->addWidget(buildReplyArea());
  splitter->addWidget(buildButtonPanel());
  // The reply area and the button panel share extra width 3 to 2, and neither can be collapsed to
  // nothing.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setChildrenCollapsible(false);
  // The session log under the reply and the buttons, across the window.
  sessionLogView_ = new SessionLogView(sessionLog_, central);
  auto *vertical = named(new QSplitter(Qt::Vertical, central), "SplitterLog");
  vertical->addWidget(splitter);
  vertical->addWidget(sessionLogView_);
  // The reply and button row against the log, 3 to 2 in height.
  vertical->setStretchFactor(0, 3);
  vertical->setStretchFactor(1, 2);
  vertical->setChildrenCollapsible(false);
  layout->addWidget(vertical, 1);
  layout->addWidget(buildBottomRow());
  setCentralWidget(central);

  // A child of the window but in no layout, so it floats over the content; centreWaitIndicator
  // places it, and it stays hidden until a wait is shown.
  msgWait_ = named(new QPushButton(this), "MsgWait");
  msgWait_->setMinimumSize(220, 56);
  QFont waitFont = msgWait_->font();
  waitFont.setBold(true);
  waitFont.setPointSize(waitFont.pointSize() + 2);
  msgWait_->setFont(waitFont);
  msgWait_->hide();
  connect(msgWait_, &QPushButton::clicked, this, [this] { StopWaiting(linkSession_); });

  // Escape stops a wait, as a click on the indicator does.
  auto *stopWait = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // With no indicator shown, Escape still asks the session to stop whatever it is running.
  connect(stopWait, &QShortcut::activated, this, [this] {
    if (msgWait_->isVisible())
      msgWait_->click();
    else
      linkSession_.requestStop();
  });

  // The command line in the order it is sent, then its options.
  QWidget *order[] = {commandBefore1_, commandMiddle1_, commandMiddle2_,    commandToSend_,
                      commandAfter1_,  cmdSend_,        comboNetworkNames_, optionRequest_,
                      optionExample_,  sendDirectly_,   checkDirectToFile_, fullFileName_};
  // Each widget is chained to the next: twelve entries give eleven setTabOrder calls.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  timer1_ = named(new QTimer(this), "Timer1");
  // A streaming printer would otherwise redraw the display for every piece.
  displayFlush_ = new QTimer(this);
  // Single-shot and started only when idle (see appendReply), so a batch is shown 40 ms after its
  // first piece, however many pieces follow.
  displayFlush_->setSingleShot(true);
  displayFlush_->setInterval(40);
  connect(displayFlush_, &QTimer::timeout, this, [this] { flushReplyDisplay(false); });

  waitStatus_ = named(new StatusLabel(this), "WaitStatus");
  statusBar()->addWidget(waitStatus_, 1);
  // Four updates a second keep the seconds shown close to the real remainder.
  countdown_ = new QTimer(this);
  countdown_->setInterval(250);
  connect(countdown_, &QTimer::timeout, this, &Form1::showCountdown);
  // Zeroing lastExchangeShown_ tells ApplyCaptions that the line no longer shows an exchange
  // result, so a language change will not overwrite this text.
  connect(sessionLogView_, &SessionLogView::status, this, [this](const QString &text) {
    lastExchangeShown_ = 0;
    waitStatus_->setText(text);
  });

  addCommandButtons();
  // The source calls back into this window; the destructor clears it so nothing calls a destroyed
  // Form1.
  SetNetworkNumberSource(
      [this] { return NetworkNumberText(GlobalSettings.CheckNetwork, comboNetworkNames_->currentText()); });
  connect(cmdSend_, &QPushButton::clicked, this, &Form1::CmdSend_Click);
  connect(comboNetworkNames_, &QComboBox::activated, this, &Form1::ComboNetworkNames_Click);
  // SendToFile is made inside buildCommandLine without a member pointer, so it is found by name.
  connect(findChild<QPushButton *>("SendToFile"), &QPushButton::clicked, this, &Form1::SendToFile_Click);
  // A second send while one runs is refused aloud, in the status line long
  // enough to be read, and in the session log.
  linkSession_.setRefusalNotice([this](const QString &note) {
    statusBar()->showMessage(note, 15000);
    // The refusal becomes a log entry of its own, stamped now, with the notice as its detail.
    LogEntry refused;
    refused.time = QDateTime::currentDateTime();
    refused.end = ExchangeEnd::Refused;
    refused.detail = note;
    sessionLog_.add(std::move(refused));
  });

  resize(1100, 720);
}

Form1::~Form1() { SetNetworkNumberSource({}); }

void Form1::buildMenus() {
  // Menus and actions start with empty texts; ApplyCaptions fills them through these object names.
  auto *file = named(menuBar()->addMenu(QString()), "MnuFile");
  auto *settings = named(file->addAction(QString()), "MnuSettings");
  file->addSeparator();
  auto *exitAction = named(file->addAction(QString()), "MnuExite");
  auto *tools = named(menuBar()->addMenu(QString()), "MnuToolss");
  auto *manage = named(tools->addAction(QString()), "MnuManagement");
  auto *loop = named(tools->addAction(QString()), "MnuLoopOnPort");
  auto *line = named(tools->addAction(QString()), "MnuLineStatus");
  auto *help = named(menuBar()->addMenu(QString()), "MnuHelp");
  auto *about = named(help->addAction(QString()), "MnuAbout");

  exitAction->setShortcut(QKeySequence::Quit);
  connect(settings, &QAction::triggered, this, &Form1::CallSettings);
  connect(exitAction, &QAction::triggered, this, &QWidget::close);
  connect(manage, &QAction::triggered, this, &Form1::CallManageFile);
  connect(loop, &QAction::triggered, this, &Form1::loopTestRequested);
  connect(line, &QAction::triggered, this, &Form1::ShowLineStatus);
  connect(about, &QAction::triggered, this, &Form1::ShowAbout);
}

QWidget *Form1::buildCommandLine() {
  auto *box = named(new QGroupBox, "FrameCommandLine");
  auto *grid = new QGridLayout(box);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(8);

  // The width fits the given number of 'W' characters plus 16 pixels: with a 10-pixel W, six
  // characters give 76 pixels.
  auto fixedField = [box](const char *name, int chars) {
    auto *e = named(new QLineEdit(box), name);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('W')) * chars + 16);
    return e;
  };
  commandBefore1_ = fixedField("CommandBefore1", 6);
  commandMiddle1_ = fixedField("CommandMiddle1", 3);
  commandMiddle2_ = fixedField("CommandMiddle2", 3);
  commandAfter1_ = fixedField("CommandAfter1", 8);
  commandToSend_ = named(new QLineEdit(box), "CommandToSend");
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(11);
  commandToSend_->setFont(mono);
  commandToSend_->setMinimumWidth(240);
  // Nothing typed or pasted is cut; the send routine refuses what is too long.
  commandToSend_->setMaxLength(std::numeric_limits<int>::max());
  // The window's eventFilter walks the command history on Up and Down in this field.
  commandToSend_->installEventFilter(this);
  cmdSend_ = named(new QPushButton(box), "CmdSend");
  cmdSend_->setDefault(true);
  cmdSend_->setMinimumWidth(90);
  // Enter in the command field sends.
  connect(commandToSend_, &QLineEdit::returnPressed, cmdSend_, &QPushButton::click);

  auto *labelStart = named(new QLabel(box), "LabelStartCodes");
  auto *labelCommand = named(new QLabel(box), "LabelCommand");
  auto *labelEnd = named(new QLabel(box), "LabelEndCode");
  labelStart->setBuddy(commandBefore1_);
  labelCommand->setBuddy(commandToSend_);
  labelEnd->setBuddy(commandAfter1_);

  auto *codes = new QHBoxLayout;
  codes->setSpacing(4);
  codes->addWidget(commandBefore1_);
  codes->addWidget(commandMiddle1_);
  codes->addWidget(commandMiddle2_);

  grid->addWidget(labelStart, 0, 0);
  grid->addLayout(codes, 1, 0);
  grid->addWidget(labelCommand, 0, 1);
  grid->addWidget(commandToSend_, 1, 1);
  grid->addWidget(labelEnd, 0, 2);
  grid->addWidget(commandAfter1_, 1, 2);
  grid->addWidget(cmdSend_, 1, 3);
  grid->setColumnStretch(1, 1);

  // The options that shape a send, beside the command line.
  auto *options = new QHBoxLayout;
  options->setSpacing(10);
  auto *labelNetwork = named(new QLabel(box), "LabelNetwork");
  comboNetworkNames_ = named(new QComboBox(box), "ComboNetworkNames");
  comboNetworkNames_->setMinimumContentsLength(16);
  comboNetworkNames_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  labelNetwork->setBuddy(comboNetworkNames_);
  // The names carry indices so the caption table can address each option; the group's ids 0 and 1
  // make them exclusive, with the request form chosen at start.
  optionRequest_ = named(new QRadioButton(box), "OptionCommand(0)");
  optionExample_ = named(new QRadioButton(box), "OptionCommand(1)");
  auto *group = new QButtonGroup(box);
  group->addButton(optionRequest_, 0);
  group->addButton(optionExample_, 1);
  optionRequest_->setChecked(true);
  sendDirectly_ = named(new QCheckBox(box), "SendDirectly");
  checkDirectToFile_ = named(new QCheckBox(box), "CheckDirectToFile");
  checkErrors_ = named(new QCheckBox(box), "CheckErrors");
  // Every toggle is stored at once; Load blocks this signal while it restores the stored value, so
  // restoring writes nothing back.
  connect(checkErrors_, &QCheckBox::toggled, this, [](bool on) {
    platform::SaveSetting(platform::applicationTitle(), SessionLogView::kStoreSection,
                          QStringLiteral("CheckErrors"), on ? QStringLiteral("1") : QStringLiteral("0"));
  });
  fullFileName_ = named(new QLineEdit(box), "FullFileName");
  fullFileName_->setMinimumWidth(180);
  auto *sendToFile = named(new QPushButton(box), "SendToFile");

  options->addWidget(labelNetwork);
  options->addWidget(comboNetworkNames_);
  options->addSpacing(16);
  options->addWidget(optionRequest_);
  options->addWidget(optionExample_);
  options->addSpacing(16);
  options->addWidget(sendDirectly_);
  options->addSpacing(16);
  options->addWidget(checkErrors_);
  options->addStretch(1);
  // Row 2, across all four columns of the grid.
  grid->addLayout(options, 2, 0, 1, 4);

  auto *replyFile = new QHBoxLayout;
  replyFile->setSpacing(6);
  replyFile->addWidget(checkDirectToFile_);
  replyFile->addWidget(fullFileName_, 1);
  replyFile->addWidget(sendToFile);
  // Row 3 holds the reply-file controls, and the name field takes the spare width.
  grid->addLayout(replyFile, 3, 0, 1, 4);
  return box;
}

QWidget *Form1::buildReplyArea() {
  auto *w = new QWidget;
  auto *v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  // A read-only plain-text view without wrapping, so printer lines keep their columns;
  // flushReplyDisplay writes into its document.
  label1_ = named(new QPlainTextEdit(w), "Label1");
  label1_->setReadOnly(true);
  label1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  label1_->setMinimumSize(360, 200);
  infoSize_ = named(new QLineEdit(w), "InfoSize");
  infoSize_->setReadOnly(true);
  // No focus, so tabbing skips the size line.
  infoSize_->setFocusPolicy(Qt::NoFocus);
  v->addWidget(label1_, 1);
  v->addWidget(infoSize_);
  return w;
}

// Each name in kButtonFrames gets one tab page: a scroll area around a page holding a group box of
// that name, whose grid is named after it with "Grid" added. Tab texts stay empty until
// ApplyCaptions copies the frame titles onto them.
QWidget *Form1::buildButtonPanel() {
  auto *tabs = named(new QTabWidget, "ButtonTabs");
  tabs->setDocumentMode(true);
  tabs->setUsesScrollButtons(true);
  tabs->setMinimumWidth(300);
  for (const char *name : kButtonFrames) {
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *frame = named(new QGroupBox(page), name);
    // The command buttons go into this grid, two to a row.
    auto *grid = new QGridLayout(frame);
    grid->setObjectName(QString::fromLatin1(name) + "Grid");
    // The code entry sits on the page above the frame, not inside it, so it stays usable while
    // PasswordEngineer_Change keeps the frame disabled.
    if (QLatin1String(name) == QLatin1String("FrameEngineer")) {
      auto *entry = new QFormLayout;
      auto *label = named(new QLabel(page), "LabelEngineer");
      passwordEngineer_ = named(new QLineEdit(page), "PasswordEngineer");
      passwordEngineer_->setEchoMode(QLineEdit::Password);
      passwordEngineer_->setMaximumWidth(160);
      entry->addRow(label, passwordEngineer_);
      v->addLayout(entry);
      frameEngineer_ = frame;
      connect(passwordEngineer_, &QLineEdit::textChanged, this, &Form1::PasswordEngineer_Change);
    }
    // addCommandButtons, ApplyCaptions and DisplayCustomizedButtons all use frameCustomized_, so
    // this name must be in kButtonFrames.
    if (QLatin1String(name) == QLatin1String("FrameCustomized")) frameCustomized_ = frame;
    v->addWidget(frame);
    v->addStretch(1);
    scroll->setWidget(page);
    tabs->addTab(scroll, QString());
  }
  // Ten frames do not fit a tab bar beside the reply: a list names them all
  // at a glance and picks the page.
  tabs->tabBar()->hide();
  auto *panel = new QWidget;
  auto *h = new QHBoxLayout(panel);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  auto *list = named(new QListWidget(panel), "ButtonFrameList");
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setMaximumWidth(170);
  list->setMinimumWidth(120);
  list->setSpacing(2);
  // One row per tab, in the same order, so a row number is also a tab index.
  for (int i = 0; i < tabs->count(); ++i) list->addItem(QString());
  list->setCurrentRow(0);
  // Rows are only hidden, never removed, so row and tab numbers stay the same.
  connect(list, &QListWidget::currentRowChanged, tabs, &QTabWidget::setCurrentIndex);
  h->addWidget(list);
  h->addWidget(tabs, 1);
  return panel;
}

// Copies each tab's text without its '&' mnemonic markers, so "&Request" lists as "Request", and
// hides the row of any hidden tab.
void Form1::syncButtonFrameList() {
  auto *tabs = findChild<QTabWidget *>("ButtonTabs");
  auto *list = findChild<QListWidget *>("ButtonFrameList");
  if (!tabs || !list) return;
  for (int i = 0; i < tabs->count() && i < list->count(); ++i) {
    list->item(i)->setText(tabs->tabText(i).remove(QLatin1Char('&')));
    list->item(i)->setHidden(!tabs->isTabVisible(i));
  }
}

// AutoPrint gets no connection here; addCommandButtons connects an existing push button when a
// command-button entry names it.
QWidget *Form1::buildBottomRow() {
  auto *w = new QWidget;
  auto *h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  imageEntreprise_ = named(new QToolButton(w), "ImageEntreprise");
  imageEntreprise_->setIcon(QIcon(makerLogo()));
  imageEntreprise_->setIconSize(QSize(132, 36));
  imageEntreprise_->setAutoRaise(true);
  imageEntreprise_->setCursor(Qt::PointingHandCursor);
  connect(imageEntreprise_, &QToolButton::clicked, this, &Form1::ShowAbout);
  auto *autoPrint = named(new QPushButton(w), "AutoPrint");
  auto *editAFile = named(new QPushButton(w), "EditAFile");
  auto *loopWait = named(new QPushButton(w), "LoopWait");
  auto *exitButton = named(new QPushButton(w), "Exit");
  connect(editAFile, &QPushButton::clicked, this, &Form1::CallManageFile);
  connect(loopWait, &QPushButton::clicked, this, &Form1::loopTestRequested);
  connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
  h->addWidget(imageEntreprise_);
  h->addStretch(1);
  for (auto *b : {autoPrint, editAFile, loopWait, exitButton}) {
    b->setMinimumWidth(110);
    h->addWidget(b);
  }
  return w;
}

// Null when no group box under the window has that name.
QGroupBox *Form1::frame(const QString &name) const { return findChild<QGroupBox *>(name); }

// Order matters: the command field is set before the settings load, the link values are set before
// the session takes them, and restoreCommandFields runs after LoadAllSettings so stored field
// texts replace the codes from the settings file.
void Form1::Load() {
  commandToSend_->clear();
  // An interim title; LoadAllSettings below sets the connection caption.
  setWindowTitle(QString::fromStdString(CaptionPrefix() + std::string(18, ' ')));
  sendDirectly_->setChecked(false);
  // Clears the wait flag that closeEvent sets.
  links::setGlobWaitClicked(false);
  // The stored-formats request, which puts its text in the command field.
  if (auto *reqAll = findChild<QAbstractButton *>("CommandReqAll"))
    reqAll->click();
  else
    commandToSend_->setText(QStringLiteral("ZF"));
  LoadAllSettings();
  auto &g = GlobalSettings;
  // The stored link values first, the settings file's over them; the
  // session takes the result.
  g.cComm.InitialiseDevicesMemory(g.CommunicationUsed);
  g.ExportToClassComm();
  linkSession_.setSettings(links::LinkSettingsOf(g));
  // Run once with the code field as it stands, so the engineer frame starts enabled or disabled
  // against the password just loaded.
  PasswordEngineer_Change();
  // Captions come before DisplayCustomizedButtons, which sets the customized frame's title itself
  // and may hide its tab.
  ApplyCaptions();
  DisplayCustomizedButtons();
  // A field with no stored text keeps what LoadAllSettings put in it, since its current text is
  // the default.
  restoreCommandFields();
  {
    // On unless the operator turned it off: a refused command must not pass for "OK".
    const QSignalBlocker block(checkErrors_);
    checkErrors_->setChecked(platform::GetSetting(platform::applicationTitle(), SessionLogView::kStoreSection,
                                                  QStringLiteral("CheckErrors"),
                                                  QStringLiteral("1")) == QLatin1String("1"));
  }
  setReplyFont();
}

// Shared by Load and CallSettings, so it also runs after every settings change.
void Form1::LoadAllSettings() {
  auto &g = GlobalSettings;
  g.LoadIinitValues();
  fullFileName_->setText(path(g.GLB_FileToPrint));
  commandBefore1_->setText(bytes(g.StartCode1));
  commandMiddle1_->setText(bytes(g.MiddleCode1));
  commandMiddle2_->setText(bytes(g.MiddleCode2));
  commandAfter1_->setText(bytes(g.EndCode1));
  comboNetworkNames_->setEnabled(g.CheckNetwork);
  // With the network off, the stored network and the list are emptied, so the network number
  // source reads an empty combo text.
  if (!g.CheckNetwork) {
    g.CurrentNetwork.clear();
    comboNetworkNames_->clear();
  }
  const std::string connection = ConnectionText(g.CommunicationUsed, CaptionPortNumber(g.NumPort),
                                                g.TcpIpAdress, g.TcpIpPortNumberClient);
  setWindowTitle(bytes(WindowCaption(connection, g.DeviceName)));
  if (g.CheckNetwork) fillNetworkNames();
  g.ExportToClassComm();
  // An open link whose settings changed closes; the next send opens the new one.
  linkSession_.setSettings(links::LinkSettingsOf(g));
  // Once the line-status window exists, it follows the new printer list.
  if (lineStatus_) showLinePrinters();
}

void Form1::showLinePrinters() {
  const auto &g = GlobalSettings;
  const auto entries =
      g.CheckNetwork ? NetworkPrinterEntries(ZivaLibrary::instance()) : std::vector<std::string>{};
  // toInt gives 0 for an empty or non-numeric stored network.
  lineStatus_->setPrinters(LinePrinters(entries, g.CheckNetwork ? bytes(g.CurrentNetwork).toInt() : 0));
}

// Made on first use and kept; later calls refresh its printers and bring it forward.
void Form1::ShowLineStatus() {
  if (!lineStatus_) {
    // Each request framed as this window frames it, with the codes of its fields.
    auto framer = [this](const LinePrinter &printer, const QString &body) -> std::optional<QByteArray> {
      CommandFieldTexts f = fields();
      f.toSend = body;
      // Only a printer number above 0 gets a prefix: printer 3 gives "3-" in front of the codes.
      const bool numbered = printer.number > 0;
      return ToWindows1252(ComposeFromFields(
          f, numbered, numbered ? QString::number(printer.number) + QLatin1Char('-') : QString()));
    };
    auto classifier = [](const QByteArray &reply) {
      return ZivaLibrary::instance().StatusOfReply(reply.toStdString());
    };
    // The connections below are made once, together with the window.
    lineStatus_ = new LineStatusWindow(linkSession_, framer, classifier, this);
    connect(lineStatus_, &LineStatusWindow::printerChosen, this, &Form1::SelectNetworkPrinter);
    connect(lineStatus_, &LineStatusWindow::pollLogged, this,
            [this](const LogEntry &entry) { sessionLog_.add(entry); });
    connect(this, &Form1::captionsApplied, lineStatus_, &LineStatusWindow::applyCaptions);
  }
  showLinePrinters();
  lineStatus_->show();
  lineStatus_->raise();
  lineStatus_->activateWindow();
}

void Form1::SelectNetworkPrinter(int number) {
  // Ignores numbers below 1 and any call while the network is off.
  if (number <= 0 || !GlobalSettings.CheckNetwork) return;
  // The first entry whose number matches is chosen and stored as the current network; the window
  // comes forward either way.
  for (int i = 0; i < comboNetworkNames_->count(); ++i)
    if (NetworkEntryNumber(comboNetworkNames_->itemText(i)).toInt() == number) {
      comboNetworkNames_->setCurrentIndex(i);
      ComboNetworkNames_Click();
      break;
    }
  raise();
  activateWindow();
}

// LoadAllSettings runs after the emit returns; with a direct connection, that is after the
// settings handler has finished.
void Form1::CallSettings() {
  emit settingsRequested();
  LoadAllSettings();
}

void Form1::CallManageFile() { emit manageFileRequested(); }

void Form1::fillNetworkNames() {
  // Signals are blocked, so clearing and refilling the list reports no index changes.
  const QSignalBlocker block(comboNetworkNames_);
  comboNetworkNames_->clear();
  const QString current = bytes(GlobalSettings.CurrentNetwork);
  int chosen = -1;
  for (const auto &entry : NetworkPrinterEntries(ZivaLibrary::instance())) {
    const QString text = bytes(entry);
    comboNetworkNames_->addItem(text);
    // An entry matches on its text before the first '-': with CurrentNetwork "12", the entry
    // "12-Name" is chosen; the first match wins.
    if (chosen < 0 && !current.isEmpty() && text.section(QLatin1Char('-'), 0, 0) == current)
      chosen = comboNetworkNames_->count() - 1;
  }
  // Without the stored printer in the list nothing is chosen, so no
  // printer number is sent that the operator did not pick.
  comboNetworkNames_->setCurrentIndex(chosen);
}

// The frame is enabled only while the typed code, as Windows-1252 bytes, matches the stored
// password; every keystroke checks again.
void Form1::PasswordEngineer_Change() {
  frameEngineer_->setEnabled(
      EngineerCodeMatches(windows1252(passwordEngineer_->text()), GlobalSettings.Password));
}

// On a language change, the table captions come first, then the texts set outside the table, then
// the parts that copy their captions from others.
void Form1::ApplyCaptions() {
  ApplyCaptionTable(this, Form1Captions());
  frameCustomized_->setTitle(Tr(2554));
  sessionLogView_->applyCaptions();
  // Shows the last exchange result again in the new language: the log is searched from its newest
  // entry for the remembered serial, and a zero serial skips the search.
  for (int row = sessionLog_.count() - 1; lastExchangeShown_ != 0 && row >= 0; --row)
    if (sessionLog_.at(row).serial == lastExchangeShown_) {
      waitStatus_->setText(Tr(5219).arg(sessionLog_.resultText(sessionLog_.at(row))));
      break;
    }
  // The tabs of the button panel carry their frame's caption.
  if (auto *tabs = findChild<QTabWidget *>("ButtonTabs")) {
    // A tab's title comes from the first group box on its page, after the table has set that
    // title.
    for (int i = 0; i < tabs->count(); ++i)
      if (auto *frame = tabs->widget(i)->findChild<QGroupBox *>()) tabs->setTabText(i, frame->title());
  }
  syncButtonFrameList();
  // The line-status window retitles itself on this signal.
  emit captionsApplied();
}

// Each name in kCommandFields must be a line edit of this window. A field takes the text stored
// under its objectName, or keeps its current text when none is stored.
void Form1::restoreCommandFields() {
  const QString app = platform::applicationTitle();
  for (const char *name : kCommandFields) {
    auto *field = findChild<QLineEdit *>(QString::fromLatin1(name));
    field->setText(platform::GetSetting(app, QString::fromLatin1(kCommandFieldsSection), field->objectName(),
                                        field->text()));
  }
}

// Takes the first face in kReplyFonts that is installed, matched without regard to case, or else
// the system fixed font; size, pitch and weight are then set the same for every face.
void Form1::setReplyFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QStringList families = QFontDatabase::families();
  for (const char *name : kReplyFonts) {
    if (families.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) {
      font = QFont(QString::fromLatin1(name));
      break;
    }
  }
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setBold(false);
  font.setPointSize(9);
  label1_->setFont(font);
}

// Splits at the last '/': "C:/data/a.txt" gives folder "C:/data" and file "a.txt"; with no '/',
// the folder is empty and the file is the whole text.
void Form1::OpenAFileDirectly(const QString &file) {
  fileOpened_ = file;
  const int slash = file.lastIndexOf(QLatin1Char('/'));
  emit openFileRequested(slash < 0 ? QString() : file.left(slash), file.mid(slash + 1));
}

void Form1::ShowAbout() {
  const AboutText about = BuildAboutText();
  const int charset = Language().charset();
  // Both lines are decoded with the code page of the current language.
  Remark(this).Ask(Remark::Mode::Message, FromCodePage(about.line1, charset),
                   FromCodePage(about.line2, charset));
}

// Only "ON" or "on" shows the indicator, and every other state hides it. An empty caption keeps
// the text shown before.
void Form1::ShowWaitIndicator(const QString &state, const QString &caption) {
  if (state == QLatin1String("ON") || state == QLatin1String("on")) {
    if (!caption.isEmpty()) msgWait_->setText(caption);
    msgWait_->adjustSize();
    centreWaitIndicator();
    msgWait_->show();
    msgWait_->raise();
  } else {
    msgWait_->hide();
  }
  // Paints at once instead of waiting for the event loop.
  repaint();
}

// Centres within the window: a window 1100 wide with an indicator 220 wide gives x = 440.
void Form1::centreWaitIndicator() {
  msgWait_->move((width() - msgWait_->width()) / 2, (height() - msgWait_->height()) / 2);
}

void Form1::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  // Keeps a shown indicator centred as the window changes size.
  if (msgWait_->isVisible()) centreWaitIndicator();
}

void Form1::closeEvent(QCloseEvent *event) {
  // No new polls of the line; a wait still running ends, then the link
  // closes with the window.
  if (lineStatus_) lineStatus_->close();
  links::setGlobWaitClicked(true);
  linkSession_.requestStop();
  // A send still on its way ends with the stop and closes its link itself.
  if (!linkSession_.busy()) linkSession_.close();
  event->accept();
}

// A command button whose name already belongs to a push button, such as one in the bottom row, is
// reused; otherwise it is made in its frame's grid at the next cell. An entry with no frame and no
// such button is skipped.
void Form1::addCommandButtons() {
  for (const CommandButton &b : CommandButtons()) {
    const QString name = QString::fromLatin1(b.control);
    QAbstractButton *button = findChild<QPushButton *>(name);
    if (!button && *b.frame) {
      QGroupBox *box = frame(QString::fromLatin1(b.frame));
      if (!box) continue;
      auto *grid = qobject_cast<QGridLayout *>(box->layout());
      if (!grid) continue;
      button = named(new QPushButton(box), b.control);
      // Cells fill two to a row: counts 0, 1 and 2 give (0,0), (0,1) and (1,0).
      const int at = grid->count();
      grid->addWidget(button, at / 2, at % 2);
    }
    if (!button) continue;
    button->setToolTip(ButtonToolTip(b));
    connect(button, &QAbstractButton::clicked, this, [this, name] { CommandButton_Click(name); });
  }
  // The customized buttons, filled from the button file at load.
  auto *grid = static_cast<QGridLayout *>(frameCustomized_->layout());
  for (int i = 0; i < kCustomizedButtons; ++i) {
    auto *button = new QPushButton(frameCustomized_);
    button->setObjectName(QStringLiteral("CommandCustomized(%1)").arg(i));
    button->hide();
    grid->addWidget(button, i / 2, i % 2);
    // Each button captures its index, which is also the number in its object name.
    connect(button, &QPushButton::clicked, this, [this, i] { CommandCustomized_Click(i); });
  }
  // Both columns of every frame's grid share the width equally.
  for (auto *box : findChildren<QGroupBox *>()) {
    if (auto *g = qobject_cast<QGridLayout *>(box->layout())) {
      g->setColumnStretch(0, 1);
      g->setColumnStretch(1, 1);
    }
  }
}

void Form1::CommandButton_Click(const QString &control) {
  const CommandButton *b = FindCommandButton(control);
  if (!b) return;
  // From the button and the form and send-directly choices, the command-button rules decide what
  // the field shows, what to select and whether to send.
  const ButtonClick click = ClickCommandButton(*b, optionRequest_->isChecked(), sendDirectly_->isChecked());
  if (click.commandToSend) commandToSend_->setText(*click.commandToSend);
  if (click.placeholderLength > 0) {
    // A template: the operator types over its placeholder, then sends.
    commandToSend_->setFocus();
    commandToSend_->setSelection(click.placeholderFrom, click.placeholderLength);
  }
  // A send the button asks for goes the same way as a click on Send.
  if (click.send) CmdSend_Click();
}

void Form1::AutoPrint_Click() { CommandButton_Click(QStringLiteral("AutoPrint")); }

void Form1::CmdSend_Click() {
  // A click that comes in while a reply is awaited is refused by the session,
  // aloud; the command stays in the history either way.
  history_.add(commandToSend_->text());
  // The line's polls give way: the send goes out once the poll's wait has
  // returned, not after the cycle.
  if (linkSession_.yieldTo([this] { SendCommand(GlobalSettings, linkSession_, *this); })) return;
  // yieldTo returned false, so the send runs at once.
  SendCommand(GlobalSettings, linkSession_, *this);
}

namespace {
// The window's view with another command in place of the typed one.
class CommandInPlace final : public SendView {
 public:
  // Holds a reference to the window, so it must not outlive it; SendCommandText keeps it on the
  // stack for one call.
  CommandInPlace(SendView &window, QString command) : w_(window), command_(std::move(command)) {}
  // Only the command part is swapped; the codes come from the window's fields.
  CommandFieldTexts fields() override {
    CommandFieldTexts f = w_.fields();
    f.toSend = command_;
    return f;
  }
  QString networkEntry() override { return w_.networkEntry(); }
  bool directToFile() override { return w_.directToFile(); }
  QString fullFileName() override { return w_.fullFileName(); }
  bool requestForm() override { return w_.requestForm(); }
  void showWait(int textNumber) override { w_.showWait(textNumber); }
  void hideWait() override { w_.hideWait(); }
  void clearReply() override { w_.clearReply(); }
  void appendReply(const QString &piece) override { w_.appendReply(piece); }
  QString replyText() override { return w_.replyText(); }
  void setInfoSize(const QString &text) override { w_.setInfoSize(text); }
  void exchangeEnded(const LogEntry &entry) override { w_.exchangeEnded(entry); }
  bool checkErrors() override { return w_.checkErrors(); }
  ErrorListReading *errorReading() override { return w_.errorReading(); }

 private:
  SendView &w_;
  QString command_;
};
}  // namespace

void Form1::SendCommandText(const QString &command) {
  // A deferred send calls this method again with its own copy of the command.
  if (linkSession_.yieldTo([this, command] { SendCommandText(command); })) return;
  // A send while another runs is refused by the session, aloud.
  CommandInPlace view(*this, command);
  SendCommand(GlobalSettings, linkSession_, view);
  // The routine kept the fields it was given; the store keeps the typed ones.
  StoreCommandFields(fields());
}

// Writes the whole reply kept in replyText_, not the shortened display.
void Form1::SendToFile_Click() { WriteReplyFile(fullFileName_->text(), replyText_); }

// ReadCustomizedButtons must return at least kCustomizedButtons entries; entry i fills button i.
void Form1::DisplayCustomizedButtons() {
  frameCustomized_->setTitle(Tr(2554));
  const auto buttons = ReadCustomizedButtons(InUserFilesFolder(kButtonFileName));
  bool any = false;
  for (int i = 0; i < kCustomizedButtons; ++i) {
    auto *button = findChild<QPushButton *>(QStringLiteral("CommandCustomized(%1)").arg(i));
    const CustomizedButton &b = buttons[size_t(i)];
    if (b.visible) {
      button->setText(b.caption);
      button->setProperty("tag", b.tag);
      const QString request = CustomizedCommand(b.tag, true);
      const QString example = CustomizedCommand(b.tag, false);
      // The tip shows both forms of the command, or one when they are the same.
      button->setToolTip(request == example ? request : request + QLatin1String("  |  ") + example);
    }
    button->setVisible(b.visible);
    any = any || b.visible;
  }
  // With no visible button, the frame, its tab and, through syncButtonFrameList, its list row are
  // all hidden.
  frameCustomized_->setVisible(any);
  if (auto *tabs = findChild<QTabWidget *>("ButtonTabs")) {
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->widget(i)->isAncestorOf(frameCustomized_)) tabs->setTabVisible(i, any);
  }
  syncButtonFrameList();
}

void Form1::CommandCustomized_Click(int index) {
  auto *button = findChild<QPushButton *>(QStringLiteral("CommandCustomized(%1)").arg(index));
  if (!button) return;
  // Only fills the command field in the chosen form; nothing is sent.
  commandToSend_->setText(CustomizedCommand(button->property("tag").toString(), optionRequest_->isChecked()));
}

void Form1::ComboNetworkNames_Click() {
  // Only the number part of the entry is kept, and the settings file is written at once.
  GlobalSettings.CurrentNetwork = windows1252(NetworkEntryNumber(comboNetworkNames_->currentText()));
  GlobalSettings.SaveInitValues();
}

CommandFieldTexts Form1::fields() {
  // In sending order: start code, two middle codes, command, end code.
  return {commandBefore1_->text(), commandMiddle1_->text(), commandMiddle2_->text(), commandToSend_->text(),
          commandAfter1_->text()};
}

QString Form1::networkEntry() { return comboNetworkNames_->currentText(); }
bool Form1::directToFile() { return checkDirectToFile_->isChecked(); }
QString Form1::fullFileName() { return fullFileName_->text(); }
bool Form1::requestForm() { return optionRequest_->isChecked(); }
void Form1::showWait(int textNumber) {
  // The caption tells what happens; the tip how to stop it.
  msgWait_->setToolTip(Tr(1832));
  ShowWaitIndicator(QStringLiteral("ON"), Tr(textNumber));
  // Text 1805: the command is out and the reply is awaited.
  if (textNumber == 1805 && !countdown_->isActive()) {
    // Started only once per wait, so repeated 1805 calls do not reset the clock.
    sinceData_.start();
    countdown_->start();
    showCountdown();
  }
}

void Form1::hideWait() {
  countdown_->stop();
  flushReplyDisplay(true);
  ShowWaitIndicator(QStringLiteral("OFF"), QString());
}

void Form1::showCountdown() {
  // The time left counts from the last data received, since appendReply restarts sinceData_, and
  // is rounded up: a 30 s limit with 12.3 s gone leaves 17700 ms, shown as 18.
  const qint64 limit = qint64(GlobalSettings.cCommGeneral.iTimeOutInSeconds) * 1000;
  const qint64 left = std::max<qint64>(0, limit - sinceData_.elapsed());
  // Zero, because the line now shows the countdown and not a result that ApplyCaptions would
  // retranslate.
  lastExchangeShown_ = 0;
  waitStatus_->setText(Tr(5218).arg((left + 999) / 1000));
}

void Form1::exchangeEnded(const LogEntry &entry) {
  countdown_->stop();
  sessionLog_.add(entry);
  // Entries with errorCheck set are logged but leave the status line as it is.
  if (!entry.errorCheck) {
    waitStatus_->setText(Tr(5219).arg(sessionLog_.resultText(entry)));
    // Remembers the newest log entry's serial, so ApplyCaptions can show its result again in
    // another language.
    lastExchangeShown_ = sessionLog_.count() > 0 ? sessionLog_.at(sessionLog_.count() - 1).serial : 0;
  }
}

bool Form1::checkErrors() { return checkErrors_->isChecked(); }
// The same as checkErrors, for callers that hold a const window.
bool Form1::errorCheckChosen() const { return checkErrors_->isChecked(); }

bool Form1::eventFilter(QObject *watched, QEvent *event) {
  if (watched == commandToSend_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    QString text;
    // Up hands the history the text now in the field; Down needs nothing. A key the history takes
    // is consumed, and other keys reach the field.
    if (key == Qt::Key_Up && history_.up(commandToSend_->text(), text)) {
      commandToSend_->setText(text);
      return true;
    }
    if (key == Qt::Key_Down && history_.down(text)) {
      commandToSend_->setText(text);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void Form1::clearReply() {
  // The pending batch is dropped with its text, so nothing of the last reply reaches the cleared
  // display.
  displayFlush_->stop();
  replyText_.clear();
  pendingDisplay_.clear();
  displayDropped_ = 0;
  label1_->clear();
}

void Form1::appendReply(const QString &piece) {
  // Each piece restarts the countdown from the full limit.
  sinceData_.restart();
  replyText_ += piece;
  pendingDisplay_ += piece;
  // Later pieces do not restart the timer, so a steady stream is still shown every 40 ms.
  if (!displayFlush_->isActive()) displayFlush_->start();
}

QString Form1::replyText() { return replyText_; }
void Form1::setInfoSize(const QString &text) { infoSize_->setText(text); }

void Form1::flushReplyDisplay(bool final) {
  displayFlush_->stop();
  // A CR whose LF may still be on its way waits for the next batch.
  QString text;
  // With "AB\r" pending, "AB" shows and "\r" waits; a following "\nC" makes "\r\nC", which gives
  // one break. A final flush shows a lone CR at once.
  if (!final && pendingDisplay_.endsWith(QLatin1Char('\r'))) {
    text = pendingDisplay_.chopped(1);
    pendingDisplay_ = QStringLiteral("\r");
  } else {
    text = std::move(pendingDisplay_);
    pendingDisplay_.clear();
  }
  if (text.isEmpty()) return;
  // Line ends as the printer sends them (CR LF, or a lone CR) become one
  // line break on screen; the reply itself keeps its bytes.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QTextDocument *document = label1_->document();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  // characterCount also counts the document's closing paragraph mark.
  if (document->characterCount() > kReplyDisplayChars) {
    // A printer that streams on: the display keeps the newest text, down
    // to three quarters of its bound at once, whole lines from the start,
    // and its first line says how much went.
    QTextCursor cut(document);
    if (displayDropped_ > 0) {
      // Any earlier notice is the first line and goes first, so notices never stack and the count
      // below stays a running total.
      cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
      cut.removeSelectedText();
    }
    // The amount to drop to get down to three quarters of the bound: three quarters of 1048576 is
    // 786432, so 1048600 characters give 262168.
    const int excess = document->characterCount() - kReplyDisplayChars * 3 / 4;
    cut.setPosition(excess);
    // The cut moves ahead to the next line start, unless that is more than 4096 characters past
    // the excess; in that case it cuts mid-line at the excess.
    if (!cut.atBlockStart() && cut.movePosition(QTextCursor::NextBlock) && cut.position() - excess > 4096)
      cut.setPosition(excess);
    const int dropped = cut.position();
    cut.setPosition(0, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    displayDropped_ += dropped;
    // The notice gives the total dropped since the last clearReply.
    cut.insertText(Tr(5250).arg(displayDropped_) + QLatin1Char('\n'));
  }
  label1_->moveCursor(QTextCursor::End);
  label1_->ensureCursorVisible();
}

}  // namespace vastrel
