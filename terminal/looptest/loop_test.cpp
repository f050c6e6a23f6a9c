#include "looptest/loop_test.h"

#include <QFile>

#include <poll.h>

#include <user_store.h>
#include <winsock_control.h>

#include "link/event_wait.h"
#include "link/link_globals.h"
#include "link/link_session.h"
#include "link/serial_link.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"

namespace vastrel {
namespace {

using links::EventWait;
using platform::WinsockControl;

// Longest sleep of a turn with nothing happening; any event ends it sooner.
constexpr int kTurnMs = 500;
// "Nothing could be sent".
constexpr int kNothingSentText = 1802;

constexpr CaptionText kCaptions[] = {
    {"OptionSockType(0)", 4351}, {"OptionSockType(1)", 4352}, {"CheckDirectToFile", 4353},
    {"SendCommandToPort", 4354}, {"SendToFile", 4355},        {"ButtonClear", 4356},
    {"ButtonExit", 4357},        {"LabelCommand", 4358},      {"LabelReceived", 4360},
    {"FrameSockType", 4361},     {"LabelCommandHint", 4362},
};

}  // namespace

std::span<const CaptionText> LoopCaptions() { return kCaptions; }

QString PrepareLoopCommand(const QString &typed) {
  QString text = typed;
  text.remove(QChar('\r'));
  text.remove(QChar('\n'));
  return TranslateTokens(text);
}

QString LoadLoopCommand() {
  return platform::GetSetting(platform::applicationTitle(), QString::fromLatin1(kLoopSection),
                              QString::fromLatin1(kLoopCommandKey));
}

void SaveLoopCommand(const QString &command) {
  platform::SaveSetting(platform::applicationTitle(), QString::fromLatin1(kLoopSection),
                        QString::fromLatin1(kLoopCommandKey), command);
}

namespace {
// The report names the file and what the system said.
bool reportFileError(int text, const QFile &file) {
  const std::string why = file.errorString().toStdString();
  RaiseError(why);
  ReportError(text, file.fileName().toLocal8Bit().toStdString() + " (" + why + ")");
  return false;
}
}  // namespace

bool WriteLoopFile(const QString &name, const QByteArray &bytes, bool append) {
  QFile file(name);
  const auto mode = QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
  if (name.isEmpty() || !file.open(mode)) return reportFileError(400, file);
  if (file.write(bytes) != bytes.size() || !file.flush()) return reportFileError(401, file);
  return true;
}

LoopTest::LoopTest(LoopView &view, CGen &settings, links::LinkSession &session, WinsockControl *server,
                   QObject *parent)
    : QObject(parent),
      view_(view),
      settings_(settings),
      session_(session),
      server_(server),
      lineControl_(&platform::EscapeCommFunction) {
  if (!server_) return;
  // Every event of the server ends the loop's sleep, so its state shows at once.
  links::wakeOn(server_, &WinsockControl::StateChanged);
  links::wakeOn(server_, &WinsockControl::DataArrival);
  links::wakeOn(server_, &WinsockControl::CloseEvent);
  links::wakeOn(server_, &WinsockControl::Error);
  connect(server_, &WinsockControl::ConnectionRequest, this, [this](long id) {
    if (!serverActive_) return;
    if (!server_->Accept(id) || !server_->SendData(QByteArray(kLoopGreeting))) reportServerError();
  });
  connect(server_, &WinsockControl::DataArrival, this, [this](qint64 total) {
    if (serverActive_) show(server_->GetData(total));
  });
  // The peer closed: what it still sent is shown, then the next may connect.
  connect(server_, &WinsockControl::CloseEvent, this, [this] {
    if (!serverActive_) return;
    show(server_->GetData());
    server_->Close();
    listen();
  });
}

LoopTest::~LoopTest() = default;

links::StopToken LoopTest::stopToken() {
  // A toggle, a new role or closing the window ends an open or a send.
  return [this] { return stop_ || stateChanged_; };
}

void LoopTest::useLink(int32_t choice) {
  links::LinkSettings settings = links::LinkSettingsOf(settings_);
  settings.choice = choice;
  session_.setSettings(settings);
}

links::PrinterLink &LoopTest::link() { return session_.link(); }

bool LoopTest::openLink() {
  const links::LinkFailure f = link().open(stopToken());
  if (!f) return true;
  if (f.code != links::kLinkStopped) links::showMessage(links::languageText(f.textNumber), f.detail);
  return false;
}

void LoopTest::closeLink() {
  links::PrinterLink &l = link();
  show(l.takeReceived());
  // The link listens for the printer's last words before it lets go.
  l.close();
  show(l.takeReceived());
}

void LoopTest::show(const QByteArray &bytes) {
  if (bytes.isEmpty()) return;
  if (view_.directToFile())
    WriteLoopFile(view_.fileName(), bytes, true);
  else
    view_.appendData(links::bytesToText(bytes));
}

void LoopTest::sendCommand() {
  sendRequested_ = false;
  QChar missing;
  const std::optional<QByteArray> bytes = ToWindows1252(PrepareLoopCommand(view_.commandText()), &missing);
  if (!bytes) {
    links::showMessage(links::languageText(kNothingSentText), MissingCharacterText(missing));
    return;
  }
  view_.clearData();
  links::PrinterLink &l = link();
  const qint64 before = l.handedOn();
  // The printer's answer to a command of its own is unknown: the link
  // listens until it is quiet before it closes.
  const links::Delivery d = l.send(*bytes, stopToken(), -1);
  if (d.failure) {
    links::showMessage(links::languageText(d.failure.textNumber), d.failure.detail);
  } else if (d.stopped) {
    view_.setMessage(Tr(links::kTextCancelled) +
                     QStringLiteral(": %1 of %2 bytes sent").arg(l.handedOn() - before).arg(bytes->size()));
  }
}

// ---- serial -------------------------------------------------------------

void LoopTest::LoopReceiveData() {
  running_ = true;
  state_ = QString::fromLatin1(kLoopReceive);
  stateChanged_ = true;
  view_.clearData();
  stop_ = false;
  useLink(links::kLinkSerial);
  bool first = true;
  while (!stop_) {
    // Sleep until the port has data, a button is pressed or the turn is up.
    if (first)
      EventWait::processEvents();
    else
      EventWait::sleep(kTurnMs);
    first = false;
    if (stop_) break;
    if (link().isOpen()) {
      show(link().takeReceived());
      if (serialDeviceGone()) {
        // The device is gone: say so once instead of reading it again and again.
        closeLink();
        state_ = QString::fromLatin1(kLoopStop);
        view_.setLoopCaption(Tr(503));
        view_.setMessage(Tr(501));
      }
    }
    EventWait::processEvents();
    // With no port open the link says so itself.
    if (sendRequested_) sendCommand();
    EventWait::processEvents();
    if (stateChanged_ && !stop_) CheckPortState();
    emit turned();
  }
  closeLink();
  view_.setMessage(Tr(501));
  running_ = false;
}

bool LoopTest::serialDeviceGone() {
  const auto *serial = dynamic_cast<const links::SerialLink *>(&link());
  if (!serial || !serial->isOpen()) return false;
  const int fd = platform::serialDescriptor(serial->handle());
  if (fd < 0) return true;
  // Called once all that came is taken: a hang-up then means nothing more can come.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

void LoopTest::CheckPortState() {
  // A toggle while the port opens is seen on the next turn.
  stateChanged_ = false;
  if (state_ == QLatin1String(kLoopReceive)) {
    view_.setLoopCaption(Tr(502));
    view_.setMessage(Tr(1806));
    if (!openLink()) {
      // A new toggle tries again.
      view_.setMessage(Tr(501));
      return;
    }
    if (const auto *serial = dynamic_cast<const links::SerialLink *>(&link())) {
      lineControl_(serial->handle(), platform::SETDTR);
      lineControl_(serial->handle(), platform::SETRTS);
    }
    view_.setMessage(Tr(1805));
  } else if (link().isOpen()) {
    view_.setLoopCaption(Tr(503));
    view_.setMessage(Tr(1808));
    closeLink();
    view_.setMessage(Tr(1809));
  } else {
    view_.setLoopCaption(Tr(503));
  }
}

// ---- TCP/IP -------------------------------------------------------------

uint16_t LoopTest::tcpPort() const {
  bool ok = false;
  const uint port = QString::fromStdString(settings_.TcpIpPortNumberClient).toUInt(&ok);
  return ok && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

void LoopTest::LoopReceiveData_TcpIP() {
  running_ = true;
  state_ = QString::fromLatin1(kLoopReceive);
  stateChanged_ = true;
  forceDisplay_ = true;
  view_.clearData();
  stop_ = false;
  useLink(links::kLinkTcpIp);
  bool first = true;
  while (!stop_) {
    if (first)
      EventWait::processEvents();
    else
      EventWait::sleep(kTurnMs);
    first = false;
    if (stop_) break;
    if (stateChanged_) TcpIpChangeStateManagement();
    if (view_.clientRole())
      InsideLoop_Client();
    else
      InsideLoop_Server();
    emit turned();
  }
  closeClient();
  closeServer();
  running_ = false;
}

void LoopTest::closeClient() {
  closeLink();
  clientState_ = WinsockControl::sckClosed;
}

void LoopTest::TcpIpChangeStateManagement() {
  stateChanged_ = false;
  if (state_ == QLatin1String(kLoopReceive)) {
    view_.setLoopCaption(Tr(502));
    SocketManagement_Initialize();
  } else {
    view_.setLoopCaption(Tr(503));
    closeClient();
    closeServer();
  }
}

void LoopTest::SocketManagement_Initialize() {
  if (view_.clientRole()) {
    closeServer();
    clientState_ = WinsockControl::sckConnecting;
    showSocketState("client", clientState_);
    if (openLink())
      clientState_ = WinsockControl::sckConnected;
    else
      clientState_ = stop_ || stateChanged_ ? WinsockControl::sckClosed : WinsockControl::sckError;
  } else {
    closeClient();
    listen();
  }
}

void LoopTest::listen() {
  serverActive_ = true;
  if (server_->State() > WinsockControl::sckClosed) return;
  server_->setLocalPort(tcpPort());
  if (!server_->Listen()) reportServerError();
}

void LoopTest::reportServerError() {
  links::showMessage(links::languageText(links::kTextOpenFailed),
                     server_->LastErrorDescription() + QStringLiteral(" (server on port %1)").arg(tcpPort()));
}

void LoopTest::closeServer() {
  if (!serverActive_) return;
  serverActive_ = false;
  if (server_->State() == WinsockControl::sckConnected) show(server_->GetData());
  server_->Close();
}

void LoopTest::showSocketState(const char *role, int state) {
  if (state != lastSocketState_ || forceDisplay_ || stateChanged_) {
    // "State: client[ 7]" in the window's language.
    const int word = QLatin1String(role) == QLatin1String("server") ? 5237 : 5236;
    view_.setMessage(Tr(5235).arg(Tr(word)).arg(state));
    lastSocketState_ = state;
    forceDisplay_ = false;
  }
}

void LoopTest::InsideLoop_Client() {
  EventWait::processEvents();
  if (clientState_ == WinsockControl::sckConnected) {
    show(link().takeReceived());
    if (!link().isOpen()) {
      // The printer closed: the control's "closing" until the next toggle.
      closeLink();
      clientState_ = WinsockControl::sckClosing;
    }
  }
  showSocketState("client", clientState_);
  // Without a connection the link says so.
  if (sendRequested_) sendCommand();
}

void LoopTest::InsideLoop_Server() {
  EventWait::processEvents();
  showSocketState("server", server_->State());
  // The server only listens; a send asked for in this role is dropped.
  sendRequested_ = false;
}

// ---- buttons ------------------------------------------------------------

void LoopTest::ButtonLoop_Click() {
  state_ = QString::fromLatin1(state_ == QLatin1String(kLoopReceive) ? kLoopStop : kLoopReceive);
  stateChanged_ = true;
  EventWait::wake();
}

void LoopTest::SendCommandToPort_Click() {
  sendRequested_ = true;
  SaveLoopCommand(view_.commandText());
  EventWait::wake();
}

void LoopTest::OptionSockType_Click() {
  // A role chosen while receiving takes over at once.
  if (state_ == QLatin1String(kLoopReceive)) stateChanged_ = true;
  forceDisplay_ = true;
  EventWait::wake();
}

void LoopTest::CheckDirectToFile_Click(bool checked) {
  const QString name = view_.fileName();
  if (checked && !name.isEmpty() && !QFile::exists(name)) WriteLoopFile(name, {}, false);
}

void LoopTest::ButtonClear_Click() {
  if (view_.directToFile()) {
    QFile::remove(view_.fileName());
    WriteLoopFile(view_.fileName(), {}, false);
  }
  view_.clearData();
}

// The display holds one character per byte received: the file gets the bytes.
void LoopTest::SendToFile_Click() {
  WriteLoopFile(view_.fileName(), links::textToBytes(view_.dataText()), false);
}

void LoopTest::GenEndCommunication() {
  state_ = QString::fromLatin1(kLoopStop);
  stateChanged_ = true;
}

void LoopTest::Exit() {
  GenEndCommunication();
  stop_ = true;
  EventWait::wake();
}

}  // namespace vastrel
