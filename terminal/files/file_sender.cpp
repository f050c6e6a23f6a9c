#include "files/file_sender.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "files/command_text.h"
#include "link/event_wait.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"

namespace vastrel::files {

namespace {

void showWait(SendEnvironment &env, int textNumber) {
  if (env.showWait) env.showWait(textNumber);
}

// A send that could not go on: the reason is shown with the run's own text.
void reportFailure(const QString &description) {
  RaiseError(ToCodePage(description));
  ReportError(2407);
}

}  // namespace

SendOutcome SendAFileTo(const QString &folderIn, const QString &fileIn, const QString &form, QByteArray &box,
                        SendEnvironment &env) {
  showWait(env, 1806);
  if (!env.link->open()) return SendOutcome::NotOpened;

  QString folder = folderIn;
  QString file = fileIn;
  bool temporary = false;
  QString error;
  if (folder.isEmpty() || file.isEmpty()) {
    folder = env.currentPathOnly.isEmpty() ? env.programFolder : env.currentPathOnly;
    file = QString::fromLatin1(kTempCommandFile);
    temporary = true;
    if (!WriteBytes(JoinFolder(folder, file), box, &error)) {
      env.link->close();
      showWait(env, 0);
      reportFailure(error + QStringLiteral(": ") + JoinFolder(folder, file));
      return SendOutcome::Unreadable;
    }
  } else if (!ReadBytes(JoinFolder(folder, file), box, &error)) {
    env.link->close();
    showWait(env, 0);
    reportFailure(error + QStringLiteral(": ") + JoinFolder(folder, file));
    return SendOutcome::Unreadable;
  } else if (env.loaded) {
    env.loaded(box);
  }
  const QString path = JoinFolder(folder, file);

  showWait(env, 1807);
  ClearStopToSend();
  SendOutcome outcome = SendOutcome::Sent;
  SendReport report;
  if (form == QLatin1String(kFormUnchanged)) {
    report.bytesTotal = QFileInfo(path).size();
    const Progress shown = [&](qint64 sent, qint64 total) {
      report.bytesDone = sent;
      if (env.progress) env.progress(sent, total);
    };
    if (!env.link->sendFile(path, shown))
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
      if (env.progress) env.progress(std::min(read, total - 1), total);
    };
    context.stopRequested = env.stopRequested ? env.stopRequested : EventsAndStopCheck();
    const TTFormResult result = InterpretTTForm(QString::fromLatin1(box), context);
    report.linesRead = result.linesRead;
    report.linesTotal = result.linesTotal;
    report.bytesDone = result.position;
    report.bytesTotal = box.size();
    if (result.linkFailed)
      outcome = SendOutcome::LinkFailed;
    else if (!result.completed)
      outcome = SendOutcome::Stopped;
  }
  if (outcome == SendOutcome::Sent && !env.link->finish())
    outcome = StopToSendRequested() ? SendOutcome::Stopped : SendOutcome::LinkFailed;
  if (outcome == SendOutcome::Sent && form != QLatin1String(kFormUnchanged) && env.progress)
    env.progress(box.size(), box.size());
  env.link->close();
  showWait(env, 0);
  if (temporary) QFile::remove(path);
  report.tally = env.link->tally();
  report.failure = env.link->failureText();
  if (env.report) *env.report = report;
  if (outcome == SendOutcome::LinkFailed) reportFailure(report.text(outcome) + QStringLiteral(": ") + path);
  return outcome;
}

QString SendReport::text(SendOutcome outcome) const {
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
    default:
      out = QStringLiteral("Not sent whole, stopped after %1").arg(far);
      if (!failure.isEmpty()) out += QStringLiteral(" - ") + failure;
      break;
  }
  out += QStringLiteral("; %1 lines acknowledged by the printer").arg(tally.acknowledged);
  // The first few other replies, and how many more there were.
  constexpr qsizetype kShown = 5;
  if (!tally.otherReplies.isEmpty())
    out += QStringLiteral("; replies: ") + tally.otherReplies.mid(0, kShown).join(QStringLiteral(" | "));
  if (tally.otherReplies.size() > kShown)
    out += QStringLiteral(" and %1 more").arg(tally.otherReplies.size() - kShown);
  return out;
}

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

bool PauseKeepingEventsFlowing(int ms, const std::function<bool()> &stop) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    links::EventWait::sleep(static_cast<int>(std::min<qint64>(ms - clock.elapsed(), 100)));
    if (stop && stop()) return false;
  }
  return true;
}

bool SwitchToProgrammingMode(SendEnvironment &env, int pauseMs) {
  const FrameCodes &f = env.codes;
  const QString command = ComposeCommand(QStringLiteral("CIPROG"), f.before1, f.middle1 + f.middle2, f.after1,
                                         {}, f.networkNumber);
  if (!env.link->open()) return false;
  ClearStopToSend();
  bool ok = env.link->sendString(command);
  if (ok) ok = PauseKeepingEventsFlowing(pauseMs, env.stopRequested);
  env.link->close();
  return ok;
}

}  // namespace vastrel::files
