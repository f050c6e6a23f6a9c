#include "shell/window_caption.h"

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
        if (portNumber >= 1 && portNumber <= 98)
            return "->COM" + std::to_string(portNumber) + ":";
        return "->" + GetLanguageText(1824);
    }
    if (linkKind == links::kLinkTcpIp) return "->" + address + ":" + tcpPort;
    return {};
}

std::string WindowCaption(const std::string &connection, const std::string &second) {
    std::string caption = CaptionPrefix() + std::string(18, ' ') + connection;
    if (!connection.empty() && !second.empty()) caption += "," + second;
    return caption;
}

}  // namespace vastrel
