// The command buttons of the main window: one row per button, and the rules
// by which a click fills (and perhaps sends) the command field.
#pragma once

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vastrel {

enum class ButtonFamily {
  A,          // fixed text, sent when "send directly" is ticked
  B,          // fixed text, never sent: a template to look at first
  C,          // request only: the field keeps its text in the example form
  D,          // request or example text
  AutoPrint,  // fixed text, always sent
};

struct CommandButton {
  const char *control;  // objectName
  ButtonFamily family;
  const char *request;  // the only text of families A, B, C
  const char *example;  // nullptr when the button has none
  const char *frame;    // objectName of the frame that holds it
  int caption;          // language text number
};

std::span<const CommandButton> CommandButtons();
const CommandButton *FindCommandButton(const QString &control);

// What a click does: the new text of the command field (nullopt: unchanged)
// and whether the send routine then runs (`sendDirectly` already applied).
// A command that holds a placeholder ("<Name>") is a template: it fills the
// field with the placeholder selected and is not sent, whatever the options.
struct ButtonClick {
  std::optional<QString> commandToSend;
  bool send = false;
  int placeholderFrom = 0;
  int placeholderLength = 0;
};
ButtonClick ClickCommandButton(const CommandButton &button, bool requestForm, bool sendDirectly);

// The first "<...>" in `command` that is not a control-character token
// ("<ESC>", "<CR>" and the rest): its position and length; length 0 for none.
std::pair<int, int> FindPlaceholder(const QString &command);

// The tooltip: the text the button puts in the command field, both forms
// when they differ.
QString ButtonToolTip(const CommandButton &button);

// Walks a separated list: each call returns the next field, nullopt once the
// position has passed the end.
class NextField {
 public:
  NextField(QString text, QString separator);
  std::optional<QString> operator()();
  int position() const { return position_; }

 private:
  QString text_;
  QString separator_;
  int position_ = 1;
};

inline constexpr int kCustomizedButtons = 16;
inline constexpr const char *kCustomizedSection = "ButtonsCustomized";

struct CustomizedButton {
  bool visible = false;
  QString caption;
  QString tag;  // request text, ",", example text
};

// The 16 customized buttons as the button file describes them; all hidden
// when the file is missing.
std::vector<CustomizedButton> ReadCustomizedButtons(const std::string &buttonFile);
CustomizedButton CustomizedButtonFrom(const QString &value);

// The text a customized button puts in the command field (it never sends).
QString CustomizedCommand(const QString &tag, bool requestForm);

}  // namespace vastrel
