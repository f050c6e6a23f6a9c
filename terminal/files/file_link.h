// What the command-file senders need from a printer link, so that they can
// be driven against the program's link session or against a link that
// records writes.
#pragma once

#include <QString>
#include <QStringList>

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <memory>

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
// printer answered ("OK" per line, other replies kept).
struct SendTally {
  qint64 handedOn = 0;
  qint64 delivered = 0;
  qint64 acknowledged = 0;
  QStringList otherReplies;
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
  // Waits until everything handed on is delivered; false when it was not.
  virtual bool finish() { return true; }
  virtual void close() = 0;
  virtual SendTally tally() const { return {}; }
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
  bool finish() override;
  void close() override;
  SendTally tally() const override;
  QString failureText() const override;

  static constexpr qsizetype kGather = 16384;

 private:
  bool delivered(bool stopped, bool failed, const QString &reason);
  // Hands on what was gathered; false when the link failed.
  bool handOn();

  links::LinkSession &session_;
  CGen &settings_;
  struct Running;
  std::unique_ptr<Running> running_;
  QString failure_;
  QByteArray gathered_;
  qint64 gatheredLines_ = 0;
};

// The operator's stop of a file send. The serial link raises the same flag
// when it ends a file, so the operator's own request is kept apart and the
// flag is put back after each file.
void RequestStopToSend();
void ClearStopToSend();
bool StopToSendRequested();

}  // namespace vastrel::files
