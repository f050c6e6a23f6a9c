// The shared small windows as the terminal's behaviour sees them. The window
// layer installs the Remark window; without one (tests, early start-up) every
// message goes to standard error and every question is answered "no".
#pragma once

#include <string>

namespace vastrel {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Two lines and one button; returns when closed.
  virtual void ShowMessage(const std::string &line1, const std::string &line2) = 0;
  // Yes / No; true for yes.
  virtual bool AskYesNo(const std::string &line1, const std::string &line2) = 0;
  // 1 cancel, 2 yes, 0 no.
  virtual int AskYesNoCancel(const std::string &line1, const std::string &line2) = 0;
  // A plain box with a title and an OK button.
  virtual void MessageBox(const std::string &text, const std::string &title) = 0;
};

// The installed dialogs; never null. Passing nullptr restores the default.
Dialogs &CurrentDialogs();
void InstallDialogs(Dialogs *dialogs);

void ShowMessage(const std::string &line1, const std::string &line2);
bool AskYesNo(const std::string &line1, const std::string &line2);
int AskYesNoCancel(const std::string &line1, const std::string &line2);
void MessageBox(const std::string &text, const std::string &title);

// The error left pending by an operation that ran with errors suppressed.
// Raising replaces a pending one; ReportError takes and clears it.
void RaiseError(const std::string &description);
bool ErrorPending();
void ClearError();

// The two lines ReportError shows for text number n, the error's
// description, a detail text and a detail text number (0 = none).
struct ReportLines {
  std::string line1;
  std::string line2;
};
ReportLines ReportErrorLines(int n, const std::string &description, const std::string &detail,
                             int detailNumber);

// False when no error is pending. Otherwise clears the error, shows its
// report unless n is 32000 or more, and returns true.
bool ReportError(int n, const std::string &detail = {}, int detailNumber = 0);

}  // namespace vastrel
