/*
 * Sends one command file over a FileLink and reports how far it got. The bytes come either from
 * the named file or, when no name is given, from the caller's buffer written to a temporary file.
 * When error checking is on, the printer's error list is read once before the send and once after
 * it. The file is then sent unchanged or through InterpretTTForm. The link's finish and
 * acknowledgement wait follow, then the link is closed or abandoned. Each phase feeds a
 * SendReport, whose text() gives the end message and whose fields logSend turns into a session log
 * row. The global stop flag is cleared at the start and checked after every phase. Helpers for the
 * stop check, the event-keeping pause and the switch to programming mode share that flag.
 */
#include "files/file_sender.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "files/command_text.h"
#include "link/event_wait.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"
#include "shell/language_texts.h"
#include "shell/printer_errors.h"

namespace vastrel::files {

namespace {

// A null callback is skipped, so a send can run with no wait indicator at all.
void showWait(SendEnvironment &env, int textNumber) {
  if (env.showWait) env.showWait(textNumber);
}

// A send that could not go on: the reason is shown with the run's own text.
void reportFailure(const QString &description) {
  RaiseError(ToCodePage(description));
  ReportError(2407);
}

// The view only borrows the reply's bytes. That holds because the numbers are parsed inside the
// call, while the reply is still alive.
std::vector<int> errorNumbers(const QByteArray &reply) {
  return ErrorNumbersInReply(std::string_view(reply.constData(), std::size_t(reply.size())));
}

// The language used for printer error words follows the section of the current interface language.
PrinterErrorLanguage errorLanguage() { return PrinterErrorLanguageOf(Language().section()); }

// The send as one row of the session log: the file and its form, how far it
// got and what the printer said.
void logSend(const SendEnvironment &env, const QString &path, bool unchanged, SendOutcome outcome,
             const SendReport &report, const QString &reason) {
  // With no logger set, no entry is built at all.
  if (!env.logged) return;
  LogEntry e;
  e.time = QDateTime::currentDateTime();
  e.link = report.tally.address;
  // The printer number goes into the row only when a first start code is configured. Otherwise the
  // field keeps its default.
  if (!env.codes.before1.isEmpty()) e.printer = env.codes.networkNumber;
  const QString what = QStringLiteral("%1 (%2)").arg(
      path, unchanged ? QStringLiteral("unchanged") : QStringLiteral("interpreted"));
  e.sent = QByteArray::fromStdString(ToCodePage(what));
  // LinkFailed is split by the tally: a printer that went away becomes PeerClosed, and any other
  // link failure becomes LinkError.
  switch (outcome) {
    case SendOutcome::Sent: e.end = ExchangeEnd::Complete; break;
    case SendOutcome::Stopped: e.end = ExchangeEnd::Stopped; break;
    case SendOutcome::NotOpened: e.end = ExchangeEnd::LinkError; break;
    case SendOutcome::Unreadable: e.end = ExchangeEnd::Refused; break;
    case SendOutcome::LinkFailed:
      e.end = report.tally.printerGone ? ExchangeEnd::PeerClosed : ExchangeEnd::LinkError;
      break;
  }
  // An explicit reason, such as a file read or write error, wins over the report text. The report
  // text is built without error words because those go into the errors field below.
  e.detail = reason.isEmpty() ? report.text(outcome, false) : reason;
  // Errors are logged only when the list was read before and after the send and at least one
  // number was added.
  if (report.refusals && !report.refusals->empty()) {
    e.errors = report.refusalWords;
    e.printerErrors = true;
  }
  env.logged(e);
}

}  // namespace

SendOutcome SendAFileTo(const QString &folderIn, const QString &fileIn, const QString &form, QByteArray &box,
                        SendEnvironment &env) {
  showWait(env, 1806);
  // An earlier stop, the operator's or one left by the links, is no part
  // of this send.
  ClearStopToSend();
  // If the link cannot be opened, the function returns at once, with no log row, no report and no
  // error message.
  if (!env.link->open()) return SendOutcome::NotOpened;

  QString folder = folderIn;
  QString file = fileIn;
  bool temporary = false;
  QString error;
  // Only the exact unchanged form name sends bytes as they are. Any other form string is
  // interpreted.
  const bool unchangedForm = form == QLatin1String(kFormUnchanged);
  // An empty folder or an empty file name means the caller's buffer is sent. It goes into the
  // editor's folder, or the program folder when the editor has none.
  if (folder.isEmpty() || file.isEmpty()) {
    folder = env.currentPathOnly.isEmpty() ? env.programFolder : env.currentPathOnly;
    file = QString::fromLatin1(kTempCommandFile);
    temporary = true;
    // The buffer is written to disk so that both send paths can work from a file path. On failure
    // the link opened above is closed again.
    if (!WriteBytes(JoinFolder(folder, file), box, &error)) {
      env.link->close();
      showWait(env, 0);
      reportFailure(error + QStringLiteral(": ") + JoinFolder(folder, file));
      // The log names the operator's text when one is known, not the temporary copy.
      logSend(env, env.textName.isEmpty() ? JoinFolder(folder, file) : env.textName, unchangedForm,
              SendOutcome::Unreadable, {}, error);
      return SendOutcome::Unreadable;
    }
  } else if (!ReadBytes(JoinFolder(folder, file), box, &error)) {
    env.link->close();
    showWait(env, 0);
    reportFailure(error + QStringLiteral(": ") + JoinFolder(folder, file));
    logSend(env, JoinFolder(folder, file), unchangedForm, SendOutcome::Unreadable, {}, error);
    return SendOutcome::Unreadable;
  } else if (env.loaded) {
    env.loaded(box);
  }
  const QString path = JoinFolder(folder, file);

  SendReport report;
  // In programming mode the printer is never asked for its errors, whatever the error-check
  // setting says.
  const bool checking = env.errorCheck && !env.firmware;
  // If the framed ZZ request cannot be encoded in Windows-1252, no error list is read. The report
  // then records that there was no reply.
  const std::optional<QByteArray> errorRequest = ToWindows1252(
      ComposeCommand(QStringLiteral("ZZ"), env.codes.before1, env.codes.middle1 + env.codes.middle2,
                     env.codes.after1, {}, env.codes.networkNumber));
  std::optional<std::vector<int>> errorsBefore;
  if (checking && errorRequest) {
    if (const auto reply = env.link->ask(*errorRequest)) errorsBefore = errorNumbers(*reply);
  }
  // The link's running count is taken after the ZZ exchange. This lets text() subtract bytes that
  // were handed on before the file itself.
  report.handedBefore = env.link->tally().handedOn;

  showWait(env, 1807);
  SendOutcome outcome = SendOutcome::Sent;
  if (unchangedForm) {
    // The total is the size of the file on disk. For a temporary file that size equals the buffer
    // just written.
    report.bytesTotal = QFileInfo(path).size();
    // Lines are counted by '\n', so "A\nB" counts as 1 line. A firmware send keeps linesTotal at
    // 0, so text() reports bytes only.
    if (!env.firmware) report.linesTotal = box.count('\n');
    const Progress shown = [&](qint64 sent, qint64 total) {
      report.bytesDone = sent;
      if (env.progress) env.progress(sent, total);
    };
    // Firmware lines are not acknowledged by a printer in programming mode.
    const bool sent = env.firmware ? env.link->sendFile(path, shown) : env.link->sendCommandFile(path, shown);
    // A link that fails wins over a stop. A send that completed while a stop was requested counts
    // as Stopped.
    if (!sent)
      outcome = SendOutcome::LinkFailed;
    else if (StopToSendRequested())
      outcome = SendOutcome::Stopped;
  } else {
    TTFormContext context;
    context.codes = env.codes;
    context.commandFolder = folder;
    context.graphicFolder = env.programFolder;
    context.deviceName = env.deviceName;
    context.link = env.link;
    context.library = env.library;
    // The whole is shown only once the link has delivered the last byte.
    context.progress = [&env](qint64 read, qint64 total) {
      // The value is capped one below the total, so 100 of 100 is shown as 99. The full value is
      // shown only after a successful end.
      if (env.progress) env.progress(std::min(read, total - 1), total);
    };
    context.stopRequested = env.stopRequested ? env.stopRequested : EventsAndStopCheck();
    // The buffer is decoded byte for byte as Latin-1 before it is interpreted.
    const TTFormResult result = InterpretTTForm(QString::fromLatin1(box), context);
    report.linesRead = result.linesRead;
    report.linesTotal = result.linesTotal;
    // For the interpreted form, the reported position is in characters of the decoded text, while
    // the total is in bytes of the buffer.
    report.bytesDone = result.position;
    report.bytesTotal = box.size();
    if (result.linkFailed)
      outcome = SendOutcome::LinkFailed;
    else if (!result.completed)
      outcome = SendOutcome::Stopped;
  }
  // A failed flush is put down to the operator when a stop was requested, and to the link
  // otherwise.
  if (outcome == SendOutcome::Sent && !env.link->finish())
    outcome = StopToSendRequested() ? SendOutcome::Stopped : SendOutcome::LinkFailed;
  // Every line's acknowledgement is awaited while the printer goes on
  // answering, and also after a failure: a printer that went away after
  // acknowledging some lines is told as such.
  bool allAcknowledged = false;
  // A stopped send and a firmware send skip the wait for acknowledgements. A link failure still
  // waits.
  if (outcome != SendOutcome::Stopped && !env.firmware) {
    allAcknowledged = env.link->awaitAcknowledgements();
    if (StopToSendRequested()) outcome = SendOutcome::Stopped;
  }
  // A stopped send abandons the link instead of closing it. The tally is read only after that, so
  // it counts what really went out.
  if (outcome == SendOutcome::Stopped) {
    env.link->abandon();
    report.tally = env.link->tally();
    if (unchangedForm) report.linesRead = report.tally.linesDelivered;
  } else {
    report.tally = env.link->tally();
    if (unchangedForm) report.linesRead = report.tally.linesDelivered;
    // A send that otherwise succeeded still ends as LinkFailed when the printer went away during
    // it.
    if (report.tally.printerGone) outcome = SendOutcome::LinkFailed;
    // The list is asked for only once no acknowledgement is owed, so a late
    // "OK" cannot pass for the end of its reply.
    if (checking && errorsBefore && outcome == SendOutcome::Sent) {
      // Example: 40 lines delivered and 37 acknowledged gives "3 lines still unacknowledged". The
      // count is clamped at 0.
      if (!allAcknowledged) {
        report.errorCheckFailure =
            QStringLiteral("error list not read: %1 lines still unacknowledged")
                .arg(std::max<qint64>(0, report.tally.linesDelivered - report.tally.acknowledged));
      } else if (const auto reply = env.link->ask(*errorRequest)) {
        // Only numbers added between the two lists count as refusals. Numbers that were already
        // listed before the send are not blamed on this file.
        const ErrorListChange change = ErrorsAddedBetween(*errorsBefore, errorNumbers(*reply));
        report.refusals = change.added;
        // A list that read the same may still hide repeats of its one number.
        report.refusalsAtLeast = change.atLeast || !change.known;
        report.refusalWords =
            FromCodePage(DescribeErrors(*report.refusals, errorLanguage()), Language().charset());
      } else {
        report.errorCheckFailure = QStringLiteral("no reply to the error list request");
      }
    } else if (checking && !errorsBefore) {
      report.errorCheckFailure = QStringLiteral("no reply to the error list request");
    }
    env.link->close();
  }
  // The interpreted form reaches full progress only here, after the link and the acknowledgements
  // have succeeded.
  if (outcome == SendOutcome::Sent && !unchangedForm && env.progress) env.progress(box.size(), box.size());
  showWait(env, 0);
  // The temporary file is deleted whatever the outcome was.
  if (temporary) QFile::remove(path);
  // The link's failure text is read after the close or abandon, so it includes any error raised
  // there.
  report.failure = env.link->failureText();
  if (env.report) *env.report = report;
  logSend(env, temporary && !env.textName.isEmpty() ? env.textName : path, unchangedForm, outcome, report,
          {});
  // Only a link failure raises an error message. Sent and Stopped only return their outcome and
  // leave the message to the caller.
  if (outcome == SendOutcome::LinkFailed) reportFailure(report.text(outcome) + QStringLiteral(": ") + path);
  return outcome;
}

// The position text shows lines only when a line total is known, as in "12 of 40 lines (300 of
// 1000 bytes)". Otherwise it reads "300 of 1000 bytes".
QString SendReport::text(SendOutcome outcome, bool withErrorWords) const {
  QString out;
  const QString far = linesTotal > 0 ? QStringLiteral("%1 of %2 lines (%3 of %4 bytes)")
                                           .arg(linesRead)
                                           .arg(linesTotal)
                                           .arg(bytesDone)
                                           .arg(bytesTotal)
                                     : QStringLiteral("%1 of %2 bytes").arg(bytesDone).arg(bytesTotal);
  switch (outcome) {
    case SendOutcome::Sent: out = QStringLiteral("Sent %1").arg(far); break;
    case SendOutcome::Stopped: out = QStringLiteral("Stopped after %1").arg(far); break;
    // This branch covers LinkFailed, NotOpened and Unreadable.
    default:
      if (tally.printerGone) {
        out = QStringLiteral("Not sent whole: the printer went away after acknowledging %1 of %2 lines")
                  .arg(tally.acknowledged)
                  .arg(tally.linesDelivered);
      } else {
        out = QStringLiteral("Not sent whole, stopped after %1").arg(far);
        if (!failure.isEmpty()) out += QStringLiteral(" - ") + failure;
      }
      break;
  }
  // What the printer can have received, then what it said of it.
  const qint64 reached =
      std::max<qint64>(0, (tally.reachedAtMost >= 0 ? tally.reachedAtMost : tally.delivered) - handedBefore);
  // A successful send with no upper bound adds no byte figure, since then the delivered bytes are
  // the whole file.
  if (tally.reachedAtMost >= 0)
    out += QStringLiteral("; at most %1 bytes reached the printer").arg(reached);
  else if (outcome != SendOutcome::Sent)
    out += QStringLiteral("; %1 bytes delivered").arg(reached);
  out += QStringLiteral("; %1 lines delivered").arg(tally.linesDelivered);
  // Example: 40 acknowledged with 2 refused reads "38 acknowledged without error, 2 refused".
  if (refusals) {
    const qint64 refused = qint64(refusals->size());
    out += QStringLiteral(", %1 acknowledged without error, %2%3 refused")
               .arg(std::max<qint64>(0, tally.acknowledged - refused))
               .arg(refusalsAtLeast ? QStringLiteral("at least ") : QString())
               .arg(refused);
    if (refused > 0 && withErrorWords) out += QStringLiteral(": ") + refusalWords;
  } else {
    out += QStringLiteral(", %1 acknowledged (errors not checked)").arg(tally.acknowledged);
    if (!errorCheckFailure.isEmpty()) out += QStringLiteral(" - ") + errorCheckFailure;
  }
  // The first few other replies, and how many more there were.
  constexpr qsizetype kShown = 5;
  // With 8 other replies, the first 5 are joined with " | " and " and 3 more" is added.
  if (!tally.otherReplies.isEmpty())
    out += QStringLiteral("; replies: ") + tally.otherReplies.mid(0, kShown).join(QStringLiteral(" | "));
  if (tally.otherReplies.size() > kShown)
    out += QStringLiteral(" and %1 more").arg(tally.otherReplies.size() - kShown);
  return out;
}

// The timer is shared, so every copy of the returned function uses one clock. Events run on the
// first call and then at most every 10 ms, while the stop flag is read on each call.
std::function<bool()> EventsAndStopCheck() {
  auto clock = std::make_shared<QElapsedTimer>();
  return [clock] {
    if (!clock->isValid() || clock->elapsed() >= 10) {
      links::EventWait::processEvents();
      clock->start();
    }
    return StopToSendRequested();
  };
}

// The pause sleeps in slices of at most 100 ms, so 5000 ms takes about 50 slices. The stop check
// runs after each slice, and a null stop never ends the pause early.
bool PauseKeepingEventsFlowing(int ms, const std::function<bool()> &stop) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    links::EventWait::sleep(static_cast<int>(std::min<qint64>(ms - clock.elapsed(), 100)));
    if (stop && stop()) return false;
  }
  return true;
}

// The stop flag is cleared first, so an earlier stop cannot cancel the switch. If the open fails,
// the function returns false without touching the link again.
bool SwitchToProgrammingMode(SendEnvironment &env, int pauseMs) {
  const FrameCodes &f = env.codes;
  const QString command = ComposeCommand(QStringLiteral("CIPROG"), f.before1, f.middle1 + f.middle2, f.after1,
                                         {}, f.networkNumber);
  ClearStopToSend();
  if (!env.link->open()) return false;
  // The pause counts from the moment the command has left for the printer.
  bool ok = env.link->sendString(command) && env.link->finish();
  if (ok) ok = PauseKeepingEventsFlowing(pauseMs, env.stopRequested);
  // Success closes the link normally. A failed send or a stopped pause abandons it.
  if (ok)
    env.link->close();
  else
    env.link->abandon();
  return ok;
}

}  // namespace vastrel::files
