// The loop test window: what arrives on the link, shown as it comes, and a
// command line to send single commands.
#pragma once

#include <QWidget>

#include "looptest/loop_test.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QTimer;

namespace vastrel {

class Form1;

class FormLoop : public QWidget, public LoopView {
  Q_OBJECT

 public:
  // The test runs on `session`'s link; `tcpIp` shows the client/server choice.
  FormLoop(CGen &settings, links::LinkSession &session, bool tcpIp, QWidget *parent = nullptr);
  ~FormLoop() override;

  LoopTest &loop() { return *loop_; }
  void ApplyCaptions();

  // LoopView. Data is appended in batches: many small pieces make one
  // update of the display.
  void appendData(const QString &text) override;
  void clearData() override;
  QString dataText() override;
  void setMessage(const QString &text) override;
  void setLoopCaption(const QString &text) override;
  QString commandText() override;
  bool directToFile() override;
  QString fileName() override;
  bool clientRole() override;

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void flushData();

  LoopTest *loop_;
  QPlainTextEdit *labelData_;
  QLabel *message_;
  QPushButton *buttonLoop_;
  QPlainTextEdit *textCommandToSend_;
  QPushButton *sendCommandToPort_;
  QGroupBox *frameSockType_;
  QRadioButton *optionClient_;
  QRadioButton *optionServer_;
  QCheckBox *checkDirectToFile_;
  QLineEdit *fullFileName_;
  QString pending_;
  // Everything shown, one character per byte as received.
  QString received_;
  QTimer *flushTimer_;
};

// Opens the loop test from the main window and runs it until it closes, on
// the program's link: refused while another operation runs; the link is
// closed (nothing lost) before and after the test.
void OpenLoopTest(Form1 &main);
void ConnectLoopTest(Form1 &main);

}  // namespace vastrel
