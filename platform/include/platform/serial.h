// The Win32 serial communications calls the terminal's serial link is written
// against, on termios. Same shapes and observable behaviour: a HANDLE per
// open port, a DCB whose flag word has the Win32 bit layout, the last error
// per thread. "\\.\COMn" names port n: the device given by key COMn of
// section [SerialPorts] in the program folder's "Vastrel.ini" when present,
// else /dev/ttyS<n-1>. Any terminal device works, pseudo-terminals included.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using HANDLE = intptr_t;
using DWORD = uint32_t;
using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;

inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// Win32 error codes this layer reports.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_SEM_TIMEOUT = 121;
inline constexpr DWORD ERROR_DEVICE_REMOVED = 1617;

inline constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;

inline constexpr DWORD SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6;
inline constexpr DWORD PURGE_TXABORT = 0x1, PURGE_RXABORT = 0x2, PURGE_TXCLEAR = 0x4, PURGE_RXCLEAR = 0x8;

inline constexpr DWORD DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                       RTS_CONTROL_TOGGLE = 3;

// Bits of DCB::flags, the Win32 bit-field word.
namespace dcb {
inline constexpr DWORD fBinary = 1u << 0;
inline constexpr DWORD fParity = 1u << 1;
inline constexpr DWORD fOutxCtsFlow = 1u << 2;
inline constexpr DWORD fOutxDsrFlow = 1u << 3;
inline constexpr int fDtrControlShift = 4;  // 2 bits
inline constexpr DWORD fDsrSensitivity = 1u << 6;
inline constexpr DWORD fTXContinueOnXoff = 1u << 7;
inline constexpr DWORD fOutX = 1u << 8;
inline constexpr DWORD fInX = 1u << 9;
inline constexpr DWORD fErrorChar = 1u << 10;
inline constexpr DWORD fNull = 1u << 11;
inline constexpr int fRtsControlShift = 12;  // 2 bits
inline constexpr DWORD fAbortOnError = 1u << 14;

inline DWORD rtsControl(DWORD flags) { return (flags >> fRtsControlShift) & 3u; }
inline DWORD dtrControl(DWORD flags) { return (flags >> fDtrControlShift) & 3u; }
}  // namespace dcb

struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 0;
  DWORD flags = 0;  // see namespace dcb
  WORD wReserved = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 8;
  BYTE Parity = NOPARITY;
  BYTE StopBits = ONESTOPBIT;
  char XonChar = 0x11;
  char XoffChar = 0x13;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  WORD wReserved1 = 0;

  // The two low bytes of the flag word, as the link's conversions see them.
  BYTE flagByteA() const { return static_cast<BYTE>(flags & 0xFF); }
  BYTE flagByteB() const { return static_cast<BYTE>((flags >> 8) & 0xFF); }
  void setFlagBytes(BYTE a, BYTE b) { flags = (flags & ~0xFFFFu) | a | (DWORD(b) << 8); }
};

struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};

// The queues' fill, as ClearCommError reports it (the status flags are not
// kept here).
struct COMSTAT {
  DWORD flags = 0;
  DWORD cbInQue = 0;
  DWORD cbOutQue = 0;
};

HANDLE CreateFileA(const char *fileName, DWORD desiredAccess, DWORD shareMode, void *securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue);
BOOL GetCommState(HANDLE h, DCB *dcb);
BOOL SetCommState(HANDLE h, const DCB *dcb);
BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS *timeouts);
BOOL GetCommTimeouts(HANDLE h, COMMTIMEOUTS *timeouts);
BOOL EscapeCommFunction(HANDLE h, DWORD function);
BOOL PurgeComm(HANDLE h, DWORD flags);
BOOL ReadFile(HANDLE h, void *buffer, DWORD toRead, DWORD *read, void *overlapped);
BOOL WriteFile(HANDLE h, const void *buffer, DWORD toWrite, DWORD *written, void *overlapped);
BOOL CancelIo(HANDLE h);
// Returns once every byte written has left the port (tcdrain).
BOOL FlushFileBuffers(HANDLE h);
// Line errors (none are reported here) and the bytes waiting in the input
// and output queues.
BOOL ClearCommError(HANDLE h, DWORD *errors, COMSTAT *stat);
BOOL CloseHandle(HANDLE h);
DWORD GetLastError();
void SetLastError(DWORD error);
// A short description of a Win32 error code, for messages.
std::string describeError(DWORD error);

// The device behind "\\.\COMn" (or a plain device path, returned as is).
std::string serialDeviceForPort(int portNumber);
std::string serialDeviceForPath(const std::string &fileName);
// The file holding [SerialPorts]; by default "Vastrel.ini" in the program folder.
void setSerialPortsFile(const std::string &path);
std::string serialPortsFile();

// The file descriptor behind a handle, for waiting on it in an event loop;
// -1 for an unknown handle.
int serialDescriptor(HANDLE h);

}  // namespace platform
