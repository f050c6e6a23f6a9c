// The session log: one entry per exchange with the printer, kept across
// sends and bounded in entries and bytes (the oldest go first). A table model
// (Qt Core only) so the window shows it and tests read it without widgets.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <deque>

namespace vastrel {

// How the wait for a reply ended.
enum class ExchangeEnd {
  Complete,    // the reply's end mark ("OK" LF) came
  TimedOut,    // silence for the time-out
  Stopped,     // the operator stopped the wait
  PeerClosed,  // the printer closed the connection
  LinkError,   // the link failed; `detail` says how
  NotAwaited,  // the example form: sent, no reply awaited
  Refused,     // not sent at all; `detail` says why
};

struct LogEntry {
  QDateTime time;
  QString link;      // "TCP/IP 192.168.1.20:2101", "COM3"
  QString printer;   // the network printer number, empty without one
  QByteArray sent;   // the frame as it went out
  QByteArray reply;  // as received, the first kEntryReplyLimit bytes
  qint64 replySize = 0;
  ExchangeEnd end = ExchangeEnd::Complete;
  int timeoutSeconds = 0;
  QString detail;              // the link's words for a failure
  QString errors;              // printer errors in words, empty when none were asked for
  bool errorCheck = false;     // the current-errors request that follows a command
  bool printerErrors = false;  // `errors` names at least one error (not only "0")
  // The error check could not tell whether the printer refused the command;
  // `errors` says why.
  bool errorsUnclear = false;
  // A reply came but nobody asked the printer whether it took the command.
  bool unchecked = false;
  quint64 serial = 0;
};

// Control bytes as tokens: <ESC>, <CR>, <LF>, <FF>, others <xNN>; other
// bytes as their Windows-1252 characters. With `hex`, every byte as two hex
// digits, separated by blanks.
QString VisibleBytes(const QByteArray &bytes, bool hex);

class SessionLog : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { ColTime, ColPrinter, ColSent, ColReply, ColResult, ColumnCount };
  // How an entry went, for the view's colours: refused, failed or not sent;
  // timed out or stopped; fine.
  enum class Severity { Fine, Doubtful, Failed };
  static constexpr int SeverityRole = Qt::UserRole + 1;

  static constexpr int kEntryReplyLimit = 64 * 1024;
  // The shown cell of a long frame or reply; the whole stays in the entry.
  static constexpr int kCellChars = 400;

  explicit SessionLog(QObject *parent = nullptr);

  void setLimits(int maxEntries, qint64 maxBytes);
  int maxEntries() const { return maxEntries_; }
  qint64 maxBytes() const { return maxBytes_; }

  // Adds an entry (its reply cut to kEntryReplyLimit), dropping the oldest
  // past the limits.
  void add(LogEntry entry);
  void clear();

  int count() const { return int(entries_.size()); }
  const LogEntry &at(int row) const { return entries_[std::size_t(row)]; }
  // What the entries hold, as counted against the byte limit.
  qint64 bytes() const { return bytes_; }

  bool hex() const { return hex_; }
  void setHex(bool on);

  // The words for the end of an entry's wait, with its detail and errors.
  QString resultText(const LogEntry &e) const;
  // One plain line per entry (for copy and the log file).
  QString line(int row) const;
  QString lines(const QList<int> &rows) const;

  // Appends the entries added since the last append to `fileName`, one line
  // each, in Windows-1252 with CR LF. Refuses anything but a regular file.
  // Returns an empty text, or the failure with the file's name.
  QString appendTo(const QString &fileName);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  static qint64 cost(const LogEntry &e);
  void dropOldest();
  QString cell(const LogEntry &e, int column, int limit) const;

  std::deque<LogEntry> entries_;
  qint64 bytes_ = 0;
  int maxEntries_ = 10000;
  qint64 maxBytes_ = 20 * 1024 * 1024;
  bool hex_ = false;
  quint64 nextSerial_ = 1;
  quint64 appendedUpTo_ = 0;
};

// The commands sent in this session, for Up and Down in the command field.
class CommandHistory {
 public:
  static constexpr int kLimit = 200;

  // A command just sent; a repeat of the last one is not added again.
  void add(const QString &command);
  // Up: the previous command; `draft` is the field's text, given back by
  // Down after the newest. Empty optional when there is nothing further.
  bool up(const QString &draft, QString &out);
  bool down(QString &out);
  int size() const { return int(items_.size()); }

 private:
  std::deque<QString> items_;
  int at_ = 0;  // == size(): at the draft
  QString draft_;
};

}  // namespace vastrel
