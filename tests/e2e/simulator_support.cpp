/*
 * Starts the printer simulator as a child process and connects the terminal core's link to it for
 * the end-to-end tests. SimulatorProcess launches the simulator on port 0 and reads its stdout
 * until the chosen port, and the pty path when asked for one, appear. log() keeps every byte of
 * that stdout, and waitForLog polls it. TerminalLink sets up the link layer's global state and,
 * for the pty, a ports file mapping a serial number to the simulator's device. Its settings
 * members are copied into the session only when open() runs. A SimulatorProcess must exist before
 * any TerminalLink built on it, since the constructor reads its port and pty path.
 */
#include "simulator_support.h"

#include "link/link_globals.h"
#include "platform/profile.h"
#include "platform/serial.h"
#include "shell/command_compose.h"
#include "user_store.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <signal.h>

#include <vector>

namespace e2e {

namespace {

// Generous bounds: they only matter when something is broken.
constexpr int kStartMs = 30000;
constexpr int kLogMs = 20000;
// The serial port number the pty is registered under in the ports file.
constexpr int kPtyPort = 7;

}  // namespace

// Creates the application object once, if none exists, and never deletes it. argc and argv are
// static because QCoreApplication keeps references to them for its whole lifetime.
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

// Port 0 lets the simulator pick a free port, which is then read from its log. Stderr is
// forwarded, so log() sees only stdout. If the process fails to start or exits first, the
// constructor returns with no port recorded.
SimulatorProcess::SimulatorProcess(const QStringList &extraArguments) {
  app();
  process_.setProgram(QStringLiteral(ZIVA_BIN_DIR "/printer-sim"));
  process_.setArguments(QStringList{"--port", "0"} + extraArguments);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start();
  if (!process_.waitForStarted(kStartMs)) return;
  // Without --pty no pty line is required, and ptyPath_ stays empty.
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

// Each call drains whatever stdout is new, so nothing printed between calls is lost.
QString SimulatorProcess::log() {
  output_ += process_.readAllStandardOutput();
  return QString::fromLatin1(output_);
}

bool SimulatorProcess::waitForLog(const QString &text) {
  return waitForLog(QRegularExpression(QRegularExpression::escape(text)));
}

// Polls for up to 20 s. After the deadline or the process's exit it checks once more, since the
// last output may have just arrived.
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

// If the process outlives 30 s after the signal, it is killed and the result is -1. A crash also
// gives -1. On a normal exit the remaining stdout is drained first.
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

// The user store goes to a private temporary folder, and messages are silenced. Over TCP the link
// targets the simulator's loopback port. Over the pty, an ini file maps the serial port to the pty
// path and the serial layer is pointed at it.
TerminalLink::TerminalLink(Link link, SimulatorProcess &simulator) : link_(link), simulator_(simulator) {
  app();
  platform::setUserStoreFolder(folder_.path());
  links::setMessageSink([](const QString &, const QString &) {});
  links::waitFlags() = {};
  general.iTimeOutInSeconds = 20;
  if (link == Link::Tcp) {
    comm.InitialiseDevicesMemory(links::kLinkTcpIp);
    comm.cCommTcpIpPort.SetValues(simulator.port(), "127.0.0.1");
  } else {
    portsFile_ = (folder_.path() + "/Vastrel.ini").toStdString();
    platform::writeProfileString(portsFile_, "SerialPorts", "COM" + std::to_string(kPtyPort),
                                 simulator.ptyPath().toStdString());
    platform::setSerialPortsFile(portsFile_);
    comm.InitialiseDevicesMemory(links::kLinkSerial);
    comm.cCommSerialPort.NumPort = kPtyPort;
  }
}

// Undoes the global settings made in the constructor, so the next TerminalLink starts clean.
TerminalLink::~TerminalLink() {
  session_.close();
  links::waitFlags() = {};
  links::setMessageSink({});
  if (!portsFile_.empty()) platform::setSerialPortsFile({});
}

namespace {
// Client ports from every "connected" log line, in log order.
std::vector<quint16> connectedPorts(const QString &log) {
  static const QRegularExpression connected(QStringLiteral("127\\.0\\.0\\.1:(\\d+) connected"));
  std::vector<quint16> ports;
  for (const QRegularExpressionMatch &m : connected.globalMatch(log))
    ports.push_back(quint16(m.captured(1).toUInt()));
  return ports;
}
}  // namespace

// Counts the connections logged so far, so localPort can tell this link's connection from earlier
// ones. The result of open() counts as success when it tests false.
bool TerminalLink::open() {
  links::LinkSettings s;
  s.choice = link_ == Link::Tcp ? links::kLinkTcpIp : links::kLinkSerial;
  s.serial = comm.cCommSerialPort;
  s.tcp = comm.cCommTcpIpPort;
  s.general = general;
  session_.setSettings(s);
  connectedBefore_ = int(connectedPorts(simulator_.log()).size());
  return !session_.link().open({});
}

// A body that cannot be encoded in Windows-1252 is not sent, and the result is an empty string.
QString TerminalLink::exchange(const QString &body) {
  const std::optional<QByteArray> bytes = vastrel::ToWindows1252(framed(body));
  if (!bytes) return {};
  return links::bytesToText(session_.link().exchange(*bytes, links::kReplyOkLf, {}).reply);
}

links::ExchangeResult TerminalLink::exchangeBytes(const QByteArray &bytes) {
  return session_.link().exchange(bytes, links::kReplyOkLf, {});
}

links::ExchangeResult TerminalLink::exchangeWith(int network, const QString &body) {
  // For example, network 7 gives the prefix "07,0".
  const QString prefix = QStringLiteral("%1,0").arg(network, 2, 10, QChar('0'));
  const std::optional<QByteArray> bytes =
      vastrel::ToWindows1252(vastrel::ComposeCommand(body, "<ESC>", prefix, "<CR><LF>", {}, {}));
  return bytes ? exchangeBytes(*bytes) : links::ExchangeResult{};
}

// Waits up to about 20 s for a connection newer than those counted in open(). It returns the
// latest one, or 0 if none arrives.
quint16 TerminalLink::localPort() {
  // The simulator logs each connection as it takes it.
  std::vector<quint16> ports = connectedPorts(simulator_.log());
  for (int i = 0; i < 200 && int(ports.size()) <= connectedBefore_; ++i) {
    simulator_.process().waitForReadyRead(100);
    ports = connectedPorts(simulator_.log());
  }
  return int(ports.size()) > connectedBefore_ ? ports.back() : 0;
}

void TerminalLink::close() { session_.link().close(); }

}  // namespace e2e
