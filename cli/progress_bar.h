// A progress bar on standard error, drawn only when that is a terminal.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace ziva_cli {

class ProgressBar {
 public:
  // `wanted` false draws nothing (results go to a pipe as JSON).
  explicit ProgressBar(bool wanted);
  void start(const QString &label);
  void show(qint64 done, qint64 total);
  // Draws the final state and ends the bar's line.
  void finish(qint64 done, qint64 total);

 private:
  void draw(qint64 done, qint64 total);

  bool enabled_ = false;
  qint64 lastDone_ = 0;
  QString label_;
  QElapsedTimer sinceDrawn_;
};

}  // namespace ziva_cli
