/*
 * Puts the shared Dialogs calls on screen: questions and messages go through a Remark window
 * parented to the active window, and plain boxes through QMessageBox. Shared code passes text in
 * the language's code page, which shown converts to QString. InstallWidgetDialogs registers one
 * static instance and also routes the links' texts and messages and the library's message boxes.
 */
#include "shell/forms/widget_dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include "link/link_globals.h"
#include "shell/code_page.h"
#include "shell/dialogs.h"
#include "shell/forms/remark.h"
#include "shell/language_texts.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

QString shown(const std::string &text) { return FromCodePage(text, Language().charset()); }

class WidgetDialogs final : public Dialogs {
 public:
  void ShowMessage(const std::string &l1, const std::string &l2) override {
    Remark(QApplication::activeWindow()).Ask(Remark::Mode::Message, shown(l1), shown(l2));
  }
  bool AskYesNo(const std::string &l1, const std::string &l2) override {
    return Remark(QApplication::activeWindow()).Ask(Remark::Mode::YesNo, shown(l1), shown(l2)) ==
           Remark::Answer::Yes;
  }
  int AskYesNoCancel(const std::string &l1, const std::string &l2) override {
    // The cast hands back the Answer values as numbers: No 0, Cancel 1, Yes 2.
    return static_cast<int>(
        Remark(QApplication::activeWindow()).Ask(Remark::Mode::YesNoCancel, shown(l1), shown(l2)));
  }
  void MessageBox(const std::string &text, const std::string &title) override {
    QMessageBox::information(QApplication::activeWindow(), shown(title), shown(text));
  }
};

void libraryMessage(const char *caption, const char *text) {
  // Null caption or text pointers become empty strings before they reach MessageBox.
  MessageBox(text ? text : "", caption ? caption : "");
}

}  // namespace

void InstallWidgetDialogs() {
  // The static instance lives until the program ends, so the pointer handed to InstallDialogs
  // stays valid.
  static WidgetDialogs dialogs;
  InstallDialogs(&dialogs);
  links::setTextLookup([](int n) { return Tr(n); });
  links::setMessageSink([](const QString &l1, const QString &l2) {
    Remark(QApplication::activeWindow()).Ask(Remark::Mode::Message, l1, l2);
  });
  auto &library = ZivaLibrary::instance();
  // The handler is set only when the library file exists.
  if (library.fileExists()) library.SetMessageHandler(&libraryMessage);
}

}  // namespace vastrel
