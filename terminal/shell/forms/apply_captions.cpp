/*
 * Sets each row's language text on every object under the root with the row's objectName, at any
 * depth; a row that names nothing changes nothing. The kind of object picks which property takes
 * the text.
 */
#include "shell/forms/apply_captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>

#include "shell/code_page.h"

namespace vastrel {

void ApplyCaptionTable(QWidget *root, std::span<const CaptionText> table) {
  for (const auto &row : table) {
    const QString name = QString::fromLatin1(row.control);
    const QString text = Tr(row.text);
    for (QObject *o : root->findChildren<QObject *>(name)) {
      // Menus, group boxes and labels are widgets too, so each typed test must come before the
      // plain-widget branch, which would otherwise take them.
      if (auto *menu = qobject_cast<QMenu *>(o))
        menu->setTitle(text);
      else if (auto *action = qobject_cast<QAction *>(o))
        action->setText(text);
      else if (auto *button = qobject_cast<QAbstractButton *>(o))
        button->setText(text);
      else if (auto *box = qobject_cast<QGroupBox *>(o))
        box->setTitle(text);
      else if (auto *label = qobject_cast<QLabel *>(o))
        label->setText(text);
      else if (auto *page = qobject_cast<QWidget *>(o)) {
        // A page of a tab strip: its tab carries the caption.
        for (auto *tabs = page->parentWidget(); tabs; tabs = tabs->parentWidget()) {
          if (auto *t = qobject_cast<QTabWidget *>(tabs)) {
            const int i = t->indexOf(page);
            if (i >= 0) t->setTabText(i, text);
            break;
          }
        }
      }
    }
  }
}

}  // namespace vastrel
