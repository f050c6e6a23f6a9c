/*
 * Polls every printer on a shared link in the background, one cycle at a time, giving way whenever
 * the operator uses the line. A single-shot timer drives step, which polls the printer at next_,
 * records the result in its LineRow and moves on; at the end of the list it emits cycleEnded, lets
 * the link go and schedules the next cycle. Each poll sends a status request and an error-list
 * request built by framer_, reports every exchange through exchanged, and turns the status reply
 * into a code with classifier_. The flags running_, inCycle_ and polling_ keep start, pollNow and
 * step from starting a second cycle or poll.
 */
#include "shell/line_poll.h"

#include <QTimer>

#include <algorithm>

#include "link/link_session.h"
#include "shell/command_compose.h"
#include "shell/printer_errors.h"

namespace vastrel {

namespace {

struct StatusRow {
  int16_t code;
  int textNumber;
  PollSeverity severity;
};

// The library's status codes: the words the terminal shows and how much
// attention each asks for. A cassette to change stops the printer; a break,
// a cancel, a warning, parking or a reply no key word names need a look.
constexpr StatusRow kStatusRows[] = {
    {6108, 5320, PollSeverity::Fine},    {6109, 5321, PollSeverity::Fine},
    {6110, 5322, PollSeverity::Fine},    {6111, 5323, PollSeverity::Fine},
    {6112, 5324, PollSeverity::Error},   {6113, 5325, PollSeverity::Warning},
    {6114, 5326, PollSeverity::Fine},    {6115, 5327, PollSeverity::Fine},
    {6117, 5329, PollSeverity::Warning}, {6118, 5330, PollSeverity::Warning},
    {6119, 5331, PollSeverity::Fine},    {6120, 5332, PollSeverity::Warning},
    {6121, 5333, PollSeverity::Warning},
};

// A linear search; a code not in the table gives null, which callers read as Warning and text
// number 0.
const StatusRow *statusRow(int16_t code) {
  for (const StatusRow &row : kStatusRows)
    if (row.code == code) return &row;
  return nullptr;
}

// Zero entries in an error list do not count as errors.
bool anyError(const std::vector<int> &numbers) {
  return std::any_of(numbers.begin(), numbers.end(), [](int n) { return n != 0; });
}

ExchangeEnd logEnd(links::ExchangeEnd end) {
  switch (end) {
    case links::ExchangeEnd::Complete: return ExchangeEnd::Complete;
    case links::ExchangeEnd::TimedOut: return ExchangeEnd::TimedOut;
    case links::ExchangeEnd::Stopped: return ExchangeEnd::Stopped;
    case links::ExchangeEnd::PeerClosed: return ExchangeEnd::PeerClosed;
    // Failed, and any value the switch does not list, ends as LinkError.
    case links::ExchangeEnd::Failed: break;
  }
  return ExchangeEnd::LinkError;
}

QString printerText(const LinePrinter &p) {
  // Numbers show as two digits, so 5 gives "05" and 12 gives "12"; zero or below shows nothing.
  return p.number > 0 ? QString::number(p.number).rightJustified(2, QLatin1Char('0')) : QString();
}

}  // namespace

// Entries read "number-name", split at the first dash: "07-Line A" gives printer 7 named "Line A",
// and "3-a-b" gives 3 named "a-b". Entries are skipped when the dash is first ("-x"), nothing
// follows it ("12-"), the part before it is not numeric, or the number lies outside 1 to 99.
std::vector<LinePrinter> LinePrinters(const std::vector<std::string> &entries, int currentNumber) {
  std::vector<LinePrinter> printers;
  for (const std::string &entry : entries) {
    const QString text = QString::fromLatin1(entry.data(), qsizetype(entry.size()));
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash <= 0 || dash + 1 >= text.size()) continue;
    bool numeric = false;
    const int number = text.left(dash).toInt(&numeric);
    if (!numeric || number < 1 || number > 99) continue;
    printers.push_back({number, text.mid(dash + 1)});
  }
  // With no valid entry there is one row: the current number clamped to 0..99 and no name.
  if (printers.empty()) printers.push_back({std::clamp(currentNumber, 0, 99), QString()});
  return printers;
}

