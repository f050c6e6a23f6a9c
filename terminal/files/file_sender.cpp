#include "files/file_sender.h"

#include <QElapsedTimer>
#include <QFile>

#include <memory>

#include "files/command_text.h"
#include "link/event_wait.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"

namespace vastrel::files {

namespace {

void showWait(SendEnvironment &env, int textNumber)
{
    if (env.showWait)
        env.showWait(textNumber);
}

// A send that could not go on: the reason is shown with the run's own text.
void reportFailure(const QString &description)
{
    RaiseError(ToCodePage(description));
    ReportError(2407);
}

}  // namespace

SendOutcome SendAFileTo(const QString &folderIn, const QString &fileIn, const QString &form,
                        QByteArray &box, SendEnvironment &env)
{
    showWait(env, 1806);
    if (!env.link->open())
        return SendOutcome::NotOpened;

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
    if (form == QLatin1String(kFormUnchanged)) {
        if (!env.link->sendFile(path, env.progress))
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
        context.progress = env.progress;
        context.stopRequested = env.stopRequested ? env.stopRequested : EventsAndStopCheck();
        const TTFormResult result = InterpretTTForm(QString::fromLatin1(box), context);
        if (result.linkFailed)
            outcome = SendOutcome::LinkFailed;
        else if (!result.completed)
            outcome = SendOutcome::Stopped;
    }
    env.link->close();
    showWait(env, 0);
    if (temporary)
        QFile::remove(path);
    if (outcome == SendOutcome::LinkFailed)
        reportFailure(QStringLiteral("the printer link stopped taking data: ") + path);
    return outcome;
}

std::function<bool()> EventsAndStopCheck()
{
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock] {
        if (!clock->isValid() || clock->elapsed() >= 10) {
            links::EventWait::processEvents();
            clock->start();
        }
        return StopToSendRequested();
    };
}

bool PauseKeepingEventsFlowing(int ms, const std::function<bool()> &stop)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        links::EventWait::sleep(static_cast<int>(std::min<qint64>(ms - clock.elapsed(), 100)));
        if (stop && stop())
            return false;
    }
    return true;
}

bool SwitchToProgrammingMode(SendEnvironment &env, int pauseMs)
{
    const FrameCodes &f = env.codes;
    const QString command = ComposeCommand(QStringLiteral("CIPROG"), f.before1,
                                           f.middle1 + f.middle2, f.after1, {}, f.networkNumber);
    if (!env.link->open())
        return false;
    ClearStopToSend();
    bool ok = env.link->sendString(command);
    if (ok)
        ok = PauseKeepingEventsFlowing(pauseMs, env.stopRequested);
    env.link->close();
    return ok;
}

}  // namespace vastrel::files
