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

// Language texts of the error check.
enum CheckText {
  kTextListFullOfOne = 5271,
  kTextListNotRead = 5272,
};

QString errorWords(const std::vector<int> &numbers) {
  return FromCodePage(DescribeErrors(numbers, errorLanguage()), Language().charset());
}

// The meanings of the numbers a current-errors reply carries, into the entry.
void setErrorWords(LogEntry &entry, const QByteArray &reply) {
  const std::vector<int> numbers = ErrorNumbersInReply(reply.toStdString());
  if (numbers.empty()) return;
  entry.errors = errorWords(numbers);
  entry.printerErrors = std::any_of(numbers.begin(), numbers.end(), [](int n) { return n != 0; });
}

bool isErrorRequest(const QString &body) { return body.trimmed() == QLatin1String("ZZ"); }

// The error list of a current-errors exchange; nothing when no list came.
// A reply is whole at its "OK", or at the silence after its last data (a
// printer that sends no "OK" ends so).
std::optional<std::vector<int>> errorListIn(const LogEntry &entry) {
  const bool whole =
      entry.end == ExchangeEnd::Complete || (entry.end == ExchangeEnd::TimedOut && !entry.reply.isEmpty());
  if (!whole) return std::nullopt;
  std::vector<int> numbers = ErrorNumbersInReply(entry.reply.toStdString());
  // Even an empty list answers "Z00".
  if (numbers.empty()) return std::nullopt;
  return numbers;
}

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
  // The error check: the list as it stood before this command, read now
  // unless the last reading is still current (nothing else has talked to
  // this printer since).
  const bool checking = view.checkErrors() && !isErrorRequest(typed);
  ErrorListReading own;
  ErrorListReading &reading = view.errorReading() ? *view.errorReading() : own;
  const QString where = sent.link + QLatin1Char('#') + sent.printer;
  const quint64 operation = session.operations();
  auto readErrorList = [&](LogEntry &log) -> std::optional<std::vector<int>> {
    ErrorCheckView checkView(view);
    log.errorCheck = true;
    log.link = sent.link;
    log.printer = sent.printer;
    const auto request = ToWindows1252(ComposeFromFields(checkView.fields(), g.CheckNetwork, entry));
    if (!request || !exchange(g, session, *request, true, checkView, log)) return std::nullopt;
    setErrorWords(log, log.reply);
    // A reading blames nobody by itself.
    log.printerErrors = false;
    return errorListIn(log);
  };
  std::optional<std::vector<int>> listBefore;
  if (checking) {
    if (reading.valid && reading.printer == where && reading.operation + 1 == operation) {
      listBefore = reading.numbers;
    } else {
      LogEntry before;
      listBefore = readErrorList(before);
      view.exchangeEnded(before);
      if (before.end == ExchangeEnd::LinkError || before.end == ExchangeEnd::Stopped) {
        view.hideWait();
        return;
      }
    }
  }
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
  if (isErrorRequest(typed)) {
    setErrorWords(sent, sent.reply);
    // The operator's own reading of the list serves the next check too.
    if (const auto numbers = errorListIn(sent)) reading = {*numbers, where, operation, true};
  }
  std::optional<LogEntry> check;
  const bool failed = sent.end == ExchangeEnd::LinkError || sent.end == ExchangeEnd::PeerClosed ||
                      sent.end == ExchangeEnd::Stopped;
  if (checking && !failed) {
    check.emplace();
    const std::optional<std::vector<int>> after = readErrorList(*check);
    if (!after || !listBefore) {
      sent.errors = Tr(kTextListNotRead);
      sent.errorsUnclear = true;
    } else if (const ErrorListChange change = ErrorsAddedBetween(*listBefore, *after); !change.known) {
      sent.errors = Tr(kTextListFullOfOne).arg(after->back());
      sent.errorsUnclear = true;
    } else {
      // Only what the list gained is this command's; older errors stay
      // with the commands they came from.
      sent.printerErrors = !change.added.empty();
      sent.errors = errorWords(sent.printerErrors ? change.added : std::vector<int>{0});
      check->printerErrors = sent.printerErrors;
    }
    if (after)
      reading = {*after, where, operation, true};
    else
      reading.valid = false;
  } else if (sent.end == ExchangeEnd::Complete && !isErrorRequest(typed)) {
    sent.unchecked = true;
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
