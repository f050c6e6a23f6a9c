// Program-wide values the links share with the windows that drive them: the
// numbered texts and message boxes, and the operator's stop flags. The window
// layer installs the real text lookup and message window; without it texts
// read "??" and their number and messages go to standard error, so the links
// work (and are tested) without any window.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace links {

// Numbered language texts.
using TextLookup = std::function<QString(int textNumber)>;
void setTextLookup(TextLookup lookup);
QString languageText(int textNumber);
// The language texts the links' messages are made of.
enum LinkText : int {
  kTextError = 300,                // "Error"
  kTextSerialPortNotOpened = 309,  // "Cannot open the serial port"
  kTextFileNotOpened = 400,        // "Cannot open the file"
  kTextSendError = 1800,           // "Error while sending"
  kTextOpenFailed = 1803,          // "Cannot open the connection"
  kTextSending = 1804,             // "Sending..."
  kTextWaitingForData = 1805,      // "Waiting for data..."
  kTextOpening = 1806,             // "Opening the connection..."
  kTextSendingFile = 1807,         // "Sending the file..."
  kTextCommunicationError = 1812,  // "Communication error"
  kTextCancelled = 1837,           // "Cancelled by the user"
};

// The message window: two lines and one button, modal.
using MessageSink = std::function<void(const QString &line1, const QString &line2)>;
void setMessageSink(MessageSink sink);

// ShowMessage with two already built lines.
void showMessage(const QString &line1, const QString &line2);

// Stop flags set by the windows while a link waits. Setting one wakes the
// waiting loop at once.
struct WaitFlags {
  bool GlobWaitClicked = false;   // main window's MsgWait button
  bool theCancelFlag = false;     // waiting window's cancel picture / Escape
  bool StopToSendGlobal = false;  // file window's stop button
};
WaitFlags &waitFlags();
void setGlobWaitClicked(bool on);
void setCancelFlag(bool on);
void setStopToSend(bool on);
// True once the waiting window's cancel flag is set.
bool WaitCancelled();

}  // namespace links
