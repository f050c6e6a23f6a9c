// The loop test without its window: keeps the printer link open, shows
// everything that arrives and sends single commands, over the program's
// serial or TCP/IP link, or as a TCP/IP server the printer connects to. The
// loops run inside the call that starts them and sleep in the event loop
// between events; they end when the window says stop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "link/printer_link.h"
#include "platform/serial.h"
#include "shell/form1_captions.h"

namespace links {
class LinkSession;
}  // namespace links

namespace platform {
class WinsockControl;
}

namespace vastrel {

class CGen;

// What the loop needs of its window.
class LoopView {
 public:
  virtual ~LoopView() = default;
  virtual void appendData(const QString &text) = 0;  // LabelData
  virtual void clearData() = 0;
  virtual QString dataText() = 0;
  virtual void setMessage(const QString &text) = 0;      // Message
  virtual void setLoopCaption(const QString &text) = 0;  // ButtonLoop
  virtual QString commandText() = 0;                     // TextCommandToSend
  virtual bool directToFile() = 0;                       // CheckDirectToFile
  virtual QString fileName() = 0;                        // FullFileName
  virtual bool clientRole() = 0;                         // OptionSockType(0)
};

inline constexpr const char *kLoopReceive = "Receive";
inline constexpr const char *kLoopStop = "Stop";
inline constexpr const char *kLoopSection = "DirizUrevu";
inline constexpr const char *kLoopCommandKey = "TextCommandToSend";
// What the server role says to each printer that connects.
inline constexpr const char *kLoopGreeting = "connected...OK\n";

// Which language text each caption of the window shows.
std::span<const CaptionText> LoopCaptions();
inline constexpr int kLoopTitleText = 4350;

// The command as it goes out: line breaks removed, tokens translated.
QString PrepareLoopCommand(const QString &typed);

// The stored last command, and storing it.
QString LoadLoopCommand();
void SaveLoopCommand(const QString &command);

// Appends `bytes` to `file`, or replaces the file with them; false after
// reporting the failure with text 400 or 401.
bool WriteLoopFile(const QString &file, const QByteArray &bytes, bool append);

class LoopTest : public QObject {
  Q_OBJECT

 public:
  // The serial and client roles run on `session`'s link; `server` is the
  // window's own socket control for the server role.
  LoopTest(LoopView &view, CGen &settings, links::LinkSession &session, platform::WinsockControl *server,
           QObject *parent = nullptr);
  ~LoopTest() override;

  void LoopReceiveData();
  void LoopReceiveData_TcpIP();

  // The buttons and options of the window.
  void ButtonLoop_Click();
  void SendCommandToPort_Click();
  void CheckDirectToFile_Click(bool checked);
  void ButtonClear_Click();
  void SendToFile_Click();
  void OptionSockType_Click();
  // Closing the window: the loop state becomes "Stop" and the loop ends.
  void Exit();
  void GenEndCommunication();

  bool running() const { return running_; }

  // Raises a modem line of the open port; the serial layer's by default.
  using LineControl = std::function<platform::BOOL(platform::HANDLE, platform::DWORD)>;
  void setLineControl(LineControl control) { lineControl_ = std::move(control); }

 signals:
  // One turn of a loop has run (tests watch the loop through it).
  void turned();

 private:
  void CheckPortState();
  void TcpIpChangeStateManagement();
  void SocketManagement_Initialize();
  void InsideLoop_Client();
  void InsideLoop_Server();
  void showSocketState(const char *role, int state);
  // Gives the session the settings of the role (serial or TCP/IP).
  void useLink(int32_t choice);
  links::PrinterLink &link();
  // Opens the link; false after saying why.
  bool openLink();
  // Closes the link, showing what the printer said until it closed.
  void closeLink();
  void closeClient();
  void show(const QByteArray &bytes);
  void sendCommand();
  links::StopToken stopToken();
  bool serialDeviceGone();
  void listen();
  void closeServer();
  void reportServerError();
  uint16_t tcpPort() const;

  LoopView &view_;
  CGen &settings_;
  links::LinkSession &session_;
  platform::WinsockControl *server_;
  // The client role's socket state as the window shows it.
  int clientState_ = 0;
  QString state_ = QString::fromLatin1(kLoopStop);
  bool stateChanged_ = false;
  bool stop_ = true;
  bool sendRequested_ = false;
  bool forceDisplay_ = false;
  int lastSocketState_ = -1;
  bool running_ = false;
  bool serverActive_ = false;
  LineControl lineControl_;
};

}  // namespace vastrel