PollSeverity SeverityOfStatus(int16_t code) {
  const StatusRow *row = statusRow(code);
  return row ? row->severity : PollSeverity::Warning;
}

int StatusTextNumber(int16_t code) {
  const StatusRow *row = statusRow(code);
  return row ? row->textNumber : 0;
}

PollSeverity LineRow::severity() const {
  // A row never polled is Fine, and a printer that did not reply is NoReply whatever was learnt
  // before it.
  if (!last) return PollSeverity::Fine;
  if (!last->replied) return PollSeverity::NoReply;
  if (addedKnown && anyError(added)) return PollSeverity::Error;
  // A reply with no classified status ranks as Warning.
  PollSeverity s = last->status ? SeverityOfStatus(*last->status) : PollSeverity::Warning;
  // std::max relies on the order of the PollSeverity values: with the new errors unknown, or no
  // error list read, the row ranks at least Warning.
  if (!addedKnown || !last->errors) s = std::max(s, PollSeverity::Warning);
  return s;
}

LinePoller::LinePoller(links::LinkSession &session, Framer framer, Classifier classifier, QObject *parent)
    : QObject(parent),
      session_(session),
      framer_(std::move(framer)),
      classifier_(std::move(classifier)),
      timer_(new QTimer(this)) {
  // Single-shot: every path through step decides its own next delay through schedule.
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &LinePoller::step);
}

LinePoller::~LinePoller() = default;

void LinePoller::setPrinters(std::vector<LinePrinter> printers) {
  std::vector<LineRow> rows;
  // Rows are rebuilt in the order of the new list; a printer number seen before takes over its old
  // row whole, so its last poll, reading and flags carry over.
  for (LinePrinter &p : printers) {
    LineRow row;
    row.printer = std::move(p);
    // A printer that stays keeps what was learnt of it.
    for (const LineRow &old : rows_)
      if (old.printer.number == row.printer.number) {
        row = old;
        row.printer.name = p.name;
      }
    rows.push_back(std::move(row));
  }
  rows_ = std::move(rows);
  // Clamping keeps next_ within the shorter list, so the next step ends the cycle instead of
  // indexing past the end.
  if (next_ > rows_.size()) next_ = rows_.size();
}

// The interval is kept between 1 second and 1 hour.
void LinePoller::setIntervalSeconds(int seconds) { intervalSeconds_ = std::clamp(seconds, 1, 3600); }

void LinePoller::start() {
  running_ = true;
  // A cycle starts at once unless one is under way or a poll is on the wire.
  if (!inCycle_ && !polling_) pollNow();
}

void LinePoller::stop() {
  running_ = false;
  // The cycle is abandoned; the next start begins a whole one.
  inCycle_ = false;
  timer_->stop();
  // A poll on the wire ends with its wait; nothing new starts.
  if (session_.background()) session_.requestStop();
}

void LinePoller::pollNow() {
  if (!running_ || inCycle_ || polling_) return;
  // inCycle_ is set here so later calls return until this cycle ends or stop abandons it.
  inCycle_ = true;
  next_ = 0;
  replied_ = 0;
  cycleClock_.start();
  // The first poll runs from the event loop, not inside the caller.
  schedule(0);
}

void LinePoller::markSeen(int row) {
  // Rows out of range and rows not flagged as changed are ignored and emit nothing.
  if (row < 0 || size_t(row) >= rows_.size() || !rows_[size_t(row)].changed) return;
  rows_[size_t(row)].changed = false;
  emit rowChanged(row);
}

// A negative delay becomes zero, i.e. the next pass of the event loop.
void LinePoller::schedule(int ms) { timer_->start(std::max(0, ms)); }

