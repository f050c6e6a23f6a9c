#include "link/class_serial_high.h"

#include "user_store.h"

#include <array>

namespace links {

namespace {
// The only speeds offered, in the settings dialog's order.
constexpr std::array<int32_t, 11> kSpeeds{4800,   9600,   19200,  38400,  57600, 115200,
                                          128000, 230400, 256000, 460800, 921600};
constexpr int kDefaultSpeedRow = 6;
// Stands for "nothing stored" in the presence test.
const QString kAbsent = QStringLiteral("240767");

// Numeric value of a stored text: leading digits, as the store holds what the
// program wrote; anything else reads as 0.
long long storedNumber(const QString &text) {
  const QString t = text.trimmed();
  qsizetype n = 0;
  if (n < t.size() && (t[n] == '-' || t[n] == '+')) ++n;
  while (n < t.size() && t[n].isDigit()) ++n;
  bool ok = false;
  const long long value = t.left(n).toLongLong(&ok);
  return ok ? value : 0;
}
}  // namespace

int32_t ClassSerialHigh::GetSpeedOneByOne(int16_t &index) {
  if (index >= 1 && index <= static_cast<int16_t>(kSpeeds.size())) {
    const int32_t speed = kSpeeds[static_cast<std::size_t>(index - 1)];
    ++index;
    return speed;
  }
  index = -1;
  return -1;
}

bool ClassSerialHigh::IsKnownSpeed(int32_t speed) {
  for (int32_t s : kSpeeds)
    if (s == speed) return true;
  return false;
}

void ClassSerialHigh::SetDefaultValues() {
  NumPort = 2;
  Speed = kSpeeds[kDefaultSpeedRow - 1];
}

void ClassSerialHigh::CheckValues() {
  if (NumPort < 1 || NumPort > 99) NumPort = 1;
  if (!IsKnownSpeed(Speed)) Speed = kSpeeds[kDefaultSpeedRow - 1];
}

bool ClassSerialHigh::LoadValues(const QString &section) {
  const QString app = platform::applicationTitle();
  const QString sec = section.isEmpty() ? QStringLiteral("ClassSerial") : section;
  SetDefaultValues();
  if (platform::GetSetting(app, sec, QStringLiteral("ClassSerialNumPort"), kAbsent) == kAbsent) return false;
  // Out-of-range numbers must not wrap into valid-looking ones.
  const long long port = storedNumber(
      platform::GetSetting(app, sec, QStringLiteral("ClassSerialNumPort"), QString::number(NumPort)));
  const long long speed = storedNumber(
      platform::GetSetting(app, sec, QStringLiteral("ClassSerialSpeed"), QString::number(Speed)));
  NumPort = (port < 1 || port > 99) ? 0 : static_cast<int16_t>(port);
  Speed = (speed < 1 || speed > INT32_MAX) ? 0 : static_cast<int32_t>(speed);
  CheckValues();
  return true;
}

}  // namespace links
