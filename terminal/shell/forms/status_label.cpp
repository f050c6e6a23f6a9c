#include "shell/forms/status_label.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace vastrel {

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent) { setWordWrap(false); }

QSize StatusLabel::sizeHint() const {
  // The whole text when there is room, never more than half the screen.
  QSize hint = QLabel::sizeHint();
  const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
  const int half = shown ? shown->availableGeometry().width() / 2 : 512;
  hint.setWidth(std::min(hint.width(), half));
  hint.setHeight(lineHeight());
  return hint;
}

QSize StatusLabel::minimumSizeHint() const {
  QSize hint = QLabel::minimumSizeHint();
  hint.setWidth(std::min(hint.width(), fontMetrics().averageCharWidth() * 4));
  hint.setHeight(lineHeight());
  return hint;
}

int StatusLabel::lineHeight() const {
  const QMargins m = contentsMargins();
  return fontMetrics().height() + m.top() + m.bottom() + 2 * margin();
}

QString StatusLabel::shownText() const {
  // One line: line breaks of a message read as blanks here.
  QString line = text();
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return fontMetrics().elidedText(line, Qt::ElideMiddle, contentsRect().width());
}

void StatusLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

bool StatusLabel::event(QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    // The whole text, when what shows is cut; an own tooltip wins.
    auto *help = static_cast<QHelpEvent *>(event);
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!toolTip().isEmpty())
      QToolTip::showText(help->globalPos(), toolTip(), this);
    else if (shownText() != line)
      QToolTip::showText(help->globalPos(), text(), this);
    else
      QToolTip::hideText();
    return true;
  }
  return QLabel::event(event);
}

}  // namespace vastrel
