#include "shell/forms/field_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>

namespace vastrel {
namespace {

// A key a field left unused climbs to the dialog, whose own handler would
// press the default button: it stops here.
class EnterStopsAtFields final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const QWidget *focus = static_cast<QDialog *>(watched)->focusWidget();
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus) ||
        qobject_cast<const QComboBox *>(focus) || qobject_cast<const QAbstractItemView *>(focus)) {
      event->accept();
      return true;
    }
    return false;
  }
};

}  // namespace

void KeepEnterInFields(QDialog &dialog) { dialog.installEventFilter(new EnterStopsAtFields(&dialog)); }

}  // namespace vastrel
