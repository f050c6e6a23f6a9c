#include "shell/forms/status_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace vastrel {

namespace {
// What the label asks for at most: beyond it the text elides.
constexpr int kHintChars = 40;
}  // namespace

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent) {
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize StatusLabel::sizeHint() const {
  QSize hint = QLabel::sizeHint();
  hint.setWidth(std::min(hint.width(), fontMetrics().averageCharWidth() * kHintChars));
  return hint;
}

QSize StatusLabel::minimumSizeHint() const {
  QSize hint = QLabel::minimumSizeHint();
  hint.setWidth(std::min(hint.width(), fontMetrics().averageCharWidth() * 4));
  return hint;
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
