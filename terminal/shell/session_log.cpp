/*
 * Implements the session log as a table model, plus the command history. add() stamps each entry
 * with a rising serial, counts its cost against the byte total and trims the oldest through
 * dropOldest(). cell() and resultText() turn an entry into display text. line() and appendTo()
 * produce plain lines, and appendTo() uses the serials to write only entries not yet appended.
 * CommandHistory keeps a cursor over the sent commands and holds the field's unsent draft while
 * the operator steps through them.
 */
#include "shell/session_log.h"

#include <QFile>
#include <QFileInfo>

#include <array>

#include "shell/code_page.h"
#include "shell/language_texts.h"

namespace vastrel {
namespace {

// Language texts of the log.
enum Text {
  kTextTime = 5201,
  kTextPrinter = 5202,
  kTextSent = 5203,
  kTextReply = 5204,
  kTextResult = 5205,
  kTextComplete = 5206,
  kTextTimedOut = 5207,
  kTextStopped = 5208,
  kTextPeerClosed = 5209,
  kTextLinkError = 5210,
  kTextNotAwaited = 5211,
  kTextRefused = 5228,
  kTextPrinterErrors = 5217,
  kTextBytesInAll = 5229,
  kTextNotChecked = 5270,
};

// Any other byte gives nullptr, so the caller falls through to the <xNN> or character branches.
const char *token(unsigned char c) {
  switch (c) {
    case 27: return "<ESC>";
    case 13: return "<CR>";
    case 10: return "<LF>";
    case 12: return "<FF>";
    default: return nullptr;
  }
}

// A limit of zero or less means no clipping; with limit 400, a 450-character text becomes its
// first 400 characters plus " …".
QString clipped(const QString &text, int limit) {
  if (limit <= 0 || text.size() <= limit) return text;
  return text.left(limit) + QStringLiteral(" \u2026");
}

}  // namespace

QString VisibleBytes(const QByteArray &bytes, bool hex) {
  static const char digits[] = "0123456789ABCDEF";
  QString out;
  // For example, bytes 0x1B 0x41 give "1B 41": a blank goes before every byte but the first.
  if (hex) {
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (i) out += QLatin1Char(' ');
      out += QLatin1Char(digits[c >> 4]);
      out += QLatin1Char(digits[c & 15]);
    }
    return out;
  }
  out.reserve(bytes.size());
  // Windows-1252 per byte; its five undefined bytes become tokens too.
  static const auto upper = [] {
    std::array<QChar, 128> table{};
    for (int c = 128; c < 256; ++c) {
      const QString one = FromCodePage(std::string(1, char(c)));
      table[std::size_t(c - 128)] =
          one.size() == 1 && one[0] != QLatin1Char('?') && one[0] != QChar(0xFFFD) ? one[0] : QChar();
    }
    return table;
  }();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (const char *t = token(c)) {
      out += QLatin1String(t);
    } else if (c < 32 || c == 127 || (c >= 128 && upper[c - 128].isNull())) {
      out +=
          QLatin1String("<x") + QLatin1Char(digits[c >> 4]) + QLatin1Char(digits[c & 15]) + QLatin1Char('>');
    } else {
      out += c < 128 ? QChar(c) : upper[c - 128];
    }
  }
  return out;
}

SessionLog::SessionLog(QObject *parent) : QAbstractTableModel(parent) {}

void SessionLog::setLimits(int maxEntries, qint64 maxBytes) {
  // Both limits are at least 1, and trimming runs at once, so lowering a limit drops entries right
  // away.
  maxEntries_ = std::max(1, maxEntries);
  maxBytes_ = std::max<qint64>(1, maxBytes);
  dropOldest();
}

qint64 SessionLog::cost(const LogEntry &e) {
  // Bytes held, strings as UTF-16, plus the entry itself.
  return e.sent.size() + e.reply.size() +
         2 * (e.link.size() + e.printer.size() + e.detail.size() + e.errors.size()) +
         qint64(sizeof(LogEntry));
}

