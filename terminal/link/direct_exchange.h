// The main window's own one-shot exchanges (open, send, wait, close in one
// operation), kept here beside the links they mirror. The window supplies the
// wait message and its reply display through DirectExchangeView.
#pragma once

#include "link/class_general_comm.h"
#include "link/class_serial_high.h"
#include "link/class_tcp_ip.h"
#include "winsock_control.h"

#include <QString>

#include <functional>

namespace links {

using platform::WinsockControl;

struct DirectExchangeView {
    // ShowWaitIndicator "ON" with the language text `textNumber`.
    std::function<void(int textNumber)> waitMessage;
    // ShowWaitIndicator "OFF".
    std::function<void()> waitOff;
    // The reply display: cleared before a TCP/IP exchange, each received
    // piece appended as it comes.
    std::function<void()> clearReply;
    std::function<void(const QString &piece)> appendReply;
    // The size of the TCP/IP reply (language text 353 and the length).
    std::function<void(int length)> showSize;
};

inline constexpr int kDirectWritePiece = 65536;

// Serial: its own handle on the port of `serial`, the line of `general`;
// waits for "OK" LF only when `waitForReply` (the request form selected),
// stopped by GlobWaitClicked. The reply is left in Serial_Reply.
void DirectSerialExchange(const QString &command, const ClassSerialHigh &serial,
                          const ClassGeneralComm &general, bool waitForReply,
                          const DirectExchangeView &view);

// TCP/IP over the main window's client control.
void DirectTcpIpExchange(const QString &command, WinsockControl *control,
                         const ClassTcpIp &settings, const ClassGeneralComm &general,
                         bool waitForReply, const DirectExchangeView &view);

// Waits for the control to be connected, up to `seconds`, sleeping in the
// event loop; true once connected.
bool WaitTcpIpReady(WinsockControl *control, int seconds);

}  // namespace links
