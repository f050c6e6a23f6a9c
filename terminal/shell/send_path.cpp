#include "shell/send_path.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include <user_store.h>

#include "link/comm_all_devices.h"
#include "link/comm_serial.h"
#include "link/direct_exchange.h"
#include "link/link_globals.h"
#include "link/reply_end.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/command_fields.h"
#include "shell/dialogs.h"
#include "shell/language_texts.h"
#include "shell/main_module.h"
#include "shell/printer_errors.h"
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
bool sendThroughLinkFront(CGen &g, const QString &command, SendView &view, bool &stopped) {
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
    stopped = stoppedLinkFrontWait;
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

// True when the TCP/IP exchange got as far as a connection.
void sendThroughWindow(CGen &g, const QString &command, SendView &view, bool &connected) {
    view.showWait(1805);
    links::DirectExchangeView shown;
    shown.waitMessage = [&view](int text) { view.showWait(text); };
    shown.waitOff = [&view] { view.hideWait(); };
    shown.clearReply = [&view, &connected] {
        connected = true;
        view.clearReply();
    };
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

QString linkName(const CGen &g) {
    switch (g.CommunicationUsed) {
    case links::kLinkTcpIp:
        return QStringLiteral("TCP/IP %1:%2")
            .arg(g.cComm.cCommTcpIpPort.Adress)
            .arg(g.cComm.cCommTcpIpPort.NumPortClient);
    case links::kLinkSerial:
        return QStringLiteral("COM%1 (%2)")
            .arg(g.cComm.cCommSerialPort.NumPort)
            .arg(links::Serial_PortName(g.cComm.cCommSerialPort.NumPort));
    default:
        return QStringLiteral("-");
    }
}

// A current-errors request run beside the window: its reply goes to the log,
// not into the reply display, the reply file or the summary.
class ErrorCheckView final : public SendView {
public:
    explicit ErrorCheckView(SendView &view) : view_(view) {}
    CommandFieldTexts fields() override {
        CommandFieldTexts f = view_.fields();
        f.toSend = QStringLiteral("ZZ");
        return f;
    }
    QString networkEntry() override { return view_.networkEntry(); }
    bool directToFile() override { return view_.directToFile(); }
    QString fullFileName() override { return {}; }
    bool requestForm() override { return true; }
    void showWait(int textNumber) override { view_.showWait(textNumber); }
    void hideWait() override {}
    void clearReply() override { reply_.clear(); }
    void appendReply(const QString &piece) override { reply_ += piece; }
    QString replyText() override { return reply_; }
    void setInfoSize(const QString &) override {}
    platform::WinsockControl *tcpClient() override { return view_.tcpClient(); }

private:
    SendView &view_;
    QString reply_;
};

// One exchange, start to end, as the log keeps it. False when the link
// front did not open (nothing was sent).
bool exchange(CGen &g, const QString &command, SendView &view, LogEntry &entry) {
    entry.time = QDateTime::currentDateTime();
    entry.link = linkName(g);
    entry.printer = NetworkNumberText(g.CheckNetwork, view.networkEntry());
    if (view.fields().before.isEmpty()) entry.printer.clear();
    entry.sent = links::textToBytes(command);
    entry.timeoutSeconds = g.cCommGeneral.iTimeOutInSeconds;
    links::clearLastMessage();
    bool stopped = false;
    bool connected = false;
    bool opened = true;
    const bool awaited = view.directToFile() || view.requestForm();
    if (view.directToFile()) {
        opened = sendThroughLinkFront(g, command, view, stopped);
    } else {
        links::setGlobWaitClicked(false);
        sendThroughWindow(g, command, view, connected);
        stopped = links::waitFlags().GlobWaitClicked;
    }
    const QString reply = opened ? view.replyText() : QString();
    entry.reply = links::textToBytes(reply);
    entry.replySize = entry.reply.size();
    const QString failure = links::lastMessage();
    if (!failure.isEmpty()) {
        const bool tcp = g.CommunicationUsed == links::kLinkTcpIp;
        entry.end = tcp && connected && failure.startsWith(links::languageText(1803))
                        ? ExchangeEnd::PeerClosed
                        : ExchangeEnd::LinkError;
        if (entry.end == ExchangeEnd::LinkError) entry.detail = failure;
    } else if (!opened) {
        entry.end = ExchangeEnd::LinkError;
    } else if (!awaited) {
        entry.end = ExchangeEnd::NotAwaited;
    } else if (links::ReplyIsComplete(reply, 0)) {
        entry.end = ExchangeEnd::Complete;
    } else if (stopped) {
        entry.end = ExchangeEnd::Stopped;
    } else {
        entry.end = ExchangeEnd::TimedOut;
    }
    return opened;
}

PrinterErrorLanguage errorLanguage() {
    return PrinterErrorLanguageOf(Language().section());
}

// The meanings of the numbers a current-errors reply carries, into the entry.
void setErrorWords(LogEntry &entry, const QByteArray &reply) {
    const std::vector<int> numbers = ErrorNumbersInReply(reply.toStdString());
    if (numbers.empty()) return;
    entry.errors = FromCodePage(DescribeErrors(numbers, errorLanguage()), Language().charset());
    entry.printerErrors = std::any_of(numbers.begin(), numbers.end(), [](int n) { return n != 0; });
}

bool isErrorRequest(const QString &body) { return body.trimmed() == QLatin1String("ZZ"); }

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
    // The summary of the previous reply must not stand beside this send.
    view.setInfoSize(QString());
    const QString entry = view.networkEntry();
    const QString command = ComposeFromFields(view.fields(), g.CheckNetwork, entry);
    const QByteArray frame = links::textToBytes(command);
    if (frame.size() > kMaxCommandBytes) {
        LogEntry refused;
        refused.time = QDateTime::currentDateTime();
        refused.link = linkName(g);
        refused.sent = frame.left(SessionLog::kCellChars);
        refused.end = ExchangeEnd::Refused;
        refused.detail = Tr(5221).arg(frame.size()).arg(kMaxCommandBytes);
        view.exchangeEnded(refused);
        ShowMessage(ToCodePage(Tr(5228), Language().charset()),
                    ToCodePage(refused.detail, Language().charset()));
        return;
    }
    view.showWait(1806);
    g.ExportToClassComm();
    links::AllDevices_Prepare(&g.cCommGeneral, &g.cComm.cCommSerialPort,
                              g.cComm.cCommTcpIpPort.NumPortClient, g.cComm.cCommTcpIpPort.Adress,
                              0);
    LogEntry sent;
    if (!exchange(g, command, view, sent)) {
        view.exchangeEnded(sent);
        return;
    }
    if (isErrorRequest(view.fields().toSend)) setErrorWords(sent, sent.reply);
    std::optional<LogEntry> check;
    const bool failed = sent.end == ExchangeEnd::LinkError || sent.end == ExchangeEnd::PeerClosed ||
                        sent.end == ExchangeEnd::Stopped;
    if (view.checkErrors() && !failed && !isErrorRequest(view.fields().toSend)) {
        ErrorCheckView checkView(view);
        check.emplace();
        check->errorCheck = true;
        const QString request = ComposeFromFields(checkView.fields(), g.CheckNetwork, entry);
        if (exchange(g, request, checkView, *check)) {
            setErrorWords(*check, check->reply);
            sent.errors = check->errors;
            sent.printerErrors = check->printerErrors;
        }
    }
    view.hideWait();
    view.exchangeEnded(sent);
    if (check) view.exchangeEnded(*check);

    if (view.fields().toSend == QLatin1String(kDeleteAllGraphics)) {
        // The printer's graphics are gone: so is the library's record of them.
        // Without a record the printer had none, and there is nothing to report.
        const QString name = GraphicsRecordName(latin1(g.NumPort));
        const uint16_t number = GraphicsRecordNumber(g.CheckNetwork, entry);
        const QString folder =
            QFileInfo(QString::fromLocal8Bit(ZivaLibrary::instance().path())).absolutePath();
        if (QFileInfo::exists(folder + QLatin1Char('/') + GraphicsRecordFile(name, number)))
            ZivaLibrary::instance().DeleteGlobalGraphicsFile(name.toStdString(), number);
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