void SessionLog::add(LogEntry e) {
  // replySize keeps the size from before the cut, so the Reply cell can still report the whole
  // size.
  e.replySize = std::max<qint64>(e.replySize, e.reply.size());
  if (e.reply.size() > kEntryReplyLimit) e.reply.truncate(kEntryReplyLimit);
  // An entry keeps its own bytes only: a reply read off a socket shares a
  // buffer of tens of kilobytes with it, which 10,000 entries would hold.
  e.sent.squeeze();
  e.reply.squeeze();
  // Serials rise from 1 and are never reused, not even after clear(); appendTo() relies on this to
  // find new entries.
  e.serial = nextSerial_++;
  const int row = count();
  beginInsertRows({}, row, row);
  // The cost is taken after the cut and the squeeze, and entries are not changed later, so
  // dropOldest() frees exactly what was counted here.
  bytes_ += cost(e);
  entries_.push_back(std::move(e));
  endInsertRows();
  dropOldest();
}

void SessionLog::dropOldest() {
  int n = 0;
  qint64 freed = 0;
  // n stops one short of count(), so the newest entry always stays, even when it alone exceeds
  // maxBytes_. With 3 entries and maxEntries_ 2, n ends at 1.
  while (n < count() - 1 && (count() - n > maxEntries_ || bytes_ - freed > maxBytes_)) {
    freed += cost(entries_[std::size_t(n)]);
    ++n;
  }
  if (n == 0) return;
  beginRemoveRows({}, 0, n - 1);
  entries_.erase(entries_.begin(), entries_.begin() + n);
  bytes_ -= freed;
  endRemoveRows();
}

void SessionLog::clear() {
  beginResetModel();
  entries_.clear();
  bytes_ = 0;
  endResetModel();
}

void SessionLog::setHex(bool on) {
  if (on == hex_) return;
  hex_ = on;
  // Only the Sent and Reply cells depend on hex_, so only those columns are reported as changed.
  if (count()) emit dataChanged(index(0, ColSent), index(count() - 1, ColReply), {Qt::DisplayRole});
}

QString SessionLog::resultText(const LogEntry &e) const {
  QString text;
  switch (e.end) {
    // A complete exchange that nobody checked for errors shows the not-checked text instead.
    case ExchangeEnd::Complete: text = Tr(e.unchecked ? kTextNotChecked : kTextComplete); break;
    case ExchangeEnd::TimedOut: text = Tr(kTextTimedOut).arg(e.timeoutSeconds); break;
    case ExchangeEnd::Stopped: text = Tr(kTextStopped); break;
    case ExchangeEnd::PeerClosed: text = Tr(kTextPeerClosed); break;
    case ExchangeEnd::LinkError: text = Tr(kTextLinkError); break;
    case ExchangeEnd::NotAwaited: text = Tr(kTextNotAwaited); break;
    case ExchangeEnd::Refused: text = Tr(kTextRefused); break;
  }
  if (!e.detail.isEmpty()) text += QStringLiteral(": ") + e.detail;
  // Errors lead: the line was taken ("OK") but the printer refused it.
  if (e.printerErrors)
    return Tr(kTextPrinterErrors) + QLatin1Char(' ') + e.errors + QStringLiteral(" (") + text +
           QLatin1Char(')');
  // When the errors are not printer errors, they follow the result after a dash.
  if (!e.errors.isEmpty()) text += QStringLiteral(" \u2014 ") + e.errors;
  return text;
}

QString SessionLog::cell(const LogEntry &e, int column, int limit) const {
  switch (column) {
    case ColTime: return e.time.toString(QStringLiteral("HH:mm:ss.zzz"));
    case ColPrinter: return e.printer.isEmpty() ? e.link : e.link + QStringLiteral(" #") + e.printer;
    // The bytes are cut to the limit before conversion, so a long reply is never rendered whole.
    // Because one byte can become several characters, clipped() then cuts the text to the limit
    // too. A limit of 0 keeps everything.
    case ColSent: return clipped(VisibleBytes(e.sent.left(limit > 0 ? limit : e.sent.size()), hex_), limit);
    case ColReply: {
      QString text = clipped(VisibleBytes(e.reply.left(limit > 0 ? limit : e.reply.size()), hex_), limit);
      // The note appears only when add() cut the reply.
      if (e.replySize > e.reply.size())
        text += QStringLiteral(" (") + Tr(kTextBytesInAll).arg(e.replySize) + QLatin1Char(')');
      return text;
    }
    case ColResult: return resultText(e);
    default: return {};
  }
}

