/*
 * Draws a 30-column bar on standard error and rewrites the same line with a carriage return.
 * show() redraws at most once every 100 ms, while finish() always draws and then ends the line.
 * start() invalidates the timer, so the first show() after it draws at once.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace ziva_cli {

namespace {
constexpr int kWidth = 30;
constexpr int kRedrawMs = 100;
}  // namespace

// Enabled only when wanted and standard error is a terminal.
ProgressBar::ProgressBar(bool wanted) : enabled_(wanted && ::isatty(STDERR_FILENO) == 1) {}

void ProgressBar::start(const QString &label) {
  label_ = label;
  sinceDrawn_.invalidate();
}

void ProgressBar::show(qint64 done, qint64 total) {
  if (!enabled_ || (sinceDrawn_.isValid() && sinceDrawn_.elapsed() < kRedrawMs)) return;
  draw(done, total);
}

void ProgressBar::draw(qint64 done, qint64 total) {
  // A zero or negative total counts as complete; 15 of 60 gives share 0.25, 7 of 30 '#' and "
  // 25%".
  const double share = total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(share * kWidth);
  const QString line =
      QStringLiteral("\r%1 [%2%3] %4%")
          .arg(label_.left(30), QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char(' ')))
          .arg(static_cast<int>(share * 100), 3);
  std::fputs(line.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
  sinceDrawn_.start();
}

void ProgressBar::finish(qint64 done, qint64 total) {
  if (!enabled_) return;
  draw(done, total);
  std::fputs("\n", stderr);
}

}  // namespace ziva_cli
