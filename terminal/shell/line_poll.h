// The printers of one line polled in turn: each gets the status request
// ("ZS") and the current-errors request ("ZZ") over the program's link
// session, one request on the wire at a time, as an operation that gives way
// to the operator's own. No widgets: the "Printers on this line" window shows
// the rows, `ziva status --line` shares the words and the severities.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/session_log.h"

class QTimer;

namespace links {
class LinkSession;
}

namespace vastrel {

struct LinePrinter {
  int number = 0;  // 1 to 99; 0: the one printer of the settings, addressed as the settings say
  QString name;
};

// The printers the network names list names (entries "number-name", as the
// main window's list holds them; a printer without a name is not on the
// line). Without any: the one printer of the settings, numbered
// `currentNumber` when the settings address one.
std::vector<LinePrinter> LinePrinters(const std::vector<std::string> &entries, int currentNumber);

// How a row asks for attention.
enum class PollSeverity { Fine, Warning, Error, NoReply };

// The severity of a status code of the library's classification.
PollSeverity SeverityOfStatus(int16_t code);
// The language text number of a status code's words; 0 for a code the
// classification never gives.
int StatusTextNumber(int16_t code);

// What one poll of one printer found.
struct PrinterPoll {
  bool replied = false;
  std::optional<int16_t> status;           // when the library classified the reply
  QByteArray statusReply;                  // as received
  std::optional<std::vector<int>> errors;  // the error list, when it was read
  QDateTime time;                          // of the status reply
  QString failure;                         // the link's words when it failed
};

// A printer's row: its last poll and what changed with it.
struct LineRow {
  LinePrinter printer;
  std::optional<PrinterPoll> last;
  // Errors the list gained since the poll before (the whole list at the
  // first reading); `addedKnown` false when the list could not tell.
  std::vector<int> added;
  bool addedKnown = true;
  // The time of the last reply there was, kept while the printer is silent.
  QDateTime lastReply;
  // The last error list read, what the next reading is compared with.
  std::optional<std::vector<int>> reading;
  // Changed since the operator last looked at the row.
  bool changed = false;
  PollSeverity severity() const;
};

class LinePoller : public QObject {
  Q_OBJECT

 public:
  // The request `body` framed for `printer` as the main window frames it;
  // nothing when it cannot be framed.
  using Framer = std::function<std::optional<QByteArray>(const LinePrinter &printer, const QString &body)>;
  // The library's status code of a reply.
  using Classifier = std::function<std::optional<int16_t>(const QByteArray &reply)>;

  static constexpr int kDefaultIntervalSeconds = 10;

  LinePoller(links::LinkSession &session, Framer framer, Classifier classifier, QObject *parent = nullptr);
  ~LinePoller() override;

  void setPrinters(std::vector<LinePrinter> printers);
  const std::vector<LineRow> &rows() const { return rows_; }
  // Seconds from the start of one cycle to the start of the next (1 to 3600).
  void setIntervalSeconds(int seconds);
  int intervalSeconds() const { return intervalSeconds_; }

  // Cycles run from start() until stop(); the first begins at once.
  void start();
  void stop();
  bool running() const { return running_; }
  // A cycle now, unless one runs (or the poller is stopped).
  void pollNow();

  // The operator has seen the row: its mark goes.
  void markSeen(int row);

 Q_SIGNALS:
  void rowChanged(int row);
  // A whole cycle: how many printers, how many replied, how long it took.
  void cycleEnded(int printers, int replied, qint64 milliseconds);
  // Each poll request as the session log keeps it.
  void exchanged(const vastrel::LogEntry &entry);
  // Waiting for the operator's operation to end before the next request.
  void paused(bool waiting);

 private:
  void step();
  void schedule(int ms);
  // One printer's two requests; nothing when the operator's operation took
  // the line before the poll was done (the printer is asked again).
  std::optional<PrinterPoll> poll(const LinePrinter &printer);
  void record(int row, const PrinterPoll &poll);

  links::LinkSession &session_;
  Framer framer_;
  Classifier classifier_;
  std::vector<LineRow> rows_;
  int intervalSeconds_ = kDefaultIntervalSeconds;
  bool running_ = false;
  bool inCycle_ = false;
  bool polling_ = false;
  bool pausedShown_ = false;
  size_t next_ = 0;
  int replied_ = 0;
  QElapsedTimer cycleClock_;
  QTimer *timer_;
};

}  // namespace vastrel
