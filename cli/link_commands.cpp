// The commands that talk to a printer: send, send-file and status.
#include "cli.h"
#include "link_options.h"
#include "printer_connection.h"
#include "printer_error_words.h"
#include "progress_bar.h"

#include "files/command_text.h"
#include "files/file_library.h"
#include "files/tt_form.h"
#include "graphics/bmp_convert.h"
#include "link/printer_link.h"
#include "preview/barcodes/code128_data.h"
#include "protocol/constants.h"
#include "protocol/status.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"
#include "shell/line_poll.h"
#include "shell/network_names.h"
#include "text/network_names.h"
#include "text/separator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

namespace ziva_cli {

namespace {

// Size cap for command files and standard input: 256 MiB.
constexpr qint64 kCommandFileLimit = 256 * 1024 * 1024;
// Payloads and unchanged files go to the connection in 64 KiB pieces.
constexpr qint64 kSendPiece = 64 * 1024;

QString q(const char *s) { return QString::fromLatin1(s); }

QString endName(ReplyEnd end) {
  switch (end) {
    case ReplyEnd::Complete: return q("complete");
    case ReplyEnd::TimedOut: return q("timed out");
    case ReplyEnd::PeerClosed: return q("closed");
    case ReplyEnd::Failed: return q("failed");
  }
  // Reached only for a value outside the four enumerators; it gives an empty name.
  return {};
}

QJsonArray errorsJson(const QList<int> &numbers) {
  QJsonArray out;
  // Each error becomes an object holding its number and its meaning, for JSON records.
  for (int n : numbers) out.append(QJsonObject{{q("number"), n}, {q("meaning"), errorMeaning(n)}});
  return out;
}

QString errorsText(const QList<int> &numbers) {
  QStringList words;
  for (int n : numbers) words << describeError(n);
  return words.join(QStringLiteral(", "));
}

// Link setup and framed bytes, or the exit code of bad usage.
struct Prepared {
  std::optional<LinkSetup> setup;
  int exit = kExitOk;
};

Prepared prepare(const Invocation &call) {
  Prepared p;
  QString error;
  p.setup = resolveLink(call.options, error);
  // call.fail prints the message and returns the exit code, which the caller passes on as its own.
  if (!p.setup) p.exit = call.fail(kExitUsage, error);
  return p;
}

std::optional<QByteArray> toBytes(const Invocation &call, const QString &body, const QString &frame) {
  QString error;
  auto bytes = toPrinterBytes(frame, error);
  // The message names the command body that failed to convert, then the converter's reason.
  if (!bytes) call.fail(kExitUsage, body, QStringLiteral("%1: %2").arg(body, error));
  return bytes;
}

std::optional<QByteArray> framed(const Invocation &call, const LinkSetup &setup, const QString &body) {
  // Uses the setup's command framing; framedRequest below uses its request framing.
  return toBytes(call, body, setup.frame(body));
}

// "ZS" and "ZZ" as the main window sends them.
std::optional<QByteArray> framedRequest(const Invocation &call, const LinkSetup &setup, const QString &body) {
  return toBytes(call, body, setup.frameRequest(body));
}

// The printer's current errors ("ZZ"); nothing, after a message, when the
// printer did not answer.
std::optional<QList<int>> readErrors(const Invocation &call, PrinterConnection &link,
                                     const QByteArray &request) {
  const Reply reply = link.exchange(request);
  // Any end other than Complete counts as no answer, including a time-out, and is reported as a
  // link failure.
  if (reply.end != ReplyEnd::Complete) {
    call.fail(kExitLink, link.address(),
              QStringLiteral("reading the error list (ZZ): %1").arg(reply.failure));
    return std::nullopt;
  }
  return errorNumbersInReply(reply.bytes);
}

struct StatusMeaning {
  int16_t code;
  const char *meaning;
};

// The library's status codes, each named by the key words it was found by.
constexpr StatusMeaning kStatusMeanings[] = {
    {6108, "line on: ready"}, {6109, "loading"},       {6110, "building the image"}, {6111, "printing"},
    {6112, "cassette"},       {6113, "break: paused"}, {6114, "initialising"},       {6115, "measuring"},
    {6117, "not recognised"}, {6118, "cancelled"},     {6119, "counting"},           {6120, "warning"},
    {6121, "parked"},
};

QString statusMeaning(int16_t code) {
  for (const StatusMeaning &row : kStatusMeanings)
    if (row.code == code) return q(row.meaning);
  return {};
}

// The messages the command-file interpreter raises (a font or graphic it
// cannot find), as lines on standard error that the summary counts.
class CountingDialogs final : public vastrel::Dialogs {
 public:
  // Never reset; runSendFile compares it before and after each file to see whether that file
  // raised messages.
  int shown = 0;
  void ShowMessage(const std::string &line1, const std::string &line2) override {
    ++shown;
    message(
        QStringLiteral("%1: %2 %3").arg(file, vastrel::FromCodePage(line1), vastrel::FromCodePage(line2)));
  }
  bool AskYesNo(const std::string &l1, const std::string &l2) override {
    ShowMessage(l1, l2);
    // Prints the question and answers no without waiting, since no one can reply.
    return false;
  }
  int AskYesNoCancel(const std::string &l1, const std::string &l2) override {
    ShowMessage(l1, l2);
    // Prints the question and returns 1 without waiting for an answer.
    return 1;
  }
  // The title goes first, like line1 of ShowMessage.
  void MessageBox(const std::string &text, const std::string &title) override { ShowMessage(title, text); }
  // Name put in front of each message; runSendFile sets it for each file.
  QString file;
};

// The library's services for graphics and Code 128 data, called in process.
class CoreFileLibrary final : public vastrel::files::FileLibrary {
 public:
  std::optional<int32_t> versionOld() override { return ziva::protocol::kPrinterGenerationOld; }
  std::optional<int32_t> versionNew() override { return ziva::protocol::kPrinterGenerationNew; }
  // Bitmaps that did not convert; the library has said why on standard error.
  int failures = 0;
  std::optional<int16_t> convertBitmap(const QString &source, const QString &destination,
                                       int32_t version) override {
    const int16_t done = ziva::graphics::bmpToCommandFile(source.toLocal8Bit().constData(),
                                                          destination.toLocal8Bit().constData(), version);
    // Any result other than 1 counts as a failure, and the code is still returned to the
    // interpreter.
    if (done != 1) ++failures;
    return done;
  }
  std::optional<QByteArray> code128Data(const QByteArray &typed) override {
    return QByteArray::fromStdString(
        ziva::preview::convertCode128Data(typed.toStdString(), ziva::preview::Code128Notation::Backslash));
  }
};

// The interpreter's link: what it hands on goes through the connection;
// the line ends of commands (not of payloads) are the lines the printer
// will acknowledge, counted as they are delivered.
class ConnectionFileLink final : public vastrel::files::FileLink {
 public:
  // Holds a reference only, so the connection must outlive this object.
  explicit ConnectionFileLink(PrinterConnection &link) : link_(link) {}
  // Nothing to open: the caller opened the connection before the interpreter runs.
  bool open() override { return true; }
  bool sendString(const QString &text) override {
    QString error;
    const std::optional<QByteArray> bytes = toPrinterBytes(text, error);
    // A conversion failure is printed here and returns false, which the interpreter takes as a
    // failed send.
    if (!bytes) {
      message(error);
      return false;
    }
    return sendBytes(*bytes, true);
  }
  bool sendPayload(const QByteArray &bytes) override {
    // Payload pieces are sent with command false, so their line ends are not counted as
    // acknowledged lines. Sending stops at the first failed piece.
    for (qsizetype at = 0; at < bytes.size(); at += kSendPiece)
      if (!sendBytes(bytes.mid(at, kSendPiece), false)) return false;
    return true;
  }
  // The whole file is read into memory under the command-file limit and sent as a payload. The
  // progress callback goes unused.
  bool sendFile(const QString &path, const vastrel::files::Progress &) override {
    QString error;
    const auto bytes = readInputFile(path, kCommandFileLimit, error);
    if (!bytes) {
      message(error);
      return false;
    }
    return sendPayload(*bytes);
  }
  // `command`: the bytes' line ends are command lines.
  bool sendBytes(const QByteArray &bytes, bool command) {
    // Command bytes are recorded at the offset the connection had handed on before this send.
    // Their line ends can then be matched to byte counts as delivery advances.
    if (command) lines_.handedOn(link_.handedOn(), bytes);
    // The connection is given the number of line ends for commands and zero for payloads.
    const bool sent = link_.send(bytes, command ? bytes.count('\n') : 0);
    // Those delivered leave the list of line ends on their way.
    lines_.delivered(link_.delivered());
    return sent;
  }
  void close() override {}
  // Of the command lines, those delivered, or that can have reached the
  // printer when `reached` (bytes since the open) is given.
  qint64 linesDelivered(qint64 reached = -1) {
    // A negative `reached` means "use what the connection reports as delivered now".
    return lines_.delivered(reached >= 0 ? reached : link_.delivered());
  }

