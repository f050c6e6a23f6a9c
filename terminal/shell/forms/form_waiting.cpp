/*
 * Builds the small wait dialog the links show while they wait: a text label beside a cancel
 * button. The cancel button and the Escape key both raise the cancel flag kept in the links'
 * globals, and theCancelFlag reads it back from there, so a flag set elsewhere shows up here too.
 * instance() hands every caller the same window, made on first use.
 */
#include "shell/forms/form_waiting.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include "link/link_globals.h"
#include "shell/app_info.h"
#include "shell/code_page.h"

namespace vastrel {

FormWaiting::FormWaiting(QWidget *parent) : QDialog(parent) {
  setObjectName("FormWaiting");
  setWindowTitle(app::kTitle);
  text_ = new QLabel(this);
  text_->setObjectName("LabelWaiting");
  imageCancel_ = new QToolButton(this);
  imageCancel_->setObjectName("ImageCancel");
  imageCancel_->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  imageCancel_->setIconSize(QSize(32, 32));
  imageCancel_->setAutoRaise(true);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(text_, 1);
  layout->addWidget(imageCancel_);
  connect(imageCancel_, &QToolButton::clicked, this, &FormWaiting::cancel);
  // A fresh window starts with the flag down; it stays up until the
  // window goes away.
  links::setCancelFlag(false);
}

FormWaiting &FormWaiting::instance() {
  // The function-local static is set once, on the first call, so every later call returns the same
  // parentless window.
  static FormWaiting *window = new FormWaiting;
  return *window;
}

bool FormWaiting::theCancelFlag() const { return links::waitFlags().theCancelFlag; }

void FormWaiting::setText(const QString &text) { text_->setText(text); }

void FormWaiting::cancel() { links::setCancelFlag(true); }

void FormWaiting::showEvent(QShowEvent *event) {
  // An empty label gets the default language text 405 when shown; a text set earlier through
  // setText is kept.
  if (text_->text().isEmpty()) text_->setText(Tr(405));
  QDialog::showEvent(event);
}

void FormWaiting::keyPressEvent(QKeyEvent *event) {
  // QDialog would treat Escape as a reject and hide the window; here the window stays up and only
  // the cancel flag is raised.
  if (event->key() == Qt::Key_Escape) {
    cancel();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vastrel
