// What the command-file senders need from a printer link, so that they can
// be driven against the program's link session or against a link that
// records writes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vastrel {
class CGen;
}

namespace links {
class LinkSession;
}

namespace vastrel::files {

// Bytes of a file written so far, of its size.
using Progress = std::function<void(qint64 sent, qint64 total)>;

// How far a send got: what the link handed on and delivered, and what the
// printer answered ("OK" per line, other replies kept), since the error
// list was read before the send.
struct SendTally {
  qint64 handedOn = 0;
  qint64 delivered = 0;
  qint64 acknowledged = 0;
  QStringList otherReplies;
  // Command lines (line ends outside payloads) handed on and delivered.
  qint64 linesHandedOn = 0;
  qint64 linesDelivered = 0;
  // After a stop: the most bytes the printer can have received; -1 when
  // `delivered` is exact.
  qint64 reachedAtMost = -1;
  // The printer went away, having acknowledged some lines but not all.
  bool printerGone = false;
  QString address;
};

// Line ends of the bytes handed on, counted once those bytes are
// delivered. Only the offsets still on their way are kept, so the memory is
// bounded by the link's window of bytes in flight.
class DeliveredLines {
 public:
  // `at` is the link's total of bytes handed on before `bytes`.
  void handedOn(qint64 at, const QByteArray &bytes);
  // Line ends within the first `deliveredBytes` of the link.
  qint64 delivered(qint64 deliveredBytes);
  qint64 handed() const { return handed_; }
  void reset() { *this = DeliveredLines(); }

 private:
  std::deque<qint64> onTheWay_;
  qint64 done_ = 0;
  qint64 handed_ = 0;
};

class FileLink {
 public:
  virtual ~FileLink() = default;
  virtual bool open() = 0;
  // False when the text did not go out (the link has said why).
  virtual bool sendString(const QString &text) = 0;
  // The same for text holding `lines` command lines, so the link knows
  // how many acknowledgements to wait for before it closes.
  virtual bool sendLines(const QString &text, qint64 lines) {
    Q_UNUSED(lines);
    return sendString(text);
  }
  // False when the file did not go out whole and no stop was asked for.
  // A file sent as a payload holds no command line of its own.
  virtual bool sendFile(const QString &path, const Progress &progress) = 0;
  // A command file sent unchanged: its line ends are command lines the
  // printer acknowledges.
  virtual bool sendCommandFile(const QString &path, const Progress &progress) {
    return sendFile(path, progress);
  }
  // The payload of a header already sent (a font, a converted graphic),
  // read whole before the header went out; bytes, not text.
  virtual bool sendPayload(const QByteArray &bytes) { return sendString(QString::fromLatin1(bytes)); }
  // Sends a request and returns its reply, ended by "OK" and a line feed;
  // nothing when it did not come. The replies counted by tally() start
  // after it.
  virtual std::optional<QByteArray> ask(const QByteArray &request) {
    Q_UNUSED(request);
    return std::nullopt;
  }
  // Waits until everything handed on is delivered; false when it was not.
  virtual bool finish() { return true; }
  // Waits for every command line handed on to be acknowledged, while the
  // printer goes on answering within the reply time-out. False when some
  // stay owed (the printer went quiet or went away).
  virtual bool awaitAcknowledgements() { return true; }
  virtual void close() = 0;
  // Closes at once after a stop, throwing away what still waits to leave.
  virtual void abandon() { close(); }
  virtual SendTally tally() { return {}; }
  // The reason of the last failure, for the end message.
  virtual QString failureText() const { return {}; }
};

// The program's link session with the current settings: each open takes
// the settings, runs as the session's one operation (refused while another
// runs), and closes with nothing lost. Small texts are gathered and handed
// on in pieces of kGather bytes; a file goes after what was gathered.
class SessionFileLink final : public FileLink {
 public:
  SessionFileLink(links::LinkSession &session, CGen &settings);
  ~SessionFileLink() override;
  bool open() override;
  bool sendString(const QString &text) override;
  bool sendLines(const QString &text, qint64 lines) override;
  bool sendFile(const QString &path, const Progress &progress) override;
  bool sendCommandFile(const QString &path, const Progress &progress) override;
  bool sendPayload(const QByteArray &bytes) override;
  std::optional<QByteArray> ask(const QByteArray &request) override;
  bool finish() override;
  bool awaitAcknowledgements() override;
  void close() override;
  void abandon() override;
  SendTally tally() override;
  QString failureText() const override;

  static constexpr qsizetype kGather = 16384;

 private:
  bool delivered(bool stopped, bool failed, const QString &reason);
  // Hands on what was gathered; false when the link failed.
  bool handOn();
  // Gathers bytes; `command` when their line ends are command lines.
  bool gather(const QByteArray &bytes, qint64 lines, bool command);
  bool sendWholeFile(const QString &path, const Progress &progress, bool command);
  qint64 othersSeen() const;

  links::LinkSession &session_;
  CGen &settings_;
  struct Running;
  std::unique_ptr<Running> running_;
  QString failure_;
  QByteArray gathered_;
  qint64 gatheredLines_ = 0;
  DeliveredLines lines_;
  // The counter's totals once the error list was read before the send.
  qint64 acksAtMark_ = 0;
  qint64 othersAtMark_ = 0;
  qint64 reachedAtMost_ = -1;
  bool printerGone_ = false;
  // Tallies taken before the link closed (the link forgets at close).
  std::optional<SendTally> closedTally_;
};

// The operator's stop of a file send. The serial link raises the same flag
// when it ends a file, so the operator's own request is kept apart and the
// flag is put back after each file.
void RequestStopToSend();
void ClearStopToSend();
bool StopToSendRequested();

}  // namespace vastrel::files
