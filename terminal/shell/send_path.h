// The main window's send routine without its widgets: compose the command
// from the five fields, exchange it over the program's link session, show
// the reply and its summary, then keep the fields.
#pragma once

#include <QString>

#include <vector>

#include "shell/session_log.h"

namespace links {
class LinkSession;
}

namespace vastrel {

class CGen;

// The printer's error list as the error check last read it, held by the
// main window: a command is blamed only for what the list gained since.
struct ErrorListReading {
  std::vector<int> numbers;
  QString printer;        // the link and network number it was read from
  quint64 operation = 0;  // the session's operation that read it
  bool valid = false;
};

struct CommandFieldTexts {
  QString before;   // CommandBefore1
  QString middle1;  // CommandMiddle1
  QString middle2;  // CommandMiddle2
  QString toSend;   // CommandToSend
  QString after;    // CommandAfter1
};

// What the send routine reads from the window and shows in it. Reads happen
// when the routine needs the value, so a field edited during a wait is
// stored with its new text.
class SendView {
 public:
  virtual ~SendView() = default;
  virtual CommandFieldTexts fields() = 0;
  virtual QString networkEntry() = 0;
  virtual bool directToFile() = 0;
  virtual QString fullFileName() = 0;
  virtual bool requestForm() = 0;
  // The wait indicator on with a language text, and off (with a repaint).
  virtual void showWait(int textNumber) = 0;
  virtual void hideWait() = 0;
  // The reply display: emptied, then fed piece by piece; replyText() is
  // everything it holds, as received.
  virtual void clearReply() = 0;
  virtual void appendReply(const QString &piece) = 0;
  virtual QString replyText() = 0;
  virtual void setInfoSize(const QString &text) = 0;
  // Each exchange as the session log keeps it, once it has ended.
  virtual void exchangeEnded(const LogEntry &entry) { (void)entry; }
  // "Check for errors after each command": the current-errors request
  // follows each exchange and its meanings join the exchange's entry.
  virtual bool checkErrors() { return false; }
  // Where the check keeps its last reading between sends; without one,
  // every checked command reads the list before it too.
  virtual ErrorListReading *errorReading() { return nullptr; }
};

// The longest command the send routine sends; a longer one is refused with
// a message, never cut.
inline constexpr qsizetype kMaxCommandBytes = 32767;

// The command the window's fields make, with the network number of the
// chosen entry.
QString ComposeFromFields(const CommandFieldTexts &fields, bool checkNetwork, const QString &networkEntry);

// One send from the main window, start to end. While another operation of
// the session runs, the send is refused and the session says so.
void SendCommand(CGen &settings, links::LinkSession &session, SendView &view);

// The operator's stop of the wait indicator: ends the running wait.
void StopWaiting(links::LinkSession &session);

// Creates (or overwrites) `fileName` with `text` and a line end; failures are
// reported with texts 400 (open) and 401 (write). An empty name does nothing.
bool WriteReplyFile(const QString &fileName, const QString &text);

// Keeps the five fields in the per-user store, section "DirizUrevu".
void StoreCommandFields(const CommandFieldTexts &fields);

}  // namespace vastrel
