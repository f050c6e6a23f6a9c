/*
 * Builds the loop test window, which acts as the LoopView of a LoopTest it owns, and runs that
 * test from the main window. The constructor lays out the widgets under object names that match
 * the caption table's keys, then connects the buttons to LoopTest's slots. Text from LoopTest
 * passes through appendData into two strings: received_ keeps everything, and pending_ gathers
 * until a single-shot timer moves it into the display. OpenLoopTest claims the link session and
 * closes the program's link. It then shows the window and runs the chosen receive loop inside the
 * call; that loop ends when closeEvent calls Exit, and the session's link is closed again.
 */
#include "looptest/forms/form_loop.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <winsock_control.h>

#include "link/class_comm.h"
#include "link/link_session.h"
#include "settings/cgen.h"
#include "shell/forms/apply_captions.h"
#include "shell/code_page.h"
#include "shell/forms/form1.h"

namespace vastrel {
namespace {

// Sets the object name that ApplyCaptionTable and the caption table use to find each widget, and
// returns the same pointer so creation and naming fit in one expression.
template <class W>
W *named(W *w, const char *name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// How long received pieces gather before the display takes them.
constexpr int kFlushMs = 50;

}  // namespace

FormLoop::FormLoop(CGen &settings, links::LinkSession &session, bool tcpIp, QWidget *parent)
    : QWidget(parent, Qt::Window) {
  setObjectName("FormLoop");
  // OpenLoopTest builds the window on its stack, so a close must only hide it; deleting it on
  // close would free a stack object.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowModality(Qt::ApplicationModal);

  auto *server = named(new platform::WinsockControl(this), "WinsockServerLoop");
  // The test is a child of the window and is destroyed with it; the server control is a child too.
  loop_ = new LoopTest(*this, settings, session, server, this);

  auto *v = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  message_ = named(new QLabel(this), "Message");
  QFont bold = message_->font();
  bold.setBold(true);
  message_->setFont(bold);
  message_->setMinimumWidth(260);
  buttonLoop_ = named(new QPushButton(this), "ButtonLoop");
  buttonLoop_->setMinimumWidth(150);
  top->addWidget(message_, 1);
  top->addWidget(buttonLoop_);
  v->addLayout(top);

  frameSockType_ = named(new QGroupBox(this), "FrameSockType");
  auto *roles = new QHBoxLayout(frameSockType_);
  optionClient_ = named(new QRadioButton(frameSockType_), "OptionSockType(0)");
  optionServer_ = named(new QRadioButton(frameSockType_), "OptionSockType(1)");
  // The client role is the default; clientRole() reads this button on every turn of the TCP/IP
  // loop.
  optionClient_->setChecked(true);
  roles->addWidget(optionClient_);
  roles->addWidget(optionServer_);
  roles->addStretch(1);
  // The client/server choice only means something on a TCP/IP link.
  frameSockType_->setVisible(tcpIp);
  v->addWidget(frameSockType_);

  v->addWidget(named(new QLabel(this), "LabelReceived"));
  labelData_ = named(new QPlainTextEdit(this), "LabelData");
  labelData_->setReadOnly(true);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  labelData_->setFont(mono);
  labelData_->setMinimumSize(520, 240);
  v->addWidget(labelData_, 1);

  auto *commandRow = new QHBoxLayout;
  auto *labelCommand = named(new QLabel(this), "LabelCommand");
  textCommandToSend_ = named(new QPlainTextEdit(this), "TextCommandToSend");
  textCommandToSend_->setFont(mono);
  textCommandToSend_->setTabChangesFocus(true);
  textCommandToSend_->setFixedHeight(textCommandToSend_->fontMetrics().lineSpacing() * 3 + 12);
  // eventFilter turns Enter in this field into a click on the send button.
  textCommandToSend_->installEventFilter(this);
  labelCommand->setBuddy(textCommandToSend_);
  sendCommandToPort_ = named(new QPushButton(this), "SendCommandToPort");
  sendCommandToPort_->setMinimumWidth(110);
  commandRow->addWidget(labelCommand, 0, Qt::AlignTop);
  commandRow->addWidget(textCommandToSend_, 1);
  commandRow->addWidget(sendCommandToPort_, 0, Qt::AlignTop);
  v->addLayout(commandRow);
  auto *hint = named(new QLabel(this), "LabelCommandHint");
  QFont small = hint->font();
  small.setPointSizeF(small.pointSizeF() * 0.9);
  hint->setFont(small);
  hint->setWordWrap(true);
  v->addWidget(hint);

  auto *fileRow = new QHBoxLayout;
  checkDirectToFile_ = named(new QCheckBox(this), "CheckDirectToFile");
  fullFileName_ = named(new QLineEdit(this), "FullFileName");
  fullFileName_->setMinimumWidth(220);
  auto *sendToFile = named(new QPushButton(this), "SendToFile");
  // Only the serial loop writes what arrives straight to the file.
  checkDirectToFile_->setEnabled(!tcpIp);
  fileRow->addWidget(checkDirectToFile_);
  fileRow->addWidget(fullFileName_, 1);
  fileRow->addWidget(sendToFile);
  v->addLayout(fileRow);

  auto *bottom = new QHBoxLayout;
  auto *buttonClear = named(new QPushButton(this), "ButtonClear");
  auto *buttonExit = named(new QPushButton(this), "ButtonExit");
  bottom->addWidget(buttonClear);
  bottom->addStretch(1);
  bottom->addWidget(buttonExit);
  v->addLayout(bottom);

  // Single shot, and appendData starts it only when it is idle, so the first piece opens a 50 ms
  // window. Every piece arriving inside that window joins one insert.
  flushTimer_ = new QTimer(this);
  flushTimer_->setSingleShot(true);
  flushTimer_->setInterval(kFlushMs);
  connect(flushTimer_, &QTimer::timeout, this, &FormLoop::flushData);

  connect(buttonLoop_, &QPushButton::clicked, loop_, &LoopTest::ButtonLoop_Click);
  connect(sendCommandToPort_, &QPushButton::clicked, loop_, &LoopTest::SendCommandToPort_Click);
  connect(checkDirectToFile_, &QCheckBox::clicked, loop_, &LoopTest::CheckDirectToFile_Click);
  connect(buttonClear, &QPushButton::clicked, loop_, &LoopTest::ButtonClear_Click);
  connect(sendToFile, &QPushButton::clicked, loop_, &LoopTest::SendToFile_Click);
  connect(optionClient_, &QRadioButton::clicked, loop_, &LoopTest::OptionSockType_Click);
  connect(optionServer_, &QRadioButton::clicked, loop_, &LoopTest::OptionSockType_Click);
  connect(buttonExit, &QPushButton::clicked, this, &QWidget::close);
  // Escape closes the window, as it closes a dialog.
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

  fullFileName_->setText(QString::fromLocal8Bit(settings.GLB_FileToPrint.c_str()));
  textCommandToSend_->setPlainText(LoadLoopCommand());
  ApplyCaptions();
  // The same caption LoopTest sets when the loop stops, so the button starts in the stopped form.
  setLoopCaption(Tr(503));
  resize(720, 560);
}

FormLoop::~FormLoop() = default;

void FormLoop::ApplyCaptions() {
  setWindowTitle(Tr(kLoopTitleText));
  ApplyCaptionTable(this, LoopCaptions());
}

// For example, twenty 10-character pieces arriving within 50 ms add 200 characters to both strings
// but cause only one update of the display.
void FormLoop::appendData(const QString &text) {
  received_ += text;
  pending_ += text;
  if (!flushTimer_->isActive()) flushTimer_->start();
}

void FormLoop::flushData() {
  flushTimer_->stop();
  if (pending_.isEmpty()) return;
  QScrollBar *bar = labelData_->verticalScrollBar();
  // The position is checked before the insert, so the view follows new text only when the user was
  // already at the end; a user reading further up keeps their place.
  const bool atEnd = bar->value() == bar->maximum();
  QTextCursor cursor(labelData_->document());
  // Inserts at the document's end through a separate cursor, so the user's selection is left
  // alone.
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(pending_);
  pending_.clear();
  if (atEnd) bar->setValue(bar->maximum());
}

void FormLoop::clearData() {
  received_.clear();
  pending_.clear();
  // Stops a pending flush as well, so nothing gathered before the clear reaches the emptied
  // display.
  flushTimer_->stop();
  labelData_->clear();
}

QString FormLoop::dataText() {
  flushData();
  // As received: the display shows a CR as a line break, the file keeps it.
  return received_;
}

void FormLoop::setMessage(const QString &text) { message_->setText(text); }
void FormLoop::setLoopCaption(const QString &text) { buttonLoop_->setText(text); }
QString FormLoop::commandText() { return textCommandToSend_->toPlainText(); }
bool FormLoop::directToFile() { return checkDirectToFile_->isChecked(); }
QString FormLoop::fileName() { return fullFileName_->text(); }
bool FormLoop::clientRole() { return optionClient_->isChecked(); }

// Shows what is still pending, then Exit stops the running loop and wakes it. The closed signal
// ends the wait used when no link is chosen.
void FormLoop::closeEvent(QCloseEvent *event) {
  flushData();
  loop_->Exit();
  event->accept();
  emit closed();
}

bool FormLoop::eventFilter(QObject *watched, QEvent *event) {
  // Enter sends; Shift+Enter breaks the line (the breaks are not sent).
  if (watched == textCommandToSend_ && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ShiftModifier)) {
      sendCommandToPort_->click();
      // Consuming the key stops the edit from inserting a line break.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void OpenLoopTest(Form1 &main) {
  CGen &g = main.GlobalSettings;
  // The test takes the line over: not while a send runs, and only once the
  // program's link has closed with nothing lost.
  links::LinkSession &session = main.linkSession();
  // An empty activity means another operation holds the line.
  const auto activity = session.begin(QStringLiteral("the loop test runs"));
  if (!activity) {
    // The line's polls give way.
    if (session.yieldTo([&main] { OpenLoopTest(main); })) return;
    session.refuse();
    return;
  }
  // The test drives the line itself, so the program's link is closed first.
  session.close();
  const bool tcpIp = g.CommunicationUsed == links::kLinkTcpIp;
  const bool serial = g.CommunicationUsed == links::kLinkSerial;

  // A stack object: it lives only for this call, and the receive loops below run inside it.
  FormLoop window(g, session, tcpIp, &main);
  // A language chosen while the test runs reaches this window too.
  QObject::connect(&main, &Form1::captionsApplied, &window, &FormLoop::ApplyCaptions);
  // Centers the window on the main window before it is shown.
  QRect r = window.frameGeometry();
  r.moveCenter(main.frameGeometry().center());
  window.move(r.topLeft());
  window.show();
  if (tcpIp) {
    // Both receive loops return only after Exit sets the stop flag, that is, after the window
    // closes.
    window.loop().LoopReceiveData_TcpIP();
  } else if (serial) {
    window.loop().LoopReceiveData();
  } else {
    // No link chosen: nothing to watch, the window stays until closed.
    QEventLoop wait;
    QObject::connect(&window, &FormLoop::closed, &wait, &QEventLoop::quit);
    window.setMessage(Tr(501));
    wait.exec();
  }
  window.hide();

  // The test's link goes; the next send opens the program's link again.
  session.close();
}

void ConnectLoopTest(Form1 &main) {
  // Using main as the context object ends the connection when main is destroyed, so the captured
  // reference is never used after that.
  QObject::connect(&main, &Form1::loopTestRequested, &main, [&main] { OpenLoopTest(main); });
}

}  // namespace vastrel
