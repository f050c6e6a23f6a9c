/*
 * Keeps the TCP/IP link's port, dotted address and "port:address" name in step. SetValues and
 * LoadValues start from a port and an address, rebuild Name from them, then parse Name back into
 * NumPortClient and the four parts. SetDefaultValues goes the other way and builds Adress from the
 * four default parts. Numbers are read by leadingNumber, which refuses values above a limit
 * instead of letting them wrap. GetTcpIpName must run before Build_AdressA_B_C_D, since the parse
 * reads Name.
 */
#include "link/class_tcp_ip.h"

#include "user_store.h"

#include <optional>

namespace links {

namespace {
const QString kAbsent = QStringLiteral("240767");

// Numeric value of the text's leading number (blanks skipped, 0 when it does
// not start with one); nullopt when it does not fit `limit`.
std::optional<long long> leadingNumber(QStringView text, long long limit) {
  // Only spaces are skipped, not tabs; text with no digits gives 0, not nullopt.
  qsizetype i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    // The limit is tested after each digit, so "70000" against 65535 fails at the fifth digit,
    // before value can overflow; a leading '-' is applied only at the end.
    if (value > limit) return std::nullopt;
  }
  return negative ? -value : value;
}

// A part that does not fit 16 bits is left as it was.
void setPart(int16_t &part, QStringView text) {
  if (auto v = leadingNumber(text, 32767)) part = static_cast<int16_t>(*v);
}
}  // namespace

void ClassTcpIp::SetValues(uint16_t port, const QString &address) {
  NumPortClient = port;
  Adress = address;
  GetTcpIpName();
  Build_AdressA_B_C_D();
}

void ClassTcpIp::SetDefaultValues() {
  NumPortClient = kDefaultPort;
  AdressA = kDefaultA;
  AdressB = kDefaultB;
  AdressC = kDefaultC;
  AdressD = kDefaultD;
  Build_FullAdress();
  GetTcpIpName();
}

void ClassTcpIp::GetTcpIpName() { Name = QString::number(NumPortClient) + ':' + Adress; }

QString ClassTcpIp::StringToDisplay() {
  GetTcpIpName();
  return Name;
}

void ClassTcpIp::Build_FullAdress() {
  Adress = QStringLiteral("%1.%2.%3.%4").arg(AdressA).arg(AdressB).arg(AdressC).arg(AdressD);
  Adress.remove(' ');
}

void ClassTcpIp::Build_AdressA_B_C_D() {
  GetTcpIpName();
  Extract_Port_Ad1Ad2Ad3Ad4(Name);
}

void ClassTcpIp::Extract_Port_Ad1Ad2Ad3Ad4(const QString &name) {
  const qsizetype colon = name.indexOf(':');
  // Without a colon nothing changes, so the port and all four parts keep their old values.
  if (colon < 0) return;
  const auto port = leadingNumber(QStringView(name).left(colon), 65535);
  // A port of 0, a negative one or one above 65535 also leaves every field as it was.
  if (!port || *port <= 0) return;
  NumPortClient = static_cast<uint16_t>(*port);

  int16_t *parts[] = {&AdressA, &AdressB, &AdressC};
  qsizetype from = colon + 1;
  for (int16_t *part : parts) {
    const qsizetype dot = name.indexOf('.', from);
    if (dot < 0) return;
    setPart(*part, QStringView(name).mid(from, dot - from));
    from = dot + 1;
  }
  // Any further dots end the last part's number, so "1.2.3.4.5" sets AdressD to 4.
  setPart(AdressD, QStringView(name).mid(from));
}

bool ClassTcpIp::LoadValues(const QString &section) {
  const QString app = platform::applicationTitle();
  const QString sec = section.isEmpty() ? QStringLiteral("ClassTcpIp") : section;
  SetDefaultValues();
  // The sentinel default tells a missing key from a stored one.
  if (platform::GetSetting(app, sec, QStringLiteral("ClassTcpIpAdress"), kAbsent) == kAbsent) return false;
  Adress = platform::GetSetting(app, sec, QStringLiteral("ClassTcpIpAdress"), Adress);
  const auto port = leadingNumber(platform::GetSetting(app, sec, QStringLiteral("ClassTcpIpNumPortClient"),
                                                       QString::number(NumPortClient)),
                                  65535);
  // An unreadable stored port keeps the default port.
  if (port && *port > 0) NumPortClient = static_cast<uint16_t>(*port);
  Name = platform::GetSetting(app, sec, QStringLiteral("ClassTcpIpName"), Name);
  // The four parts follow the stored address so the object stays whole.
  Build_AdressA_B_C_D();
  return true;
}

}  // namespace links