void LinePoller::step() {
  // polling_ turns away a step arriving during a poll's wait; after stop the timer may still fire
  // once, and it does nothing.
  if (polling_ || !running_) return;
  if (!inCycle_) {
    pollNow();
    return;
  }
  if (next_ >= rows_.size()) {
    inCycle_ = false;
    // The counts given are the printers in the list, those that replied, and the cycle's
    // milliseconds.
    emit cycleEnded(int(rows_.size()), replied_, cycleClock_.elapsed());
    // The line is let go between cycles, as between the operator's sends.
    if (const auto activity = session_.beginBackground(QStringLiteral("closing after the line's polls")))
      session_.close();
    // The next cycle is timed from the start of this one: an interval of 30 s and a 4 s cycle give
    // 26000 ms. A cycle longer than the interval gives a negative delay, which schedule turns into
    // zero; elapsed is capped at one hour to keep the difference in int range.
    if (running_) schedule(int(intervalSeconds_ * 1000 - std::min<qint64>(cycleClock_.elapsed(), 3600000)));
    return;
  }
  // The operator's operation has the line (or is about to take it): the
  // cycle waits for it.
  if (session_.busy() || session_.backgroundHeld()) {
    // The assignment inside the call sets the flag and emits its new value together, so paused is
    // emitted once per change, not on every 200 ms retry.
    if (!pausedShown_) emit paused(pausedShown_ = true);
    schedule(200);
    return;
  }
  if (pausedShown_) emit paused(pausedShown_ = false);
  // The index and the printer are copied because the list can be replaced while the poll waits.
  const size_t at = next_;
  const LinePrinter printer = rows_[at].printer;
  // While polling_ is set, start, pollNow and step all return without touching the cycle.
  polling_ = true;
  const std::optional<PrinterPoll> result = poll(printer);
  polling_ = false;
  if (!result) {
    // Given way to the operator: this printer again once they are done.
    schedule(200);
    return;
  }
  // The list of printers may have changed while the poll waited.
  if (at < rows_.size() && rows_[at].printer.number == printer.number) record(int(at), *result);
  // A reply is counted even when its row has since left the list.
  if (result->replied) ++replied_;
  ++next_;
  schedule(0);
}

