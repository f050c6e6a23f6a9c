/*
 * Routes every message and question through the one Dialogs object set by InstallDialogs, falling
 * back to an implementation that writes to standard error. It also keeps a single pending error,
 * set by RaiseError and consumed by ReportError. The free functions forward through the installed
 * pointer, so an installed object must stay alive until it is replaced or nullptr restores the
 * default.
 */
#include "shell/dialogs.h"

#include <cstdio>
#include <optional>

#include "shell/language_texts.h"

namespace vastrel {
namespace {

// Questions are printed like messages and answered "no": false for AskYesNo and 0 for
// AskYesNoCancel.
class StderrDialogs final : public Dialogs {
 public:
  void ShowMessage(const std::string &l1, const std::string &l2) override {
    std::fprintf(stderr, "Vastrel: %s %s\n", l1.c_str(), l2.c_str());
  }
  bool AskYesNo(const std::string &l1, const std::string &l2) override {
    ShowMessage(l1, l2);
    return false;
  }
  int AskYesNoCancel(const std::string &l1, const std::string &l2) override {
    ShowMessage(l1, l2);
    return 0;
  }
  void MessageBox(const std::string &text, const std::string &title) override {
    std::fprintf(stderr, "Vastrel: %s: %s\n", title.c_str(), text.c_str());
  }
};

StderrDialogs defaultDialogs;
Dialogs *installed = &defaultDialogs;
// One slot only: a second RaiseError overwrites the first description.
std::optional<std::string> pendingError;

}  // namespace

Dialogs &CurrentDialogs() { return *installed; }
void InstallDialogs(Dialogs *dialogs) { installed = dialogs ? dialogs : &defaultDialogs; }

void ShowMessage(const std::string &l1, const std::string &l2) { installed->ShowMessage(l1, l2); }
bool AskYesNo(const std::string &l1, const std::string &l2) { return installed->AskYesNo(l1, l2); }
int AskYesNoCancel(const std::string &l1, const std::string &l2) { return installed->AskYesNoCancel(l1, l2); }
void MessageBox(const std::string &text, const std::string &title) { installed->MessageBox(text, title); }

void RaiseError(const std::string &description) { pendingError = description; }
bool ErrorPending() { return pendingError.has_value(); }
void ClearError() { pendingError.reset(); }

// Text 300 heads the first line whenever there is no detail number. With n 5, description "x" and
// no detail, the lines are text 300 and text 5 followed by " (x)".
ReportLines ReportErrorLines(int n, const std::string &description, const std::string &detail,
                             int detailNumber) {
  const bool hasDetail = !detail.empty();
  const bool hasNumber = detailNumber != 0;
  if (!hasNumber && !hasDetail) return {GetLanguageText(300), GetLanguageText(n) + " (" + description + ")"};
  if (!hasNumber) return {GetLanguageText(300), GetLanguageText(n) + ":" + detail};
  if (hasDetail) return {GetLanguageText(n), GetLanguageText(detailNumber) + ":" + detail};
  return {GetLanguageText(n), GetLanguageText(detailNumber)};
}

bool ReportError(int n, const std::string &detail, int detailNumber) {
  if (!pendingError) return false;
  // The description is copied before the slot is cleared, because the report below still needs it.
  const std::string description = *pendingError;
  pendingError.reset();
  // From 32000 up, the error is consumed without showing anything.
  if (n >= 32000) return true;
  const auto lines = ReportErrorLines(n, description, detail, detailNumber);
  ShowMessage(lines.line1, lines.line2);
  return true;
}

}  // namespace vastrel
