#include "shell/send_path.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include <user_store.h>

#include "link/serial_link.h"
#include "link/link_globals.h"
#include "link/link_session.h"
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

QString latin1(const std::string &s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// What the operator sees while a command waits, in the session's refusal
// note: the command without its framing.
QString waitingFor(const QString &typed) {
  return QStringLiteral("waiting for the reply to ") + typed.left(40);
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
    default: return QStringLiteral("-");
  }
}

// How the log tells the end of a wait.
ExchangeEnd endOf(const links::ExchangeResult &r, bool awaited) {
  switch (r.end) {
    case links::ExchangeEnd::Complete: return awaited ? ExchangeEnd::Complete : ExchangeEnd::NotAwaited;
    case links::ExchangeEnd::TimedOut: return ExchangeEnd::TimedOut;
    case links::ExchangeEnd::Stopped: return ExchangeEnd::Stopped;
    case links::ExchangeEnd::PeerClosed: return ExchangeEnd::PeerClosed;
    case links::ExchangeEnd::Failed: break;
  }
  return ExchangeEnd::LinkError;
}

// Open, exchange, close (nothing lost) over the session's link, the reply
// shown piece by piece and the exchange kept in `entry` as the log keeps it.
// False when the link did not open (nothing was sent).
bool exchange(CGen &g, links::LinkSession &session, const QByteArray &bytes, bool waitForReply,
              SendView &view, LogEntry &entry) {
  entry.time = QDateTime::currentDateTime();
  entry.sent = bytes;
  entry.timeoutSeconds = g.cCommGeneral.iTimeOutInSeconds;
  session.setSettings(links::LinkSettingsOf(g));
  links::setGlobWaitClicked(false);
  const links::StopToken stop = [&session] {
    return links::waitFlags().GlobWaitClicked || session.stopRequested();
  };
  links::PrinterLink &link = session.link();
  view.showWait(links::kTextOpening);
  if (const links::LinkFailure f = link.open(stop)) {
    view.hideWait();
    entry.end = f.code == links::kLinkStopped ? ExchangeEnd::Stopped : ExchangeEnd::LinkError;
    entry.detail = f.detail;
    links::showMessage(links::languageText(f.textNumber), f.detail);
    return false;
  }
  view.clearReply();
  view.showWait(links::kTextWaitingForData);
  // Without the request form nothing is awaited: whatever is there already is the reply.
  const uint8_t flags = waitForReply ? links::kReplyOkLf : links::kReplyAtOnce | links::kReplyWhileEmpty;
  const links::ExchangeResult r = link.exchange(
      bytes, flags, stop, [&view](const QByteArray &piece) { view.appendReply(links::bytesToText(piece)); });
  QByteArray reply = r.reply;
  link.close();
  // What the printer said while the link closed belongs to this reply.
  const QByteArray late = link.takeReceived();
  if (!late.isEmpty()) {
    reply += late;
    view.appendReply(links::bytesToText(late));
  }
  entry.reply = reply;
  entry.replySize = reply.size();
  entry.end = endOf(r, waitForReply);
  if (entry.end == ExchangeEnd::LinkError) entry.detail = r.failure.detail;
  if (r.failure) links::showMessage(links::languageText(r.failure.textNumber), r.failure.detail);
  return true;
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

 private:
  SendView &view_;
  QString reply_;
};

PrinterErrorLanguage errorLanguage() { return PrinterErrorLanguageOf(Language().section()); }

// The meanings of the numbers a current-errors reply carries, into the entry.
void setErrorWords(LogEntry &entry, const QByteArray &reply) {
  const std::vector<int> numbers = ErrorNumbersInReply(reply.toStdString());
  if (numbers.empty()) return;
  entry.errors = FromCodePage(DescribeErrors(numbers, errorLanguage()), Language().charset());
  entry.printerErrors = std::any_of(numbers.begin(), numbers.end(), [](int n) { return n != 0; });
}

bool isErrorRequest(const QString &body) { return body.trimmed() == QLatin1String("ZZ"); }

