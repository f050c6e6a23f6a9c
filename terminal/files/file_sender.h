// The send driver of command files (the editor's and the file window's),
// and the switch of a printer into programming mode before firmware.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "files/file_link.h"
#include "files/tt_form.h"
#include "shell/session_log.h"

namespace vastrel::files {

class FileLibrary;

enum class SendOutcome;

// How a send ended and how far it got, for the end message.
struct SendReport {
  qint64 linesRead = 0;  // lines of the file handled (interpreted form)
  qint64 linesTotal = 0;
  qint64 bytesDone = 0;   // interpreted: characters of the file read;
  qint64 bytesTotal = 0;  // unchanged: bytes delivered
  SendTally tally;
  // Bytes the link had handed on before the file's first byte.
  qint64 handedBefore = 0;
  QString failure;
  // The errors the printer listed during the send, in words; nothing when
  // the list was not read before and after.
  std::optional<std::vector<int>> refusals;
  bool refusalsAtLeast = false;  // the list was full: there may be more
  QString refusalWords;
  // Why the error list could not be read after the send.
  QString errorCheckFailure;
  // "Stopped after ...", "Not sent whole: ...", or the lines sent; then the
  // lines delivered, acknowledged and refused (with the errors in words
  // unless `withErrorWords` is false) and the printer's other replies.
  QString text(SendOutcome outcome, bool withErrorWords = true) const;
};

struct SendEnvironment {
  FileLink *link = nullptr;
  FileLibrary *library = nullptr;
  FrameCodes codes;
  QString deviceName;
  QString programFolder;
  // The editor's folder: the whole-text temporary file goes there.
  QString currentPathOnly;
  // What the session log calls a send of the editor's text: the operator's
  // file, not the temporary copy that goes out.
  QString textName;
  // The wait indicator with a language text; hidden with 0.
  std::function<void(int textNumber)> showWait;
  // The bytes of a named file, once read and before they are sent.
  std::function<void(const QByteArray &bytes)> loaded;
  // Characters or bytes sent so far of the total.
  Progress progress;
  // Lets the window run; true once the operator stopped the send.
  std::function<bool()> stopRequested;
  // Filled at the end of a send when given.
  SendReport *report = nullptr;
  // Reads the printer's error list ("ZZ") before and after the send.
  bool errorCheck = false;
  // The printer is in programming mode: it acknowledges nothing and is not
  // asked for its errors.
  bool firmware = false;
  // The send as one row of the session log, once it has ended.
  std::function<void(const LogEntry &entry)> logged;
};

enum class SendOutcome {
  Sent,
  Stopped,     // the operator stopped it
  NotOpened,   // the link could not be opened: nothing was sent
  Unreadable,  // the file (or the temporary file) could not be read or written
  LinkFailed,  // the link stopped taking data in the middle
};

// Sends a command file. With an empty folder or file, `box` (the editor's
// bytes) is written to "TEMPO_01.CMD" in the editor's folder, sent and the
// file deleted; otherwise `box` takes the named file's bytes first.
// `form` "BinaryNatif" sends the bytes unchanged, any other form
// interprets them.
SendOutcome SendAFileTo(const QString &folder, const QString &file, const QString &form, QByteArray &box,
                        SendEnvironment &env);

// The framed "CIPROG" through its own opening of the link, then a pause
// that keeps events flowing. False when the command did not go out or the
// operator stopped during the pause: the firmware must not follow.
inline constexpr int kProgrammingModePauseMs = 5000;
bool SwitchToProgrammingMode(SendEnvironment &env, int pauseMs = kProgrammingModePauseMs);

// The stop check between lines: lets the window's events run (at most
// every few milliseconds, so a long file is not slowed by it) and says
// whether the operator stopped the send.
std::function<bool()> EventsAndStopCheck();

// Sleeps inside the event loop for `ms`, ending early when `stop` says so.
// True when the whole time passed.
bool PauseKeepingEventsFlowing(int ms, const std::function<bool()> &stop);

}  // namespace vastrel::files
