#include "looptest/loop_test.h"

#include <QFile>
#include <QSocketNotifier>

#include <user_store.h>
#include <winsock_control.h>

#include "link/comm_all_devices.h"
#include "link/comm_serial.h"
#include "link/comm_tcpip.h"
#include "link/event_wait.h"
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

bool WriteLoopFile(const QString &name, const QString &text, bool append) {
  QFile file(name);
  const auto mode = QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate);
  if (name.isEmpty() || !file.open(mode)) return reportFileError(400, file);
  const QByteArray bytes = links::textToBytes(text);
  if (file.write(bytes) != bytes.size() || !file.flush()) return reportFileError(401, file);
  return true;
}

LoopTest::LoopTest(LoopView &view, CGen &settings, WinsockControl *client, WinsockControl *server,
                   QObject *parent)
    : QObject(parent),
      view_(view),
      settings_(settings),
      client_(client),
      server_(server),
      lineControl_(&platform::EscapeCommFunction) {}

LoopTest::~LoopTest() = default;

// ---- serial -------------------------------------------------------------

void LoopTest::LoopReceiveData() {
  running_ = true;
  state_ = QString::fromLatin1(kLoopReceive);
  stateChanged_ = true;
  view_.clearData();
  stop_ = false;
  links::Serial_ApplySettings(&settings_.cCommGeneral, &settings_.cComm.cCommSerialPort);
  auto &serial = links::commSerial();
  while (!stop_) {
    // Sleep until the port has data, a button is pressed or the turn is up;
    // a full read may have left more behind, so look again at once.
    if (readMore_)
      EventWait::processEvents();
    else
      EventWait::sleep(kTurnMs);
    readMore_ = false;
    if (stop_) break;
    if (serial.Serial_Handle != 0) readSerial();
    EventWait::processEvents();
    if (sendRequested_) {
      const QString command = PrepareLoopCommand(view_.commandText());
      view_.clearData();
      // With no port open the link says so itself.
      links::Serial_SendString(command);
      sendRequested_ = false;
    }
    EventWait::processEvents();
    if (stateChanged_ && !stop_) CheckPortState();
    emit turned();
  }
  notifier_.reset();
  watched_ = 0;
  links::AllDevices_Close();
  view_.setMessage(Tr(501));
  running_ = false;
}

void LoopTest::readSerial() {
  auto &serial = links::commSerial();
  watchPort();
  char buffer[kLoopReadSize];
  platform::DWORD got = 0;
  const platform::BOOL ok = platform::ReadFile(serial.Serial_Handle, buffer, kLoopReadSize, &got, nullptr);
  if (!ok) {
    const auto error = platform::GetLastError();
    if (error == platform::ERROR_DEVICE_REMOVED || error == platform::ERROR_INVALID_HANDLE) {
      // The device is gone: say so once instead of reading it again and again.
      notifier_.reset();
      watched_ = 0;
      links::AllDevices_Close();
      state_ = QString::fromLatin1(kLoopStop);
      view_.setLoopCaption(Tr(503));
      view_.setMessage(Tr(501));
    }
    return;
  }
  if (got == 0) return;
  readMore_ = got == kLoopReadSize;
  serial.Serial_Reply += links::bytesToText(QByteArray::fromRawData(buffer, int(got)));
  if (view_.directToFile())
    WriteLoopFile(view_.fileName(), serial.Serial_Reply, true);
  else
    view_.appendData(serial.Serial_Reply);
  serial.Serial_Reply.clear();
}

