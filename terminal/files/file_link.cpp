#include "files/file_link.h"

#include "link/printer_link.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "settings/cgen.h"
#include "shell/command_compose.h"

namespace vastrel::files {

namespace {
bool operatorStop = false;
}

void RequestStopToSend() {
  operatorStop = true;
  links::setStopToSend(true);
}

void ClearStopToSend() {
  operatorStop = false;
  links::setStopToSend(false);
}

bool StopToSendRequested() { return operatorStop; }

struct SessionFileLink::Running {
  std::unique_ptr<links::LinkSession::Activity> activity;
};

SessionFileLink::SessionFileLink(links::LinkSession &session, CGen &settings)
    : session_(session), settings_(settings) {}

SessionFileLink::~SessionFileLink() { close(); }

bool SessionFileLink::open() {
  failure_.clear();
  if (running_) return true;
  auto activity = session_.begin(QStringLiteral("sending a command file"));
  if (!activity) {
    session_.refuse();
    return false;
  }
  session_.setSettings(links::LinkSettingsOf(settings_));
  const links::LinkFailure f =
      session_.link().open([this] { return StopToSendRequested() || session_.stopRequested(); });
  if (f) {
    failure_ = links::failureText(f);
    links::showMessage(links::languageText(f.textNumber), f.detail);
    return false;
  }
  running_ = std::make_unique<Running>();
  running_->activity = std::move(activity);
  return true;
}

bool SessionFileLink::delivered(bool stopped, bool failed, const QString &reason) {
  if (failed) {
    failure_ = reason;
    return false;
  }
  Q_UNUSED(stopped);
  return true;
}

bool SessionFileLink::sendString(const QString &text) { return sendLines(text, -1); }

bool SessionFileLink::sendLines(const QString &text, qint64 lines) {
  if (!running_) {
    failure_ = QStringLiteral("the link is not open");
    return false;
  }
  QChar missing;
  const std::optional<QByteArray> bytes = ToWindows1252(text, &missing);
  if (!bytes) {
    failure_ = MissingCharacterText(missing);
    return false;
  }
  gathered_ += *bytes;
  // Once a text of unknown lines is among them, the piece's lines are unknown.
  gatheredLines_ = gatheredLines_ < 0 || lines < 0 ? -1 : gatheredLines_ + lines;
  return gathered_.size() < kGather || handOn();
}

bool SessionFileLink::handOn() {
  if (gathered_.isEmpty()) return failure_.isEmpty();
  const links::Delivery d = session_.link().send(
      gathered_, [this] { return StopToSendRequested() || session_.stopRequested(); }, gatheredLines_);
  gathered_.resize(0);
  gatheredLines_ = 0;
  return delivered(d.stopped, bool(d.failure), links::failureText(d.failure));
}

bool SessionFileLink::sendFile(const QString &path, const Progress &progress) {
  if (!running_) {
    failure_ = QStringLiteral("the link is not open");
    return false;
  }
  if (!handOn()) return false;
  const links::Delivery d = session_.link().sendFile(
      path, [this] { return StopToSendRequested() || session_.stopRequested(); },
      [&progress](qint64 sent, qint64 total) {
        if (progress) progress(sent, total);
      });
  if (d.stopped && !d.failure) RequestStopToSend();
  return delivered(d.stopped, bool(d.failure), links::failureText(d.failure));
}

bool SessionFileLink::finish() {
  if (!running_ || !handOn()) return false;
  const links::Delivery d =
      session_.link().flush([this] { return StopToSendRequested() || session_.stopRequested(); });
  return delivered(d.stopped, bool(d.failure), links::failureText(d.failure)) && !d.stopped;
}

void SessionFileLink::close() {
  if (!running_) return;
  // What the interpreter was told had gone does go, also after a stop.
  handOn();
  session_.link().close();
  running_.reset();
}

SendTally SessionFileLink::tally() const {
  SendTally t;
  links::PrinterLink &link = session_.link();
  t.handedOn = link.handedOn();
  t.delivered = link.delivered();
  t.acknowledged = link.acknowledgements().acknowledged();
  t.otherReplies = link.acknowledgements().otherReplies();
  return t;
}

QString SessionFileLink::failureText() const { return failure_; }

}  // namespace vastrel::files
