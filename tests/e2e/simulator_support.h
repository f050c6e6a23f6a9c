// The printer simulator as a child process, and the terminal core's link
// session opened on it over loopback TCP or a pseudo-terminal.
#pragma once

#include "link/class_comm.h"
#include "link/class_general_comm.h"
#include "link/link_session.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace e2e {

QCoreApplication &app();

// Framed as the main window frames a typed command with its default codes.
QString framed(const QString &body);

class SimulatorProcess {
 public:
  // Starts build/bin/printer-sim on a free loopback port, with a pty when
  // asked, and waits until it says where it listens.
  explicit SimulatorProcess(const QStringList &extraArguments = {});
  ~SimulatorProcess();

  bool started() const { return port_ > 0; }
  quint16 port() const { return port_; }
  QString ptyPath() const { return ptyPath_; }
  // Everything the simulator has written to its standard output so far.
  QString log();
  // Waits (bounded generously) until the log holds `text`.
  bool waitForLog(const QString &text);
  bool waitForLog(const QRegularExpression &pattern);
  // Sends `signal` and waits for the process to end; its exit code, or -1.
  int stop(int signal);
  QProcess &process() { return process_; }

 private:
  QProcess process_;
  QByteArray output_;
  quint16 port_ = 0;
  QString ptyPath_;
};

// The simulator's log line that a TCP peer on loopback port `port` left
// (however the connection ended).
QRegularExpression peerLeft(quint16 port);

enum class Link { Tcp, Pty };
const char *linkName(Link link);

// The terminal core's link session, opened on the simulator.
class TerminalLink {
 public:
  TerminalLink(Link link, SimulatorProcess &simulator);
  ~TerminalLink();
  bool open();
  // Sends the framed command and returns the reply collected until "OK"
  // and a line feed (or the time-out).
  QString exchange(const QString &body);
  // The bytes as they are, and the reply until "OK" and a line feed, or
  // how the wait ended.
  links::ExchangeResult exchangeBytes(const QByteArray &bytes);
  // The command framed for numbered printer `network` ("ESC NN,0").
  links::ExchangeResult exchangeWith(int network, const QString &body);
  // The local port of the newest TCP connection, as the simulator logged it.
  quint16 localPort();
  void close();

  links::ClassGeneralComm general;
  links::ClassComm comm;

 private:
  Link link_;
  SimulatorProcess &simulator_;
  QTemporaryDir folder_;
  std::string portsFile_;
  links::LinkSession session_;
  // Connections the simulator had logged before the last open.
  int connectedBefore_ = 0;
};

}  // namespace e2e
