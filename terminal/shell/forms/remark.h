// The shared message window: a message, a yes/no question, a yes/no/cancel
// question, and the About window.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

namespace vastrel {

class Remark : public QDialog {
  Q_OBJECT

 public:
  enum class Answer { No = 0, Cancel = 1, Yes = 2 };
  enum class Mode { Message, YesNo, YesNoCancel };

  explicit Remark(QWidget *parent = nullptr);

  // Shows the two lines modally in the given mode and returns the answer
  // (a message answers Yes when closed with its button).
  Answer Ask(Mode mode, const QString &line1, const QString &line2);
  // Prepares the window without showing it (tests look at it this way).
  void Prepare(Mode mode, const QString &line1, const QString &line2);

  Answer answer() const { return answer_; }
  // "Show details" shows the whole of a text that was cut to fit.
  void setDetailsShown(bool on);

 protected:
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void answerWith(Answer a);

  QLabel *remark1_;
  QLabel *remark2_;
  QPushButton *yes_;
  QPushButton *no_;
  QToolButton *cancel_;
  QGroupBox *framePassword_;
  QLineEdit *password_;
  QPushButton *showDetails_;
  QPlainTextEdit *details_;
  Mode mode_ = Mode::Message;
  Answer answer_ = Answer::No;
};

}  // namespace vastrel
