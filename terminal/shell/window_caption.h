// The caption rule of the terminal's windows.
#pragma once

#include <cstdint>
#include <string>

namespace vastrel {

// Application title, " - ", company name.
const std::string &CaptionPrefix();

// "->COMn:" for a serial link on ports 1..98 (text 1824 stands in for other
// port numbers), "->address:port" for TCP/IP, empty for no link.
std::string ConnectionText(int32_t linkKind, int portNumber, const std::string &address,
                           const std::string &tcpPort);

// The port number the caption shows for the settings' port text; 0 when the
// text holds no number in range.
int CaptionPortNumber(const std::string &numPort);

// Prefix, 18 spaces, the connection text, then "," and the second part when
// both are non-empty.
std::string WindowCaption(const std::string &connection, const std::string &second);

}  // namespace vastrel
