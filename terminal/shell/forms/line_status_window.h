// "Printers on this line": one row per printer of the line, polled in turn
// by the LinePoller it holds. Thin: the polling and what a row means live in
// terminal_core (shell/line_poll.*).
#pragma once

#include <QWidget>

#include "shell/line_poll.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vastrel {

class LineStatusWindow : public QWidget {
  Q_OBJECT

 public:
  // Columns of the table.
  enum Column { ColNumber, ColName, ColStatus, ColErrors, ColTime, ColumnCount };

  LineStatusWindow(links::LinkSession &session, LinePoller::Framer framer, LinePoller::Classifier classifier,
                   QWidget *parent = nullptr);

  void setPrinters(std::vector<LinePrinter> printers);
  void applyCaptions();
  LinePoller &poller() { return *poller_; }
  QTableWidget *table() const { return table_; }

 signals:
  // The operator chose the printer of a row (double-click or Enter).
  void printerChosen(int number);
  // A poll request, for the session log (only while the operator asks).
  void pollLogged(const vastrel::LogEntry &entry);

 protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void showRow(int row);
  void choose(int row);
  void showCycle();

  LinePoller *poller_;
  QTableWidget *table_;
  QLabel *intervalLabel_;
  QSpinBox *interval_;
  QCheckBox *logPolls_;
  QPushButton *pollNow_;
  QPushButton *allSeen_;
  QLabel *cycle_;
  // The last cycle, re-captioned with the language.
  int cyclePrinters_ = -1, cycleReplied_ = 0;
  qint64 cycleMs_ = 0;
  bool paused_ = false;
};

}  // namespace vastrel
