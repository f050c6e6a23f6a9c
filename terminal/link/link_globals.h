// Program-wide values the links share with the windows that drive them: the
// numbered texts and message boxes, and the operator's stop flags. The window
// layer installs the real text lookup and message window; without it texts
// read "??" and their number and messages go to standard error, so the links
// work (and are tested) without any window.
#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <functional>

namespace links {

enum ErrorCode : int32_t {
  kErrNoPortOpen = 1200,
  kErrPortAlreadyOpen = 1201,
  kErrSetDtr = 1202,
  kErrRaisedWhileSending = 1800,
  kErrNothingWritten = 1802,
  kErrCancelledByUser = 1837,
};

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
// ShowMessage with two language texts.
void showTexts(int text1, int text2);
// ShowMessage with a language text and a detail line.
void showTextAndDetail(int text1, const QString &detail);
// The error report after an operation that failed with a described error: the
// same lines the terminal's error reporter builds from a text number, a detail
// text and a detail text number (0 = none).
void reportError(int textNumber, const QString &detail, int detailTextNumber, const QString &description);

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

// Told after every piece of a file send: bytes written so far of the file's
// size. The windows show it; nothing is told when no one listens.
using SendProgress = std::function<void(qint64 sent, qint64 total)>;
void setSendProgress(SendProgress progress);
void reportSendProgress(qint64 sent, qint64 total);

// Reads a file in pieces of `pieceSize` bytes and hands each to `sendPiece`
// (with the file offset of its first byte) until the file ends, a piece is
// not taken (sendPiece returns false) or the operator stops the send. A read
// failure lands in `pendingError`. Returns false, after the "file cannot be
// opened" message, when the file cannot be opened.
using SendPiece = std::function<bool(const QByteArray &piece, qint64 offset)>;
bool SendFileInPieces(const QString &fileName, qint64 pieceSize, QString &pendingError,
                      const SendPiece &sendPiece);

}  // namespace links
