#include "shell/send_path.h"

#include <QFile>

#include <user_store.h>

#include "link/comm_serial.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "link/reply_end.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/command_fields.h"
#include "shell/dialogs.h"
#include "shell/main_module.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

QString latin1(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// What the operator sees while a command waits, in the session's refusal
// note: the command without its framing.
QString waitingFor(const QString &typed) {
    return QStringLiteral("waiting for the reply to ") + typed.left(40);
}

// Open, exchange, close (nothing lost) over the session's link. The reply
// pieces go to the display as they come; false when the link did not open.
bool exchange(CGen &g, links::LinkSession &session, const QString &command, bool waitForReply,
              SendView &view, QByteArray &reply) {
    session.setSettings(links::LinkSettingsOf(g));
    links::setGlobWaitClicked(false);
    const links::StopToken stop = [&session] {
        return links::waitFlags().GlobWaitClicked || session.stopRequested();
    };
    links::PrinterLink &link = session.link();
    view.showWait(1806);
    if (const links::LinkFailure f = link.open(stop)) {
        view.hideWait();
        links::showMessage(links::languageText(f.textNumber), f.detail);
        return false;
    }
    view.clearReply();
    view.showWait(1805);
    // Without the request form nothing is awaited: whatever is there already is the reply.
    const uint8_t flags = waitForReply ? links::kReplyOkLf : links::kReplyAtOnce | links::kReplyWhileEmpty;
    const links::ExchangeResult r =
        link.exchange(links::textToBytes(command), flags, stop,
                      [&view](const QByteArray &piece) { view.appendReply(links::bytesToText(piece)); });
    reply = r.reply;
    link.close();
    // What the printer said while the link closed belongs to this reply.
    const QByteArray late = link.takeReceived();
    if (!late.isEmpty()) {
        reply += late;
        view.appendReply(links::bytesToText(late));
    }
    if (r.failure) links::showMessage(links::languageText(r.failure.textNumber), r.failure.detail);
    return true;
}

}  // namespace

QString ComposeFromFields(const CommandFieldTexts &f, bool checkNetwork, const QString &entry) {
    // The middle fields are joined first, so a token may span the two.
    return ComposeCommand(f.toSend, f.before, f.middle1 + f.middle2, f.after, QString(),
                          NetworkNumberText(checkNetwork, entry));
}

void StopWaiting(links::LinkSession &session) {
    links::setGlobWaitClicked(true);
    session.requestStop();
}

void SendCommand(CGen &g, links::LinkSession &session, SendView &view) {
    const QString typed = view.fields().toSend;
    const auto activity = session.begin(waitingFor(typed));
    if (!activity) {
        session.refuse();
        return;
    }
    const QString entry = view.networkEntry();
    const QString command = ComposeFromFields(view.fields(), g.CheckNetwork, entry);
    g.ExportToClassComm();
    const bool toFile = view.directToFile();
    QByteArray reply;
    // The reply file's form waits for "OK" LF; the window's own waits only with the request form.
    if (!exchange(g, session, command, toFile || view.requestForm(), view, reply)) return;
    view.hideWait();
    const QString text = links::bytesToText(reply);
    if (toFile) {
        MainModule().replyBuffer = reply.toStdString();
        const QString file = view.fullFileName();
        if (!file.isEmpty()) WriteReplyFile(file, text);
        view.setInfoSize(InfoSizeText(SummaryForm::LinkFront, text, Tr(353)));
    } else {
        view.setInfoSize(InfoSizeText(SummaryForm::Window, view.replyText(), Tr(353)));
    }

    if (view.fields().toSend == QLatin1String(kDeleteAllGraphics)) {
        // The printer's graphics are gone: so is the library's record of them.
        ZivaLibrary::instance().DeleteGlobalGraphicsFile(
            GraphicsRecordName(latin1(g.NumPort)).toStdString(),
            GraphicsRecordNumber(g.CheckNetwork, entry));
    }
    StoreCommandFields(view.fields());
}

bool WriteReplyFile(const QString &fileName, const QString &text) {
    if (fileName.isEmpty()) return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        RaiseError(file.errorString().toStdString());
        ReportError(400);
        return false;
    }
    QByteArray bytes = links::textToBytes(text);
    bytes += "\r\n";
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        RaiseError(file.errorString().toStdString());
        ReportError(401);
    }
    file.close();
    return written;
}

void StoreCommandFields(const CommandFieldTexts &f) {
    const QString app = platform::applicationTitle();
    const QString section = QString::fromLatin1(kCommandFieldsSection);
    // The order of kCommandFields.
    const QString values[] = {f.before, f.after, f.middle1, f.middle2, f.toSend};
    static_assert(std::size(kCommandFields) == std::size(values));
    for (size_t i = 0; i < std::size(values); ++i)
        platform::SaveSetting(app, section, QString::fromLatin1(kCommandFields[i]), values[i]);
}

}  // namespace vastrel
