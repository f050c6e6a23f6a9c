#include "shell/send_path.h"

#include <QFile>

#include <user_store.h>

#include "link/comm_all_devices.h"
#include "link/comm_serial.h"
#include "link/direct_exchange.h"
#include "link/link_globals.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/command_fields.h"
#include "shell/dialogs.h"
#include "shell/main_module.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

bool sending = false;
bool linkFrontWaiting = false;
bool stoppedLinkFrontWait = false;

struct SendingMark {
    SendingMark() { sending = true; }
    ~SendingMark() {
        sending = false;
        linkFrontWaiting = false;
    }
};

QString latin1(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Through the link front: open, exchange, close; false when it did not open.
bool sendThroughLinkFront(CGen &g, const QString &command, SendView &view) {
    if (!links::AllDevices_Open(&g.cComm, &g.cCommGeneral, {}, nullptr, 0)) {
        view.hideWait();
        return false;
    }
    view.showWait(1805);
    linkFrontWaiting = true;
    stoppedLinkFrontWait = false;
    links::AllDevices_SendAndReceive(command, 0);
    linkFrontWaiting = false;
    // A stop from the wait indicator must not cancel later waits of the front.
    if (stoppedLinkFrontWait) links::setCancelFlag(false);
    links::AllDevices_Close();
    const QString reply = links::AllDevices_Reply();
    MainModule().replyBuffer = links::textToBytes(reply).toStdString();
    // The operator sees what came back even when it also goes to a file.
    view.clearReply();
    view.appendReply(reply);
    const QString file = view.fullFileName();
    if (!file.isEmpty()) WriteReplyFile(file, reply);
    view.setInfoSize(InfoSizeText(SummaryForm::LinkFront, reply, Tr(353)));
    return true;
}

void sendThroughWindow(CGen &g, const QString &command, SendView &view) {
    view.showWait(1805);
    links::DirectExchangeView shown;
    shown.waitMessage = [&view](int text) { view.showWait(text); };
    shown.waitOff = [&view] { view.hideWait(); };
    shown.clearReply = [&view] { view.clearReply(); };
    shown.appendReply = [&view](const QString &piece) { view.appendReply(piece); };
    const bool request = view.requestForm();
    switch (g.CommunicationUsed) {
    case links::kLinkTcpIp:
        links::DirectTcpIpExchange(command, view.tcpClient(), g.cComm.cCommTcpIpPort,
                                   g.cCommGeneral, request, shown);
        break;
    case links::kLinkSerial:
        // Each send shows its own reply, as the TCP/IP exchange does.
        view.clearReply();
        links::DirectSerialExchange(command, g.cComm.cCommSerialPort, g.cCommGeneral, request,
                                    shown);
        break;
    default:
        break;
    }
    view.setInfoSize(InfoSizeText(SummaryForm::Window, view.replyText(), Tr(353)));
}

}  // namespace

QString ComposeFromFields(const CommandFieldTexts &f, bool checkNetwork, const QString &entry) {
    // The middle fields are joined first, so a token may span the two.
    return ComposeCommand(f.toSend, f.before, f.middle1 + f.middle2, f.after, QString(),
                          NetworkNumberText(checkNetwork, entry));
}

bool SendInProgress() { return sending; }

void StopWaiting() {
    links::setGlobWaitClicked(true);
    if (linkFrontWaiting) {
        stoppedLinkFrontWait = true;
        links::setCancelFlag(true);
    }
}

void SendCommand(CGen &g, SendView &view) {
    if (sending) return;
    const SendingMark mark;
    view.showWait(1806);
    const QString entry = view.networkEntry();
    const QString command = ComposeFromFields(view.fields(), g.CheckNetwork, entry);
    g.ExportToClassComm();
    links::AllDevices_Prepare(&g.cCommGeneral, &g.cComm.cCommSerialPort,
                              g.cComm.cCommTcpIpPort.NumPortClient, g.cComm.cCommTcpIpPort.Adress,
                              0);
    if (view.directToFile()) {
        if (!sendThroughLinkFront(g, command, view)) return;
    } else {
        sendThroughWindow(g, command, view);
    }
    view.hideWait();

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