void LoopTest::watchPort() {
  const platform::HANDLE h = links::commSerial().Serial_Handle;
  if (h == watched_ && notifier_) return;
  notifier_.reset();
  watched_ = h;
  const int fd = platform::serialDescriptor(h);
  if (fd < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  links::wakeOn(notifier_.get(), &QSocketNotifier::activated);
}

void LoopTest::CheckPortState() {
  auto &serial = links::commSerial();
  if (state_ == QLatin1String(kLoopReceive)) {
    view_.setLoopCaption(Tr(502));
    view_.setMessage(Tr(1806));
    links::AllDevices_Open(&settings_.cComm, &settings_.cCommGeneral, {}, this, 0);
    if (serial.Serial_Handle == 0) {
      // The link has shown why; a new toggle tries again.
      view_.setMessage(Tr(501));
    } else {
      lineControl_(serial.Serial_Handle, platform::SETDTR);
      lineControl_(serial.Serial_Handle, platform::SETRTS);
      watchPort();
      view_.setMessage(Tr(1805));
    }
  } else if (serial.Serial_Handle != 0) {
    view_.setLoopCaption(Tr(503));
    view_.setMessage(Tr(1808));
    notifier_.reset();
    watched_ = 0;
    links::AllDevices_Close();
    view_.setMessage(Tr(1809));
  } else {
    view_.setLoopCaption(Tr(503));
  }
  stateChanged_ = false;
}

// ---- TCP/IP -------------------------------------------------------------

uint16_t LoopTest::tcpPort() const {
  bool ok = false;
  const uint port = QString::fromStdString(settings_.TcpIpPortNumberClient).toUInt(&ok);
  return ok && port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

void LoopTest::wireSockets() {
  if (socketsWired_) return;
  socketsWired_ = true;
  // The link's own handlers are connected first; ours then show what they kept.
  links::TcpIp_SetClient(client_, tcpPort(), QString::fromStdString(settings_.TcpIpAdress), this);
  links::TcpIp_SetServer(server_, tcpPort(), this);
  links::TcpIp_WireServerEvents(server_);
  connect(client_, &WinsockControl::DataArrival, this, [this] {
    auto &s = links::commTcpIp();
    if (s.TcpIp_ClientWinsock != client_ || s.TcpIp_Buffer.isEmpty()) return;
    view_.appendData(s.TcpIp_Buffer);
    s.TcpIp_Buffer.clear();
  });
  connect(server_, &WinsockControl::DataArrival, this, [this] {
    auto &s = links::commTcpIp();
    if (s.TcpIp_ServerWinsock != server_ || s.TcpIp_ServerBuffer.isEmpty()) return;
    view_.appendData(s.TcpIp_ServerBuffer);
    s.TcpIp_ServerBuffer.clear();
  });
}

void LoopTest::LoopReceiveData_TcpIP() {
  running_ = true;
  wireSockets();
  state_ = QString::fromLatin1(kLoopReceive);
  stateChanged_ = true;
  forceDisplay_ = true;
  view_.clearData();
  stop_ = false;
  links::TcpIp_ResetReception();
  links::commTcpIp().TcpIp_ServerBuffer.clear();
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
  closeSockets();
  running_ = false;
}

void LoopTest::closeSockets() {
  auto &s = links::commTcpIp();
  if (s.TcpIp_ClientWinsock == client_) links::TcpIp_CloseClient();
  if (s.TcpIp_ServerWinsock == server_) links::TcpIp_CloseServer();
}

void LoopTest::TcpIpChangeStateManagement() {
  if (state_ == QLatin1String(kLoopReceive)) {
    view_.setLoopCaption(Tr(502));
    SocketManagement_Initialize();
  } else {
    view_.setLoopCaption(Tr(503));
    closeSockets();
  }
  stateChanged_ = false;
}

void LoopTest::SocketManagement_Initialize() {
  auto &s = links::commTcpIp();
  if (view_.clientRole()) {
    if (s.TcpIp_ServerWinsock == server_) links::TcpIp_CloseServer();
    links::TcpIp_SetClient(client_, tcpPort(), QString::fromStdString(settings_.TcpIpAdress), this);
    links::TcpIp_Connect();
  } else {
    if (s.TcpIp_ClientWinsock == client_) links::TcpIp_CloseClient();
    links::TcpIp_SetServer(server_, tcpPort(), this);
    links::TcpIp_Listen();
  }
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
  showSocketState("client", client_->State());
  if (!sendRequested_) return;
  const QString command = PrepareLoopCommand(view_.commandText());
  view_.clearData();
  if (client_->State() == WinsockControl::sckConnected) client_->SendData(links::textToBytes(command));
  sendRequested_ = false;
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

void LoopTest::SendToFile_Click() { WriteLoopFile(view_.fileName(), view_.dataText(), false); }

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