// Returns nullopt when the poll gave way, i.e. the session refused a background activity or a stop
// was requested, and step then retries the same printer; any other ending returns a result, with
// failure set when the link failed.
std::optional<PrinterPoll> LinePoller::poll(const LinePrinter &printer) {
  PrinterPoll result;
  const auto activity =
      session_.beginBackground(QStringLiteral("polling printer %1")
                                   .arg(printer.number > 0 ? printerText(printer) : QStringLiteral("-")));
  if (!activity) return std::nullopt;
  // The token reads the session's stop request, so stop() ends a wait in open or exchange.
  const links::StopToken stop = [this] { return session_.stopRequested(); };
  links::PrinterLink &link = session_.link();
  if (const links::LinkFailure f = link.open(stop)) {
    // An open that failed because of a stop request counts as giving way, not as a failure of the
    // printer.
    if (session_.stopRequested()) return std::nullopt;
    result.failure = links::failureText(f);
    return result;
  }
  // Returns false only when framer_ declines the body; otherwise it runs the exchange into r and
  // logs it, with the reply cut to kEntryReplyLimit while replySize keeps its full length, and the
  // error-list request marked by errorCheck. A stopped exchange is not logged.
  auto request = [&](const QString &body, links::ExchangeResult &r) -> bool {
    const std::optional<QByteArray> frame = framer_(printer, body);
    if (!frame) return false;
    LogEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.link = link.address();
    entry.printer = printerText(printer);
    entry.sent = *frame;
    entry.timeoutSeconds = session_.settings().general.iTimeOutInSeconds;
    // The exchange waits for the kReplyOkLf end mark, a timeout, a stop or a link failure.
    r = link.exchange(*frame, links::kReplyOkLf, stop);
    entry.reply = r.reply.left(SessionLog::kEntryReplyLimit);
    entry.replySize = r.reply.size();
    entry.end = logEnd(r.end);
    entry.errorCheck = body == QLatin1String("ZZ");
    if (r.failure) entry.detail = r.failure.detail;
    if (r.end != links::ExchangeEnd::Stopped) emit exchanged(entry);
    return true;
  };
  links::ExchangeResult status;
  if (!request(QStringLiteral("ZS"), status)) {
    result.failure = QStringLiteral("the status request cannot be framed");
    return result;
  }
  if (status.end == links::ExchangeEnd::Stopped) return std::nullopt;
  // A printer that sends no "OK" ends its reply with silence.
  result.replied = status.end == links::ExchangeEnd::Complete ||
                   (status.end == links::ExchangeEnd::TimedOut && !status.reply.isEmpty());
  if (status.failure) result.failure = links::failureText(status.failure);
  // No reply means no status and no error list; the result carries only the failure, if any.
  if (!result.replied) return result;
  result.time = QDateTime::currentDateTime();
  result.statusReply = status.reply;
  // The classified status is kept as it comes; when it is empty, severity() ranks the reply as
  // Warning.
  result.status = classifier_(status.reply);
  links::ExchangeResult errors;
  // If the error-list request cannot be framed, the result keeps the status alone and its errors
  // stay unset.
  if (!request(QStringLiteral("ZZ"), errors)) return result;
  if (errors.end == links::ExchangeEnd::Stopped) return std::nullopt;
  const bool whole = errors.end == links::ExchangeEnd::Complete ||
                     (errors.end == links::ExchangeEnd::TimedOut && !errors.reply.isEmpty());
  // Only a whole reply is parsed; otherwise errors stay unset and record treats the list as
  // unread.
  if (whole) {
    std::vector<int> numbers = ErrorNumbersInReply(errors.reply.toStdString());
    // Even an empty list answers "Z00".
    if (!numbers.empty()) result.errors = std::move(numbers);
  }
  return result;
}

void LinePoller::record(int index, const PrinterPoll &poll) {
  LineRow &row = rows_[size_t(index)];
  // The severity and the last poll are taken before the row changes, to compare with afterwards.
  const PollSeverity before = row.severity();
  const std::optional<PrinterPoll> previous = row.last;
  const bool first = !previous;
  const std::optional<std::vector<int>> listBefore = row.reading;
  if (poll.errors) {
    if (listBefore) {
      // With an earlier reading, only the numbers that appear since then count as added, and
      // change.known says whether that could be told.
      const ErrorListChange change = ErrorsAddedBetween(*listBefore, *poll.errors);
      row.added = change.added;
      row.addedKnown = change.known;
    } else {
      // The first reading: what the list holds is news to the operator.
      row.added.clear();
      for (int n : *poll.errors)
        if (n != 0) row.added.push_back(n);
      row.addedKnown = true;
    }
    row.reading = poll.errors;
  } else {
    // An unread list keeps the last reading to compare the next one with.
    row.added.clear();
    // With no list read, addedKnown is true only when the printer did not reply, where there is
    // nothing to learn; a reply without a list leaves the new errors unknown, which ranks the row
    // at least Warning.
    row.addedKnown = !poll.replied;
  }
  row.last = poll;
  if (poll.replied) row.lastReply = poll.time;
  const PollSeverity now = row.severity();
  // A first poll flags the row only when it is not Fine; later polls flag any change of severity,
  // of replying, or of status, and any known new error, even one seen before.
  const bool changed = first ? now != PollSeverity::Fine
                             : now != before || poll.replied != previous->replied ||
                                   poll.status != previous->status || (row.addedKnown && anyError(row.added));
  // The flag is only set here; markSeen clears it.
  if (changed) row.changed = true;
  // rowChanged is emitted after every poll, flagged or not, so the row's time and reply show the
  // latest poll.
  emit rowChanged(index);
}

}  // namespace vastrel
