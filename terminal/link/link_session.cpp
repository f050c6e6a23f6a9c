/*
 * Builds the printer link the settings choose only when link() is first called, and drops it when
 * settings that matter change. begin() marks the session busy and hands back an Activity whose
 * destructor clears that state and posts any operation queued by yieldTo(). requestStop() sets the
 * flag every stop token reads and wakes the waiting loop.
 */
#include "link/link_session.h"

#include "link/class_comm.h"
#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/serial_link.h"
#include "link/tcp_link.h"
#include "settings/cgen.h"

#include <QTimer>

#include <utility>

namespace links {

namespace {

// The settings choose neither link: nothing goes anywhere, and every use
// says why.
class NoLink final : public PrinterLink {
 public:
  explicit NoLink(int32_t choice)
      : failure_{kLinkOpenFailed, kTextOpenFailed,
                 QStringLiteral("no link chosen (communication setting %1)").arg(choice)} {}
  QString address() const override { return QStringLiteral("no link"); }
  LinkFailure open(const StopToken &) override { return failure_; }
  bool isOpen() const override { return false; }
  // Every operation returns the same failure; send reports the byte count as total with nothing
  // delivered.
  ExchangeResult exchange(const QByteArray &, uint8_t, const StopToken &, const ReplyPiece &) override {
    ExchangeResult r;
    r.end = ExchangeEnd::Failed;
    r.failure = failure_;
    return r;
  }
  Delivery send(const QByteArray &bytes, const StopToken &, qint64) override {
    Delivery d;
    d.total = bytes.size();
    d.failure = failure_;
    return d;
  }
  Delivery flush(const StopToken &, const DeliveryProgress &) override { return {}; }
  qint64 handedOn() const override { return 0; }
  qint64 delivered() override { return 0; }
  QByteArray takeReceived() override { return {}; }
  const AckCounter &acknowledgements() const override { return acks_; }
  void close() override {}

 private:
  LinkFailure failure_;
  AckCounter acks_;
};

// Only the chosen link's own fields are compared, so editing the unused link's values keeps the
// open link; a changed time-out or choice always counts as a different link.
bool sameLink(const LinkSettings &a, const LinkSettings &b) {
  if (a.choice != b.choice || a.general.iTimeOutInSeconds != b.general.iTimeOutInSeconds) return false;
  if (a.choice == kLinkTcpIp)
    return a.tcp.Adress == b.tcp.Adress && a.tcp.NumPortClient == b.tcp.NumPortClient;
  return a.serial.NumPort == b.serial.NumPort && a.serial.Speed == b.serial.Speed &&
         a.general.DataBits == b.general.DataBits && a.general.DataControl == b.general.DataControl &&
         a.general.Parity == b.general.Parity && a.general.StopBit == b.general.StopBit;
}
}  // namespace

LinkSession::LinkSession(const LinkSettings &settings) : settings_(settings) {}

LinkSession::~LinkSession() { close(); }

void LinkSession::setSettings(const LinkSettings &settings) {
  if (link_ && !sameLink(settings_, settings)) close();
  settings_ = settings;
}

PrinterLink &LinkSession::link() {
  if (!link_) {
    if (settings_.choice == kLinkTcpIp)
      link_ = std::make_unique<TcpLink>(settings_.tcp, settings_.general.iTimeOutInSeconds);
    else if (settings_.choice == kLinkSerial)
      link_ = std::make_unique<SerialLink>(settings_.serial, settings_.general);
    else
      link_ = std::make_unique<NoLink>(settings_.choice);
  }
  return *link_;
}

void LinkSession::close() {
  if (!link_) return;
  link_->close();
  link_.reset();
}

// busy_ is cleared before the queued operation is posted, so its begin() succeeds; std::exchange
// empties afterBackground_ so a later yieldTo() can queue another.
LinkSession::Activity::~Activity() {
  session_.busy_ = false;
  session_.background_ = false;
  session_.what_.clear();
  // Not from inside the ending operation's own call: once it has returned.
  if (auto then = std::exchange(session_.afterBackground_, {})) QTimer::singleShot(0, std::move(then));
}

bool LinkSession::backgroundHeld() const {
  constexpr qint64 kHoldMs = 5000;
  // An unstarted timer means no hold; once refuse() starts it, background operations are refused
  // for 5000 ms: a try at 4999 ms gets null, one at 5000 ms may begin.
  return backgroundHold_.isValid() && backgroundHold_.elapsed() < kHoldMs;
}

std::unique_ptr<LinkSession::Activity> LinkSession::beginBackground(const QString &what) {
  if (backgroundHeld()) return nullptr;
  auto activity = begin(what);
  if (activity) background_ = true;
  return activity;
}

bool LinkSession::yieldTo(std::function<void()> then) {
  // Only one queued operation at a time: a second yieldTo() while the first waits returns false.
  if (!background() || afterBackground_) return false;
  afterBackground_ = std::move(then);
  requestStop();
  return true;
}

std::unique_ptr<LinkSession::Activity> LinkSession::begin(const QString &what) {
  if (busy_) return nullptr;
  busy_ = true;
  background_ = false;
  // A stop asked of the previous operation never reaches the new one.
  stop_ = false;
  what_ = what;
  ++operations_;
  return std::make_unique<Activity>(*this);
}

QString LinkSession::refusal() const { return what_ + QStringLiteral(" - Esc stops it"); }

void LinkSession::setRefusalNotice(std::function<void(const QString &)> notice) {
  notice_ = std::move(notice);
}

void LinkSession::refuse() {
  if (background()) {
    requestStop();
    backgroundHold_.start();
    if (notice_) notice_(what_ + QStringLiteral(" gave way - start again"));
    return;
  }
  if (notice_) notice_(refusal());
}

void LinkSession::requestStop() {
  if (!busy_) return;
  stop_ = true;
  EventWait::wake();
}

StopToken LinkSession::stopToken() {
  // The token reads stop_ at each call, so it sees stops requested after it was made; it holds
  // this, so it is only for use while the session lives.
  return [this] { return stop_; };
}

LinkSettings LinkSettingsOf(const vastrel::CGen &g) {
  // ExportToClassComm runs on a copy, leaving the caller's settings as they are.
  vastrel::CGen copy = g;
  copy.ExportToClassComm();
  LinkSettings s;
  s.choice = copy.CommunicationUsed;
  s.serial = copy.cComm.cCommSerialPort;
  s.tcp = copy.cComm.cCommTcpIpPort;
  s.general = copy.cCommGeneral;
  return s;
}

}  // namespace links
