// The small wait window of the links: its cancel picture or the Escape key
// sets the cancel flag the link's waiting loop reads.
#pragma once

#include <QDialog>

class QToolButton;
class QLabel;

namespace vastrel {

class FormWaiting : public QDialog {
  Q_OBJECT

 public:
  explicit FormWaiting(QWidget *parent = nullptr);

  // The window the links use, created on first use.
  static FormWaiting &instance();

  bool theCancelFlag() const;
  void setText(const QString &text);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void cancel();

  QToolButton *imageCancel_;
  QLabel *text_;
};

}  // namespace vastrel
