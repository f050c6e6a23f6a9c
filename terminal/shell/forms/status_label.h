// A one-line status text that never widens its window: shown elided to the
// room it gets, the whole text in its tooltip. text() is the whole text.
#pragma once

#include <QLabel>

namespace vastrel {

class StatusLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit StatusLabel(QWidget *parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The text as it fits now.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent *event) override;
  bool event(QEvent *event) override;

 private:
  // One line, whatever the text holds.
  int lineHeight() const;
};

}  // namespace vastrel