 private:
  PrinterConnection &link_;
  vastrel::files::DeliveredLines lines_;
};

// The commands to send: those given, with "-" (or none at all) standing for
// the lines of standard input, one command per line; empty lines are skipped.
std::optional<QStringList> commandsOf(const Invocation &call) {
  const QStringList &arguments = call.arguments;
  QString error;
  if (!standardInputAtMostOnce(arguments, error)) {
    call.fail(kExitUsage, QStringLiteral("standard input"), error);
    return std::nullopt;
  }
  // No arguments at all means standard input.
  const QStringList given = arguments.isEmpty() ? QStringList{q("-")} : arguments;
  QStringList commands;
  for (const QString &argument : given) {
    if (argument != QLatin1String("-")) {
      commands << argument;
      continue;
    }
    const auto bytes = readInputFile(argument, kCommandFileLimit, error);
    if (!bytes) {
      call.fail(kExitUsage, QStringLiteral("standard input"), error);
      return std::nullopt;
    }
    // A trailing '\r' is removed so that CRLF input gives the same commands. For example,
    // "ZS\r\n\r\nZZ" gives ZS and ZZ, with the blank line dropped.
    for (QByteArray line : bytes->split('\n')) {
      if (line.endsWith('\r')) line.chop(1);
      if (!line.isEmpty()) commands << QString::fromLocal8Bit(line);
    }
  }
  // Also fails when standard input held only blank lines.
  if (commands.isEmpty()) {
    call.fail(kExitUsage, QStringLiteral("standard input"),
              QStringLiteral("standard input holds no command"));
    return std::nullopt;
  }
  return commands;
}

}  // namespace

int runSend(Invocation &call) {
  Prepared p = prepare(call);
  if (!p.setup) return p.exit;
  const LinkSetup &setup = *p.setup;
  const auto commands = commandsOf(call);
  if (!commands) return kExitUsage;
  QList<QByteArray> frames;
  // Every command is framed before the link opens, so one bad command means nothing is sent.
  for (const QString &body : *commands) {
    const auto bytes = framed(call, setup, body);
    if (!bytes) return kExitUsage;
    frames << *bytes;
  }
  const bool checkErrors = !call.options.isSet(q("no-error-check"));
  const auto errorRequest = framedRequest(call, setup, q("ZZ"));
  if (!errorRequest) return kExitUsage;

  PrinterConnection link(setup.target);
  if (const QString error = link.open(); !error.isEmpty()) return call.fail(kExitLink, link.address(), error);
  int exit = kExitOk;
  std::optional<QList<int>> errors;
  // The first error list is the baseline that later lists are compared with. If it cannot be read,
  // readErrors has already reported the problem and nothing is sent.
  if (checkErrors && !(errors = readErrors(call, link, *errorRequest))) return kExitLink;
  for (qsizetype i = 0; i < frames.size(); ++i) {
    const QString &body = commands->at(i);
    // One command per exchange; the next one is sent only after this reply has ended.
    const Reply reply = link.exchange(frames.at(i));
    QList<int> fresh;
    bool errorsKnown = false;
    if (reply.end == ReplyEnd::Complete && checkErrors) {
      const auto after = readErrors(call, link, *errorRequest);
      if (after) {
        fresh = newErrors(*errors, *after);
        // The baseline moves forward, so the next command is judged only against the errors that
        // arrived since this one.
        errors = after;
        errorsKnown = true;
      } else {
        // The reply is still printed, then the loop stops at the check below.
        exit = worse(exit, kExitLink);
      }
    }
    if (call.json) {
      QJsonObject o{{q("record"), q("send")},
                    {q("command"), body},
                    {q("sent"), tokenized(frames.at(i))},
                    {q("reply"), tokenized(reply.bytes)},
                    {q("end"), endName(reply.end)}};
      if (errorsKnown) {
        o.insert(q("refused"), !fresh.isEmpty());
        o.insert(q("errors"), errorsJson(fresh));
      }
      result(o);
    } else if (call.options.isSet(q("raw"))) {
      resultBytes(reply.bytes);
    } else {
      result(tokenized(reply.bytes));
    }
    // An incomplete reply ends the run; the remaining commands are not sent.
    if (reply.end != ReplyEnd::Complete) {
      call.fail(kExitLink, link.address(), QStringLiteral("%1: %2").arg(body, reply.failure));
      exit = worse(exit, kExitLink);
      break;
    }
    if (!fresh.isEmpty()) {
      message(QStringLiteral("%1: refused by the printer at %2: %3")
                  .arg(body, link.address(), errorsText(fresh)));
      // A refused command lowers the exit code but does not stop the commands that follow.
      exit = worse(exit, kExitProblem);
    }
    if (exit == kExitLink) break;
  }
  link.close();
  return exit;
}

// Every printer of the line once: status and error list, one row each,
// then how long the round took. One request on the wire at a time; a
// printer that does not answer costs one time-out.
static int runLineStatus(Invocation &call, const LinkSetup &setup) {
  // Names come from the names folder's network-names section, split by the list separator; name n
  // is entry n-1.
  const std::string list = ziva::text::networkNameList(setup.namesFolder.toLocal8Bit().toStdString(),
                                                       vastrel::kNetworkNamesSection);
  const std::vector<std::string> names =
      vastrel::SplitSeparated(list, std::string(ziva::text::kListSeparator));
  std::vector<vastrel::LinePrinter> printers;
  // An explicit range lists every number in it. For lineFirst 3, lineLast 5 and four names,
  // printers 3 and 4 get names and printer 5 gets an empty name.
  if (setup.lineFirst > 0) {
    for (int n = setup.lineFirst; n <= setup.lineLast; ++n)
      printers.push_back(
          {n, size_t(n) <= names.size() ? QString::fromLatin1(names[size_t(n - 1)]) : QString()});
  } else {
    std::vector<std::string> entries;
    // Entries are built as "1-name", "2-name" and so on, for LinePrinters to choose from.
    for (size_t i = 0; i < names.size(); ++i) entries.push_back(std::to_string(i + 1) + "-" + names[i]);
    // Without a list: the one printer the options or the settings address.
    printers = vastrel::LinePrinters(entries, setup.networkNumber.toInt());
  }
  // The names as the terminal shows them.
  for (vastrel::LinePrinter &p : printers) p.name = vastrel::FromCodePage(p.name.toLatin1().toStdString());
  struct Frames {
    QByteArray status, errors;
  };
  std::vector<Frames> frames;
  for (const vastrel::LinePrinter &p : printers) {
    // Each printer gets a copy of the setup with its own network number. A number of 0 or less
    // keeps the setup's address. All frames are built before the link opens.
    LinkSetup one = setup;
    if (p.number > 0)
      one.networkNumber = vastrel::NetworkNumberText(true, QString::number(p.number) + q("-"));
    const auto status = framedRequest(call, one, q("ZS"));
    const auto errors = framedRequest(call, one, q("ZZ"));
    if (!status || !errors) return kExitUsage;
    frames.push_back({*status, *errors});
  }

  PrinterConnection link(setup.target);
  if (const QString error = link.open(); !error.isEmpty()) return call.fail(kExitLink, link.address(), error);
  QElapsedTimer clock;
  clock.start();
  int exit = kExitOk;
  int replied = 0;
  size_t asked = 0;
  // Ctrl-C is checked before each printer, so the round stops between printers and never in the
  // middle of one.
  for (size_t i = 0; i < printers.size() && !interrupted(); ++i) {
    const vastrel::LinePrinter &p = printers[i];
    ++asked;
    const QString number =
        p.number > 0 ? QString::number(p.number).rightJustified(2, QLatin1Char('0')) : q("-");
    const QString who = p.name.isEmpty() ? number : number + QLatin1Char(' ') + p.name;
    const Reply status = link.exchange(frames[i].status);
    // A closed or failed connection ends the whole round. A time-out only marks this printer as
    // silent and moves on to the next one.
    if (status.end == ReplyEnd::PeerClosed || status.end == ReplyEnd::Failed) {
      call.fail(kExitLink, link.address(),
                QStringLiteral("printer %1: status: %2").arg(number, status.failure));
      exit = kExitLink;
      break;
    }
    QJsonObject o{{q("record"), q("line-status")}, {q("printer"), p.number}, {q("name"), p.name}};
    if (status.end != ReplyEnd::Complete) {
      o.insert(q("replied"), false);
      exit = worse(exit, kExitLink);
      if (call.json)
        result(o);
      else
        result(QStringLiteral("%1: no reply within the time-out").arg(who));
      continue;
    }
    ++replied;
    const int16_t code = ziva::protocol::classifyStatus(
        std::string_view(status.bytes.constData(), static_cast<size_t>(status.bytes.size())));
    // The error list is asked for only after the status reply has arrived.
    const Reply errors = link.exchange(frames[i].errors);
    const bool listRead = errors.end == ReplyEnd::Complete;
    QList<int> numbers;
    if (listRead)
      for (int n : errorNumbersInReply(errors.bytes))
        if (n != 0) numbers << n;
    const bool inError =
        vastrel::SeverityOfStatus(code) == vastrel::PollSeverity::Error || !numbers.isEmpty() || !listRead;
    if (inError) exit = worse(exit, kExitProblem);
    o.insert(q("replied"), true);
    o.insert(q("status"), code);
    o.insert(q("meaning"), statusMeaning(code));
    o.insert(q("reply"), tokenized(status.bytes));
    o.insert(q("inError"), inError);
    if (listRead) o.insert(q("errors"), errorsJson(numbers));
    if (call.json) {
      result(o);
    } else {
      const QString list = !listRead           ? q("error list not read")
                           : numbers.isEmpty() ? q("no errors")
                                               : q("errors: ") + errorsText(numbers);
      result(QStringLiteral("%1: %2 %3; %4").arg(who, QString::number(code), statusMeaning(code), list));
    }
  }
  link.close();
  // Covers the whole round up to closing the link, time-outs included.
  const qint64 ms = clock.elapsed();
  if (interrupted()) {
    // Stopped with Ctrl-C: the rows so far, and how many printers went unasked.
    call.fail(kExitLink, link.address(),
              QStringLiteral("stopped after %1 of %2 printers").arg(asked).arg(printers.size()));
    exit = kExitLink;
  }
  if (call.json)
    result(QJsonObject{{q("record"), q("line-cycle")},
                       {q("printers"), int(printers.size())},
                       {q("replied"), replied},
                       {q("milliseconds"), ms}});
  else
    result(QStringLiteral("%1 printers, %2 replied, in %3 s")
               .arg(printers.size())
               .arg(replied)
               .arg(double(ms) / 1000.0, 0, 'f', 1));
  // A silent printer outweighs one in error: someone has to go and look.
  return exit;
}

int runStatus(Invocation &call) {
  Prepared p = prepare(call);
  if (!p.setup) return p.exit;
  // With --line, the per-printer round replaces the single status request.
  if (call.options.isSet(q("line"))) return runLineStatus(call, *p.setup);
  const auto request = framedRequest(call, *p.setup, q("ZS"));
  if (!request) return kExitUsage;
  PrinterConnection link(p.setup->target);
  if (const QString error = link.open(); !error.isEmpty()) return call.fail(kExitLink, link.address(), error);
  const Reply reply = link.exchange(*request);
  // Closed before any output, since one exchange is all this command needs.
  link.close();
  if (reply.end != ReplyEnd::Complete) {
    return call.fail(kExitLink, link.address(), QStringLiteral("status: %1").arg(reply.failure));
  }
  const int16_t code = ziva::protocol::classifyStatus(
      std::string_view(reply.bytes.constData(), static_cast<size_t>(reply.bytes.size())));
  const QString meaning = statusMeaning(code);
  if (call.json)
    result(QJsonObject{{q("record"), q("status")},
                       {q("status"), code},
                       {q("meaning"), meaning},
                       {q("reply"), tokenized(reply.bytes)}});
  else
    result(QStringLiteral("%1 %2 (%3)").arg(code).arg(meaning, tokenized(reply.bytes)));
  // The row is printed first, then the unknown state lowers the exit code.
  if (code == ziva::protocol::kStatusUnknown) {
    message(QStringLiteral("status: the reply of %1 names no known state").arg(link.address()));
    return kExitProblem;
  }
  return kExitOk;
}

int runSendFile(Invocation &call) {
  Prepared p = prepare(call);
  if (!p.setup) return p.exit;
  const LinkSetup &setup = *p.setup;
  // Every file is read before the link opens: bad input sends nothing.
  QList<QByteArray> contents;
  if (QString error; !standardInputAtMostOnce(call.arguments, error))
    return call.fail(kExitUsage, QStringLiteral("standard input"), error);
  for (const QString &path : call.arguments) {
    QString error;
    auto bytes = readInputFile(path, kCommandFileLimit, error);
    if (!bytes) return call.fail(kExitUsage, path, error);
    contents << *bytes;
  }
  const bool checkErrors = !call.options.isSet(q("no-error-check"));
  const auto errorRequest = framedRequest(call, setup, q("ZZ"));
  if (!errorRequest) return kExitUsage;
  // The codes as the interpreter takes them: one character per byte. The
  // lines get the first middle code only, as in the file window.
  vastrel::files::FrameCodes codes;
  for (auto [text, into] : {std::pair{setup.start, &codes.before1},
                            {setup.lineMiddle, &codes.middle1},
                            {setup.lineMiddle2, &codes.middle2},
                            {setup.end, &codes.after1}}) {
    QString error;
    const auto bytes = toPrinterBytes(text, error);
    // A code that cannot be converted stops the command before the link opens.
    if (!bytes) return call.fail(kExitUsage, text, error);
    *into = links::bytesToText(*bytes);
  }
  codes.networkNumber = setup.networkNumber;
  // Converted graphics are written here; QTemporaryDir removes the folder when it goes out of
  // scope.
  QTemporaryDir scratch;
  if (!scratch.isValid())
    return call.fail(
        kExitUsage, QDir::tempPath(),
        QStringLiteral("no temporary folder in %1: %2").arg(QDir::tempPath(), scratch.errorString()));

  PrinterConnection link(setup.target);
  if (const QString error = link.open(); !error.isEmpty()) return call.fail(kExitLink, link.address(), error);
  std::optional<QList<int>> errorsBefore;
  // The baseline error list is read before anything is sent, so the final list can be compared
  // with it.
  if (checkErrors && !(errorsBefore = readErrors(call, link, *errorRequest))) return kExitLink;
  link.markReplies();

  CountingDialogs dialogs;
  // Installed for the file loop and removed again before `dialogs` goes out of scope.
  vastrel::InstallDialogs(&dialogs);
  CoreFileLibrary library;
  ConnectionFileLink fileLink(link);
  ProgressBar bar(!call.json);
  int exit = kExitOk;
  // Set once an interrupt closed the link: the most bytes that can have
  // reached the printer.
  qint64 reachedAtMost = -1;
  std::optional<ReplyTally> repliesAtStop;
  // The loop stops after a file ends with a link failure, so the remaining files are not sent.
  for (qsizetype i = 0; i < contents.size() && exit != kExitLink; ++i) {
    const QString &path = call.arguments.at(i);
    const QByteArray &bytes = contents.at(i);
    dialogs.file = fileName(path);
    const int shownBefore = dialogs.shown;
    // A file holding an escape is sent unchanged even without --unchanged.
    const bool unchanged = call.options.isSet(q("unchanged")) || vastrel::files::HoldsEscape(bytes);
    // Baselines, so the counts below belong to this file alone.
    const qint64 deliveredBefore = link.delivered();
    const qint64 linesBefore = fileLink.linesDelivered();
    bool sent = true;
    // For an unchanged file, its own line ends are the total. For an interpreted file, the
    // interpreter's count replaces this one.
    qint64 linesOfFile = bytes.count('\n');
    qint64 linesRead = 0;
    qint64 bytesRead = 0;
    bar.start(isStandardInput(path) ? fileName(path) : QFileInfo(path).fileName());
    if (unchanged) {
      // Byte for byte: the file's line ends are its command lines.
      for (qsizetype at = 0; at < bytes.size() && sent && !interrupted(); at += kSendPiece) {
        sent = fileLink.sendBytes(bytes.mid(at, kSendPiece), true);
        bar.show(link.delivered() - deliveredBefore, bytes.size());
      }
    } else {
      vastrel::files::TTFormContext context;
      context.codes = codes;
      // Fonts and graphics named by standard input's lines are taken in the current folder.
      context.commandFolder = isStandardInput(path) ? QDir::currentPath() : QFileInfo(path).absolutePath();
      context.graphicFolder = scratch.path();
      context.deviceName = setup.deviceName;
      context.link = &fileLink;
      context.library = &library;
      context.progress = [&](qint64 read, qint64 total) {
        // Progress is what the link delivered, as a share of the file read so far.
        const qint64 handed = link.handedOn();
        // Scales the share read by how much of what was handed on has been delivered. If 1000 of
        // 4000 bytes were read and 250 of 500 handed bytes delivered, the bar shows 500 of 4000.
        // Before anything is handed on, the share is 1.
        const double share = handed > 0 ? double(link.delivered()) / double(handed) : 1.0;
        bar.show(qint64(double(read) * share), total);
      };
      context.stopRequested = interrupted;
      const auto result = vastrel::files::InterpretTTForm(links::bytesToText(bytes), context);
      sent = result.completed;
      linesOfFile = result.linesTotal;
      linesRead = result.linesRead;
      bytesRead = result.position;
    }
    // A file counts as sent only after the connection flushes. An interrupt at this point marks it
    // unsent too.
    if (sent && (interrupted() || !link.flush())) sent = false;
    if (interrupted()) {
      // The reply tally is taken before abandon(). abandon() returns the most bytes that can have
      // reached the printer, and that value bounds every later count.
      repliesAtStop = link.replies();
      reachedAtMost = link.abandon();
    }
    const qint64 delivered =
        std::max<qint64>(0, (reachedAtMost >= 0 ? reachedAtMost : link.delivered()) - deliveredBefore);
    bar.finish(sent ? bytes.size() : std::min<qint64>(delivered, bytes.size()), bytes.size());
    const qint64 lines = fileLink.linesDelivered(reachedAtMost) - linesBefore;
    if (!sent) {
      // How far it got, against the file's own totals.
      const QString far = unchanged
                              ? QStringLiteral("%1 of %2 lines, %3%4 of %5 bytes delivered")
                                    .arg(lines)
                                    .arg(linesOfFile)
                                    .arg(reachedAtMost >= 0 ? q("at most ") : QString())
                                    .arg(std::min<qint64>(delivered, bytes.size()))
                                    .arg(bytes.size())
                              : QStringLiteral(
                                    "%1 lines delivered, %2%3 bytes reached the printer; %4 of %5 lines "
                                    "(%6 of %7 bytes) of the file read")
                                    .arg(lines)
                                    .arg(reachedAtMost >= 0 ? q("at most ") : QString())
                                    .arg(delivered)
                                    .arg(linesRead)
                                    .arg(linesOfFile)
                                    .arg(bytesRead)
                                    .arg(bytes.size());
      QString why = interrupted() ? QStringLiteral("stopped by the operator") : link.failure();
      // With no link failure and no interrupt, a message printed during this file is the only clue
      // left.
      if (why.isEmpty() && dialogs.shown > shownBefore) why = QStringLiteral("see the message above");
      call.fail(kExitLink, fileName(path),
                QStringLiteral("%1: stopped after %2: %3").arg(fileName(path), far, why));
      exit = kExitLink;
    }
    // Messages from this file, or any failed bitmap so far, mark a problem even when the file was
    // sent.
    if (dialogs.shown > shownBefore || library.failures > 0) exit = worse(exit, kExitProblem);
    if (call.json)
      result(QJsonObject{{q("record"), q("file")},
                         {q("file"), path},
                         {q("form"), unchanged ? q("unchanged") : q("interpreted")},
                         {q("lines"), lines},
                         {q("bytes"), delivered},
                         {q("complete"), sent}});
    else
      result(QStringLiteral("%1: %2 lines, %3 bytes delivered%4")
                 .arg(path)
                 .arg(lines)
                 .arg(delivered)
                 .arg(unchanged ? q(" (unchanged)") : QString()));
  }
  vastrel::InstallDialogs(nullptr);

  // Every acknowledgement the printer owes is awaited before the error list
  // is asked for, or a late "OK" would pass for the list's end; after a
  // failure too, so a printer that went away is told as such.
  const qint64 linesSent = fileLink.linesDelivered(reachedAtMost);
  PrinterConnection::Settled settled = PrinterConnection::Settled::Stopped;
  // Waiting is skipped after an interrupt, because the link was abandoned.
  if (reachedAtMost < 0) settled = link.settle(linesSent);
  // After an interrupt, the tally taken at the stop is used, since the link was abandoned then.
  const ReplyTally replies = repliesAtStop ? *repliesAtStop : link.replies();
  // Reported only when some lines were acknowledged first.
  if (settled == PrinterConnection::Settled::PrinterGone && replies.acknowledged > 0) {
    message(QStringLiteral("%1: the printer went away after acknowledging %2 of %3 lines")
                .arg(link.address())
                .arg(replies.acknowledged)
                .arg(linesSent));
    exit = kExitLink;
  }
  QList<int> fresh;
  bool errorsKnown = false;
  // The error list is asked for only when the link is still usable.
  if (checkErrors && exit != kExitLink) {
    if (settled == PrinterConnection::Settled::Quiet && replies.acknowledged > 0) {
      // Some "OK" may still come: it would end the list's reply early.
      message(QStringLiteral("reading the error list (ZZ): %1 of %2 lines still unacknowledged by %3")
                  .arg(linesSent - replies.acknowledged)
                  .arg(linesSent)
                  .arg(link.address()));
      exit = worse(exit, kExitProblem);
    } else if (const auto after = readErrors(call, link, *errorRequest)) {
      // errorsBefore holds a value here because checkErrors was true when the link opened.
      fresh = newErrors(*errorsBefore, *after);
      errorsKnown = true;
    } else {
      exit = kExitLink;
    }
  }
  link.close();
  QJsonArray others;
  // Replies other than acknowledgements, shown in tokenized form.
  for (const QString &line : replies.otherReplies) others.append(tokenized(links::textToBytes(line)));
  if (call.json) {
    QJsonObject o{{q("record"), q("summary")},
                  {q("lines"), linesSent},
                  {q("acknowledged"), replies.acknowledged},
                  {q("otherReplies"), others},
                  {q("droppedReplies"), replies.droppedReplies}};
    if (errorsKnown) {
      o.insert(q("refused"), fresh.size());
      o.insert(q("errors"), errorsJson(fresh));
    }
    result(o);
  } else {
    // Refused lines are acknowledged too: they are told apart once the
    // error list says which.
    const QString acknowledged = errorsKnown
                                     ? QStringLiteral("%1 acknowledged without error, %2 refused")
                                           .arg(std::max<qint64>(0, replies.acknowledged - fresh.size()))
                                           .arg(fresh.size())
                                     : QStringLiteral("%1 acknowledged").arg(replies.acknowledged);
    result(QStringLiteral("sent %1 lines to %2, %3, %4 other replies")
               .arg(linesSent)
               .arg(link.address())
               .arg(acknowledged)
               .arg(replies.otherReplies.size() + replies.droppedReplies));
    for (const QJsonValue &line : others) result(QStringLiteral("  ") + line.toString());
    if (errorsKnown && !fresh.isEmpty()) result(QStringLiteral("printer errors: %1").arg(errorsText(fresh)));
  }
  // New printer errors lower the exit code whatever the output form.
  if (!fresh.isEmpty()) exit = worse(exit, kExitProblem);
  return exit;
}

}  // namespace ziva_cli
