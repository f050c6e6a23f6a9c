// The serial link: one open port at a time, written against the Win32-shaped
// serial layer of the platform.
#pragma once

#include "link/class_general_comm.h"
#include "link/class_serial_high.h"
#include "link/printer_link.h"
#include "platform/serial.h"

#include <QByteArray>
#include <QPointer>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

// Last error of the older links, which only they and the loop test use.
extern int32_t GlobErrorCode;

namespace links {

struct CommSerialState {
  // Bytes of the current exchange, one character per byte value.
  QString Serial_Reply;
  platform::HANDLE Serial_Handle = 0;
  // The settings in use: copies of those last handed in, so nothing here
  // points into an owner that may be gone.
  ClassSerialHigh Serial_Port;
  ClassGeneralComm Serial_General;
  QPointer<QObject> Serial_Owner;
  // Description of an error raised during the last write, until reported.
  QString pendingError;
};
CommSerialState &commSerial();

inline constexpr int32_t kSerialFailure = -100;
inline constexpr int kSerialReadSize = 65536;
inline constexpr int kSerialWritePiece = 8192;
inline constexpr int kSerialFilePiece = 512;

void Serial_ApplySettings(const ClassGeneralComm *general, const ClassSerialHigh *serial);
bool Serial_Open(ClassGeneralComm *general, ClassSerialHigh *serial, const QVariant &ignored, QObject *owner,
                 int32_t drainMode);
void Serial_Close();
int32_t Serial_SendAndReceive(const QString &command, int32_t replyFlags);
bool Serial_SendString(const QString &text);
void Serial_SendFile(const QString &fileName);
int32_t Serial_WriteText(const QString &text, int32_t count);
int32_t Serial_Drain();
// Goes back to the default settings.
void Serial_ReleaseSettings();

// The reply loop shared by the module and the main window's one-shot
// exchange: reads what arrives on `handle` into `reply` until `isComplete`
// holds (asked after each piece, and after an empty read when
// `testEmptyReads`), nothing came for `timeoutMs`, or `stopped` holds.
// `onPiece` sees each piece as it arrives.
struct SerialWait {
  platform::HANDLE handle = 0;
  qint64 timeoutMs = 0;
  std::function<bool(const QString &reply)> isComplete;
  bool testEmptyReads = false;
  std::function<bool()> stopped;
  std::function<void(const QString &piece)> onPiece;
};
void collectSerialReply(const SerialWait &wait, QString &reply);

}  // namespace links
