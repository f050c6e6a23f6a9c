// The session log as the operator sees it: a table of exchanges under a title
// row with the hex toggle; copy, clear and "append to a file" on its context
// menu. The file is chosen once and kept in the per-user store.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QTimer;
class QTreeView;

namespace vastrel {

class SessionLog;

class SessionLogView : public QWidget {
  Q_OBJECT

 public:
  SessionLogView(SessionLog &log, QWidget *parent = nullptr);

  void applyCaptions();
  void setHex(bool on);
  void copySelection();
  void copyAll();
  // Appends to the stored file; asks for one first when none is stored.
  void appendToFile();
  void chooseFile();

  QTreeView *view() const { return view_; }

  // Where the log file is kept in the per-user store.
  static constexpr const char *kStoreSection = "SessionLog";
  static constexpr const char *kStoreKey = "File";

 signals:
  // A line for the status bar (the file written, or why not).
  void status(const QString &text);

 private:
  void showMenu(const QPoint &at);
  void fitColumns();

  SessionLog &log_;
  QLabel *title_;
  QCheckBox *hex_;
  QTreeView *view_;
  QTimer *scroll_;
};

}  // namespace vastrel