// A command that never went out, in the log and in a message.
void refuse(const CGen &g, SendView &view, const QByteArray &frame, const QString &reason) {
  LogEntry refused;
  refused.time = QDateTime::currentDateTime();
  refused.link = linkName(g);
  refused.sent = frame.left(SessionLog::kCellChars);
  refused.end = ExchangeEnd::Refused;
  refused.detail = reason;
  view.exchangeEnded(refused);
  ShowMessage(ToCodePage(Tr(5228), Language().charset()), ToCodePage(reason, Language().charset()));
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
  // The summary of the previous reply must not stand beside this send.
  view.setInfoSize(QString());
  const QString entry = view.networkEntry();
  const QString command = ComposeFromFields(view.fields(), g.CheckNetwork, entry);
  QChar missing;
  const std::optional<QByteArray> bytes = ToWindows1252(command, &missing);
  if (!bytes) {
    ShowMessage(GetLanguageText(1802), ToCodePage(MissingCharacterText(missing)));
    return;
  }
  if (bytes->size() > kMaxCommandBytes) {
    refuse(g, view, *bytes, Tr(5221).arg(bytes->size()).arg(kMaxCommandBytes));
    return;
  }
  g.ExportToClassComm();
  const bool toFile = view.directToFile();
  LogEntry sent;
  sent.link = linkName(g);
  sent.printer = NetworkNumberText(g.CheckNetwork, entry);
  if (view.fields().before.isEmpty()) sent.printer.clear();
  // The reply file's form waits for "OK" LF; the window's own waits only with the request form.
  if (!exchange(g, session, *bytes, toFile || view.requestForm(), view, sent)) {
    view.exchangeEnded(sent);
    return;
  }
  const QString text = links::bytesToText(sent.reply);
  if (toFile) {
    MainModule().replyBuffer = sent.reply.toStdString();
    const QString file = view.fullFileName();
    if (!file.isEmpty()) WriteReplyFile(file, text);
    view.setInfoSize(InfoSizeText(SummaryForm::LinkFront, text, Tr(353)));
  } else {
    view.setInfoSize(InfoSizeText(SummaryForm::Window, view.replyText(), Tr(353)));
  }
  if (isErrorRequest(typed)) setErrorWords(sent, sent.reply);
  std::optional<LogEntry> check;
  const bool failed = sent.end == ExchangeEnd::LinkError || sent.end == ExchangeEnd::PeerClosed ||
                      sent.end == ExchangeEnd::Stopped;
  if (view.checkErrors() && !failed && !isErrorRequest(typed)) {
    ErrorCheckView checkView(view);
    check.emplace();
    check->errorCheck = true;
    check->link = sent.link;
    check->printer = sent.printer;
    const auto request = ToWindows1252(ComposeFromFields(checkView.fields(), g.CheckNetwork, entry));
    if (request && exchange(g, session, *request, true, checkView, *check)) {
      setErrorWords(*check, check->reply);
      sent.errors = check->errors;
      sent.printerErrors = check->printerErrors;
    }
  }
  view.hideWait();
  view.exchangeEnded(sent);
  if (check) view.exchangeEnded(*check);

  if (typed == QLatin1String(kDeleteAllGraphics)) {
    // The printer's graphics are gone: so is the library's record of them.
    // Without a record the printer had none, and there is nothing to report.
    const QString name = GraphicsRecordName(latin1(g.NumPort));
    const uint16_t number = GraphicsRecordNumber(g.CheckNetwork, entry);
    const QString folder = QFileInfo(QString::fromLocal8Bit(ZivaLibrary::instance().path())).absolutePath();
    if (QFileInfo::exists(folder + QLatin1Char('/') + GraphicsRecordFile(name, number)))
      ZivaLibrary::instance().DeleteGlobalGraphicsFile(name.toStdString(), number);
  }
  StoreCommandFields(view.fields());
}

bool WriteReplyFile(const QString &fileName, const QString &text) {
  if (fileName.isEmpty()) return false;
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    RaiseError(ToCodePage(file.errorString() + QStringLiteral(": ") + fileName));
    ReportError(400);
    return false;
  }
  QByteArray bytes = links::textToBytes(text);
  bytes += "\r\n";
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  if (!written) {
    RaiseError(ToCodePage(file.errorString() + QStringLiteral(": ") + fileName));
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
  // Each write rewrites and syncs the store: a value already there is left
  // alone, so polling with one command costs no disk writes.
  for (size_t i = 0; i < std::size(values); ++i) {
    const QString key = QString::fromLatin1(kCommandFields[i]);
    const bool same = platform::GetSetting(app, section, key, QString()) == values[i];
    // An empty value is stored too: a key that is missing means the default.
    const bool there =
        !values[i].isEmpty() || platform::GetSetting(app, section, key, QStringLiteral("?")).isEmpty();
    if (!same || !there) platform::SaveSetting(app, section, key, values[i]);
  }
}

}  // namespace vastrel
