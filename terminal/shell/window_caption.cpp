/*
 * Turns link settings into the terminal's window caption: a title-and-company prefix built once, a
 * connection text chosen by link kind, and port text parsed into a bounded number.
 */
#include "shell/window_caption.h"

#include <cerrno>
#include <cstdlib>

#include "link/class_comm.h"
#include "shell/app_info.h"
#include "shell/language_texts.h"

namespace vastrel {

const std::string &CaptionPrefix() {
  static const std::string prefix = std::string(app::kTitle) + " - " + app::kCompany;
  return prefix;
}

std::string ConnectionText(int32_t linkKind, int portNumber, const std::string &address,
                           const std::string &tcpPort) {
  if (linkKind == links::kLinkSerial) {
    // Port 3 gives "->COM3:"; 0, 99 and higher use the language text instead.
    if (portNumber >= 1 && portNumber <= 98) return "->COM" + std::to_string(portNumber) + ":";
    return "->" + GetLanguageText(1824);
  }
  if (linkKind == links::kLinkTcpIp) return "->" + address + ":" + tcpPort;
  return {};
}

int CaptionPortNumber(const std::string &numPort) {
  errno = 0;
  // No end pointer is checked, so "12x" gives 12 and text without digits gives 0.
  const long n = std::strtol(numPort.c_str(), nullptr, 10);
  // Out of range stands for no valid port, as 0 does.
  return errno == ERANGE || n < 0 || n > 32767 ? 0 : int(n);
}

std::string WindowCaption(const std::string &connection, const std::string &second) {
  std::string caption = CaptionPrefix() + std::string(18, ' ') + connection;
  if (!connection.empty() && !second.empty()) caption += "," + second;
  return caption;
}

}  // namespace vastrel
