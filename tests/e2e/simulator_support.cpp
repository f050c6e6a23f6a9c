#include "simulator_support.h"

#include "link/comm_all_devices.h"
#include "link/link_globals.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "shell/command_compose.h"
#include "user_store.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <signal.h>

namespace e2e {

namespace {

// Generous bounds: they only matter when something is broken.
constexpr int kStartMs = 30000;
constexpr int kLogMs = 20000;
constexpr int kPtyPort = 7;

}  // namespace

QCoreApplication &app() {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "e2e_tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }
  return *QCoreApplication::instance();
}

QString framed(const QString &body) {
  // No network printer chosen: the network number is left out, its comma is not.
  return vastrel::ComposeCommand(body, "<ESC>", ",0", "<CR><LF>", {}, {});
}

SimulatorProcess::SimulatorProcess(const QStringList &extraArguments) {
  app();
  process_.setProgram(QStringLiteral(ZIVA_BIN_DIR "/printer-sim"));
  process_.setArguments(QStringList{"--port", "0"} + extraArguments);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start();
  if (!process_.waitForStarted(kStartMs)) return;
  const bool wantPty = extraArguments.contains("--pty");
  static const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
  static const QRegularExpression pty("printer-sim: pty (\\S+)");
  QDeadlineTimer deadline(kStartMs);
  while (!deadline.hasExpired()) {
    const QString text = log();
    const auto l = listening.match(text);
    const auto p = pty.match(text);
    if (l.hasMatch() && (!wantPty || p.hasMatch())) {
      ptyPath_ = p.captured(1);
      port_ = static_cast<quint16>(l.captured(1).toUInt());
      return;
    }
    if (process_.state() == QProcess::NotRunning) return;
    process_.waitForReadyRead(100);
  }
}

SimulatorProcess::~SimulatorProcess() {
  if (process_.state() != QProcess::NotRunning) stop(SIGTERM);
}

QString SimulatorProcess::log() {
  output_ += process_.readAllStandardOutput();
  return QString::fromLatin1(output_);
}

bool SimulatorProcess::waitForLog(const QString &text) {
  return waitForLog(QRegularExpression(QRegularExpression::escape(text)));
}

bool SimulatorProcess::waitForLog(const QRegularExpression &pattern) {
  QDeadlineTimer deadline(kLogMs);
  while (!log().contains(pattern)) {
    if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return log().contains(pattern);
    process_.waitForReadyRead(100);
  }
  return true;
}

QRegularExpression peerLeft(quint16 port) {
  // "disconnected", or the error that ended the connection.
  return QRegularExpression(
      QStringLiteral("^printer-sim: tcp 127\\.0\\.0\\.1:%1 (?!connected$|takes no replies).+$").arg(port),
      QRegularExpression::MultilineOption);
}

int SimulatorProcess::stop(int signal) {
  ::kill(static_cast<pid_t>(process_.processId()), signal);
  if (!process_.waitForFinished(kStartMs)) {
    process_.kill();
    process_.waitForFinished();
    return -1;
  }
  log();
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

const char *linkName(Link link) { return link == Link::Tcp ? "tcp" : "pty"; }

TerminalLink::TerminalLink(Link link, SimulatorProcess &simulator) : link_(link) {
  app();
  platform::setUserStoreFolder(folder_.path());
  links::setMessageSink([](const QString &, const QString &) {});
  links::waitFlags() = {};
  GlobErrorCode = 0;
  general.iTimeOutInSeconds = 20;
  client_ = std::make_unique<platform::WinsockControl>();
  if (link == Link::Tcp) {
    links::AllDevices_Initialise(links::kLinkTcpIp, &general, &comm, client_.get());
    comm.cCommTcpIpPort.SetValues(simulator.port(), "127.0.0.1");
  } else {
    portsFile_ = (folder_.path() + "/Vastrel.ini").toStdString();
    platform::writeProfileString(portsFile_, "SerialPorts", "COM" + std::to_string(kPtyPort),
                                 simulator.ptyPath().toStdString());
    platform::setSerialPortsFile(portsFile_);
    links::AllDevices_Initialise(links::kLinkSerial, &general, &comm, client_.get());
    comm.cCommSerialPort.NumPort = kPtyPort;
  }
}

TerminalLink::~TerminalLink() {
  links::AllDevices_End();
  links::commAllDevices().comm = nullptr;
  links::waitFlags() = {};
  links::setMessageSink({});
  if (!portsFile_.empty()) platform::setSerialPortsFile({});
}

bool TerminalLink::open() {
  comm.GlobTypeCommunication = link_ == Link::Tcp ? links::kLinkTcpIp : links::kLinkSerial;
  return links::AllDevices_Open(&comm, &general, {}, nullptr, 0);
}

QString TerminalLink::exchange(const QString &body) {
  links::AllDevices_SendAndReceive(framed(body), 0);
  return links::AllDevices_Reply();
}

quint16 TerminalLink::localPort() const { return client_->LocalPort(); }

void TerminalLink::close() { links::AllDevices_Close(); }

}  // namespace e2e