QString SessionLog::line(int row) const {
  const LogEntry &e = at(row);
  QString text = e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  // The loop starts at ColPrinter because the time was already written with its date. Limit 0
  // gives the whole frame and the whole stored reply.
  for (int c = ColPrinter; c < ColumnCount; ++c) text += QStringLiteral(" | ") + cell(e, c, 0);
  return text;
}

QString SessionLog::lines(const QList<int> &rows) const {
  QString text;
  for (int row : rows) {
    // Rows out of range are skipped without a word.
    if (row < 0 || row >= count()) continue;
    text += line(row);
    text += QLatin1Char('\n');
  }
  return text;
}

QString SessionLog::appendTo(const QString &fileName) {
  const QFileInfo info(fileName);
  if (fileName.isEmpty()) return {};
  // A path that exists but is not a regular file, such as a folder, is refused before any open.
  if (info.exists() && !info.isFile()) return Tr(400) + QStringLiteral(": ") + fileName;
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    return Tr(400) + QStringLiteral(": ") + fileName + QStringLiteral(" (") + file.errorString() +
           QLatin1Char(')');
  QByteArray bytes;
  // If no entry is new, last stays at the old mark. Entries dropped before an append are never
  // written.
  quint64 last = appendedUpTo_;
  for (int row = 0; row < count(); ++row) {
    const LogEntry &e = at(row);
    if (e.serial <= appendedUpTo_) continue;
    bytes += QByteArray::fromStdString(ToCodePage(line(row), Language().charset()));
    bytes += "\r\n";
    last = e.serial;
  }
  if (file.write(bytes) != bytes.size() || !file.flush())
    return Tr(401) + QStringLiteral(": ") + fileName + QStringLiteral(" (") + file.errorString() +
           QLatin1Char(')');
  // The mark advances only after the write and the flush succeed, so after a failure the same
  // entries are written on the next append.
  appendedUpTo_ = last;
  return {};
}

int SessionLog::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }
int SessionLog::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SessionLog::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const LogEntry &e = at(index.row());
  switch (role) {
    case Qt::DisplayRole: return cell(e, index.column(), kCellChars);
    case Qt::ToolTipRole:
      // The whole result, and more of a frame or reply than the cell holds.
      return index.column() >= ColSent ? cell(e, index.column(), 4 * kCellChars) : QVariant();
    case SeverityRole:
      // Failure outranks doubt: an entry with printer errors counts as Failed even if its wait
      // also timed out.
      if (e.printerErrors || e.end == ExchangeEnd::LinkError || e.end == ExchangeEnd::PeerClosed ||
          e.end == ExchangeEnd::Refused)
        return int(Severity::Failed);
      if (e.end == ExchangeEnd::TimedOut || e.end == ExchangeEnd::Stopped || e.errorsUnclear)
        return int(Severity::Doubtful);
      return int(Severity::Fine);
    default: return {};
  }
}

QVariant SessionLog::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The order matches the Column enum.
  static constexpr int texts[] = {kTextTime, kTextPrinter, kTextSent, kTextReply, kTextResult};
  return section >= 0 && section < ColumnCount ? Tr(texts[section]) : QVariant();
}

void CommandHistory::add(const QString &command) {
  // Empty commands and immediate repeats are not added; past kLimit, the oldest command goes.
  // Either way, the cursor returns to the draft position.
  if (!command.isEmpty() && (items_.empty() || items_.back() != command)) {
    items_.push_back(command);
    if (int(items_.size()) > kLimit) items_.pop_front();
  }
  at_ = size();
  draft_.clear();
}

bool CommandHistory::up(const QString &draft, QString &out) {
  if (at_ <= 0) return false;
  // The draft is saved only when leaving the draft position, so pressing Up again does not
  // overwrite it with a history item.
  if (at_ == size()) draft_ = draft;
  out = items_[std::size_t(--at_)];
  return true;
}

bool CommandHistory::down(QString &out) {
  if (at_ >= size()) return false;
  ++at_;
  // Stepping down onto size() gives back the saved draft rather than an item.
  out = at_ == size() ? draft_ : items_[std::size_t(at_)];
  return true;
}

}  // namespace vastrel
