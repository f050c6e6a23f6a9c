/*
 * Builds a modal dialog that shows up to two lines of text, with answer buttons that depend on the
 * mode, a cancel picture used only for yes/no/cancel, and a details pane that holds the full text
 * when a line had to be shortened. Ask runs Prepare, then exec, and returns answer_. answerWith
 * maps the button pressed to an answer for the current mode and closes the dialog through accept.
 * The password frame is built hidden, and Prepare only sets its title.
 */
#include "shell/forms/remark.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/app_info.h"
#include "shell/code_page.h"
#include "shell/elide_text.h"

namespace vastrel {

Remark::Remark(QWidget *parent) : QDialog(parent) {
  setObjectName("Remark");
  setWindowTitle(app::kTitle);
  setModal(true);

  remark1_ = new QLabel(this);
  remark1_->setObjectName("Remark1");
  remark1_->setWordWrap(true);
  QFont bold = remark1_->font();
  bold.setBold(true);
  remark1_->setFont(bold);
  remark2_ = new QLabel(this);
  remark2_->setObjectName("Remark2");
  remark2_->setWordWrap(true);
  // The second line can be selected with the mouse so its text can be copied.
  remark2_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  framePassword_ = new QGroupBox(this);
  framePassword_->setObjectName("FramePassword");
  password_ = new QLineEdit(framePassword_);
  password_->setObjectName("txtPassword");
  password_->setEchoMode(QLineEdit::Password);
  auto *pwLayout = new QHBoxLayout(framePassword_);
  pwLayout->addWidget(password_);
  framePassword_->hide();

  yes_ = new QPushButton(this);
  yes_->setObjectName("CmdYES");
  no_ = new QPushButton(this);
  no_->setObjectName("CmdNO");
  cancel_ = new QToolButton(this);
  cancel_->setObjectName("ImageCancel");
  cancel_->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  cancel_->setIconSize(QSize(24, 24));
  cancel_->setAutoRaise(true);

  auto *icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);

  auto *texts = new QVBoxLayout;
  texts->addWidget(remark1_);
  texts->addWidget(remark2_);
  texts->addWidget(framePassword_);
  texts->addStretch(1);

  auto *top = new QHBoxLayout;
  top->addWidget(icon);
  top->addLayout(texts, 1);
  top->addWidget(cancel_, 0, Qt::AlignTop);

  // The details button and pane stay hidden until Prepare finds that a line was cut.
  showDetails_ = new QPushButton(this);
  showDetails_->setObjectName("CmdShowDetails");
  showDetails_->setCheckable(true);
  showDetails_->hide();
  details_ = new QPlainTextEdit(this);
  details_->setObjectName("TextDetails");
  details_->setReadOnly(true);
  details_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  details_->hide();
  connect(showDetails_, &QPushButton::toggled, this, &Remark::setDetailsShown);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(showDetails_);
  buttons->addStretch(1);
  buttons->addWidget(yes_);
  buttons->addWidget(no_);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->setSpacing(12);
  layout->addLayout(top, 1);
  layout->addWidget(details_, 1);
  layout->addLayout(buttons);
  setMinimumWidth(440);
  // The width cap makes long lines wrap instead of widening the dialog.
  remark1_->setMaximumWidth(760);
  remark2_->setMaximumWidth(760);

  connect(yes_, &QPushButton::clicked, this, [this] { answerWith(Answer::Yes); });
  connect(no_, &QPushButton::clicked, this, [this] { answerWith(Answer::No); });
  connect(cancel_, &QToolButton::clicked, this, [this] { answerWith(Answer::Cancel); });
}

void Remark::Prepare(Mode mode, const QString &line1, const QString &line2) {
  mode_ = mode;
  // This is the answer Ask returns when the dialog is closed without answerWith, for example
  // through the title bar: Yes for a message and No otherwise.
  answer_ = mode == Mode::Message ? Answer::Yes : Answer::No;
  // Cut to fit the screen; the whole text stays one click away.
  const QString shown1 = ElideMiddle(line1, kMessageLineChars, 3);
  const QString shown2 = ElideMiddle(line2);
  remark1_->setText(shown1);
  remark2_->setText(shown2);
  // The details button appears when either shown line differs from its full text.
  const bool cut = shown1 != line1 || shown2 != line2;
  // The details pane holds both full lines, separated by a blank line.
  details_->setPlainText(line2.isEmpty() ? line1 : line1 + QStringLiteral("\n\n") + line2);
  showDetails_->setText(Tr(5220));
  showDetails_->setVisible(cut);
  // Each Prepare starts with the details collapsed, whatever the button was left at last time.
  setDetailsShown(false);
  remark1_->setVisible(!line1.isEmpty());
  remark2_->setVisible(!line2.isEmpty());
  framePassword_->setTitle(Tr(1703));
  if (mode == Mode::Message) {
    yes_->setText(QStringLiteral("OK"));
    no_->hide();
  } else {
    yes_->setText(Tr(308));
    no_->setText(Tr(307));
    no_->show();
  }
  // The cancel picture appears only in YesNoCancel mode.
  cancel_->setVisible(mode == Mode::YesNoCancel);
  yes_->setDefault(true);
  yes_->setFocus();
  adjustSize();
}

void Remark::setDetailsShown(bool on) {
  // This keeps the button in step when called directly; setChecked fires toggled, which calls back
  // in with the state already matching, so it does not loop.
  if (showDetails_->isChecked() != on) showDetails_->setChecked(on);
  const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  // Without any screen, 768 pixels are assumed; the pane's cap is a third of the room but at least
  // 120 pixels: 900 gives 300, and 300 gives 120.
  const int room = screen ? screen->availableGeometry().height() : 768;
  details_->setMaximumHeight(std::max(120, room / 3));
  details_->setVisible(on);
  showDetails_->setText(Tr(on ? 5226 : 5220));
  adjustSize();
}

Remark::Answer Remark::Ask(Mode mode, const QString &line1, const QString &line2) {
  Prepare(mode, line1, line2);
  exec();
  return answer_;
}

void Remark::answerWith(Answer a) {
  // A message has one answer whichever way it is closed.
  answer_ = mode_ == Mode::Message ? Answer::Yes : a;
  // In YesNo mode there is no cancel, so Escape or the cancel picture counts as No.
  if (mode_ == Mode::YesNo && a == Answer::Cancel) answer_ = Answer::No;
  accept();
}

void Remark::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape goes through answerWith as Cancel, so each mode maps it as above rather than QDialog
    // rejecting.
    answerWith(Answer::Cancel);
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vastrel
