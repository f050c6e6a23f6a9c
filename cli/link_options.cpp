/*
 * Turns the command line's link and framing options into a LinkSetup and fills in whatever is not
 * given from the terminal's settings file. resolveLink first reads the settings file, either the
 * one --settings names or the default user file, and points the serial port map at the button file
 * beside it. It then takes the link from --tcp, --serial or the file, in that order, and checks
 * the serial-only options against that choice. Word options go through small word-to-code tables
 * in codeOf, and numbers go through numberIn with inclusive bounds. Each failure puts its reason
 * in the error string and returns nothing.
 */
#include "link_options.h"

#include "cli.h"

#include "link/class_comm.h"
#include "link/serial_devices.h"
#include "settings/cgen.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/main_module.h"
#include "shell/program_folder.h"

#include "platform/serial.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace ziva_cli {

namespace {

// One row of a word table: the word a user types and the link code it stands for.
struct WordCode {
  const char *word;
  int32_t code;
};

// The settings dialog's choices of the serial line, by the words the tool takes.
constexpr WordCode kParities[] = {
    {"none", links::kParityNone}, {"even", links::kParityEven},   {"odd", links::kParityOdd},
    {"mark", links::kParityMark}, {"space", links::kParitySpace},
};
// Flow words; the chosen row's code is stored in the general settings' DataControl.
constexpr WordCode kFlows[] = {
    {"dtr-dsr", links::kFlowDefault},
    {"hardware", links::kFlowDsr},
    {"xon-xoff", links::kFlowXonXoffRts},
    {"none", links::kFlowRts},
};
// Only one or two stop bits can be chosen; any other text is refused with both words listed.
constexpr WordCode kStopBits[] = {{"1", links::kStopOne}, {"2", links::kStopTwo}};

// Inclusive upper bound of --timeout; it also keeps the value within the int16_t it is stored in.
constexpr int kMaxTimeoutSeconds = 3600;
// Largest settings file read, 65536 bytes; readInputFile refuses a larger one rather than cutting
// it short.
constexpr qint64 kSettingsFileLimit = 64 * 1024;

// Returns the code of the row whose word equals `word` exactly, with case counting. Every word
// checked before a match is appended to `choices`, so when nothing matches `choices` lists the
// whole table, comma-separated, for the error message.
template <std::size_t N>
std::optional<int32_t> codeOf(const WordCode (&table)[N], const QString &word, QString &choices) {
  for (const WordCode &row : table) {
    if (word == QLatin1String(row.word)) return row.code;
    choices += (choices.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(row.word);
  }
  return std::nullopt;
}

// Parses base-10 text and accepts it only within [low, high], both ends included; empty or
// non-numeric text and numbers that do not fit a long give nothing.
std::optional<long> numberIn(const QString &text, long low, long high) {
  bool ok = false;
  const long n = text.toLong(&ok);
  if (!ok || n < low || n > high) return std::nullopt;
  return n;
}

// Latin-1 C string to QString, used for the ASCII option names.
QString q(const char *s) { return QString::fromLatin1(s); }

// Splits HOST[:PORT] at the last colon: 'printer:9100' gives host 'printer' and port 9100, while
// 'printer' alone keeps the TCP class's default port. 'printer:' fails because the empty port is
// not a number, and ':9100' fails for having no host. On failure the target is left untouched.
bool parseTcp(const QString &value, LinkTarget &target, QString &error) {
  QString host = value;
  quint16 port = links::ClassTcpIp::kDefaultPort;
  const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0) {
    host = value.left(colon);
    const auto n = numberIn(value.mid(colon + 1), 1, 65535);
    if (!n) {
      error = QStringLiteral("--tcp %1: the port must be a number from 1 to 65535").arg(value);
      return false;
    }
    port = static_cast<quint16>(*n);
  }
  if (host.isEmpty()) {
    error = QStringLiteral("--tcp %1: no host").arg(value);
    return false;
  }
  target.kind = LinkTarget::Kind::Tcp;
  target.host = host;
  target.port = port;
  return true;
}

// The link of the settings file, as the terminal would open it.
bool linkFromSettings(const vastrel::CGen &g, LinkTarget &target, QString &error, const QString &file) {
  // Only a TCP/IP or serial link chosen in the file can be used; any other CommunicationUsed value
  // asks for an explicit option. A serial port must be a COM number from 1 to 255, which
  // deviceForComPort turns into the device.
  switch (g.CommunicationUsed) {
    case links::kLinkTcpIp: {
      const auto port = numberIn(QString::fromStdString(g.TcpIpPortNumberClient), 1, 65535);
      if (!port) {
        error = QStringLiteral("%1: the TCP/IP port '%2' is out of range")
                    .arg(file, QString::fromStdString(g.TcpIpPortNumberClient));
        return false;
      }
      target.kind = LinkTarget::Kind::Tcp;
      target.host = QString::fromStdString(g.TcpIpAdress);
      target.port = static_cast<quint16>(*port);
      return true;
    }
    case links::kLinkSerial: {
      const auto com = numberIn(QString::fromStdString(g.NumPort), 1, 255);
      if (!com) {
        error = QStringLiteral("%1: the serial port '%2' is not a COM number")
                    .arg(file, QString::fromStdString(g.NumPort));
        return false;
      }
      target.kind = LinkTarget::Kind::Serial;
      target.comPort = static_cast<int>(*com);
      target.device = links::deviceForComPort(target.comPort);
      // A non-numeric Speed gives 0 here; resolveLink later replaces an unknown speed with the
      // serial defaults.
      target.serial.Speed = QString::fromStdString(g.Speed).toInt();
      return true;
    }
    default: error = QStringLiteral("%1 chooses no link; give --tcp or --serial").arg(file); return false;
  }
}

}  // namespace

// frame and frameRequest differ only in the middle code they pass to ComposeCommand: this one uses
// `middle`, which --middle can replace.
QString LinkSetup::frame(const QString &body) const {
  return vastrel::ComposeCommand(body, start, middle, end, {}, networkNumber);
}

// Uses requestMiddle, the settings' two middle codes, which --middle never replaces.
QString LinkSetup::frameRequest(const QString &body) const {
  return vastrel::ComposeCommand(body, start, requestMiddle, end, {}, networkNumber);
}

// The order of steps matters. The file is read before the link is chosen because both --serial and
// the file take the speed from it. The link kind must be known before the serial-only options are
// checked.
std::optional<LinkSetup> resolveLink(const QCommandLineParser &options, QString &error) {
  auto given = [&](const char *name) { return options.isSet(q(name)); };
  auto value = [&](const char *name) { return options.value(q(name)); };

  // The settings file, read only: the tool never rewrites it. It is the
  // terminal's own unless one is named; the serial port map is the
  // Vastrel.ini beside it, as in the terminal.
  vastrel::CGen settings;
  // A named file that is missing is an error. A missing default file only means that no link or
  // codes come from a file.
  const bool named = given("settings");
  const QString file =
      named ? value("settings") : QString::fromStdString(vastrel::FindUserFile(vastrel::kSettingsFileName));
  if (named && !QFileInfo::exists(file)) {
    error = QStringLiteral("--settings %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(ENOENT)));
    return std::nullopt;
  }
  bool haveFile = false;
  if (QFileInfo::exists(file)) {
    QString readError;
    // A read failure, or a file over 64 KiB, stops resolution with the reader's message.
    const auto bytes = readInputFile(file, kSettingsFileLimit, readError);
    if (!bytes) {
      error = readError;
      return std::nullopt;
    }
    settings.ReadSettingsText(bytes->toStdString());
    haveFile = true;
    // The port map sits in the named file's folder, or is looked up like the default settings
    // file. It is set only when a settings file was actually read.
    const std::string ports =
        named ? vastrel::JoinPath(QFileInfo(file).absolutePath().toStdString(), vastrel::kButtonFileName)
              : vastrel::FindUserFile(vastrel::kButtonFileName);
    platform::setSerialPortsFile(ports);
  }

  LinkSetup setup;
  LinkTarget &t = setup.target;
  // The general line values start from the file's values, or from a fresh CGen's, and CheckValues
  // normalizes them before any option overrides them.
  t.general = settings.cCommGeneral;
  t.general.CheckValues();
  setup.deviceName = QString::fromStdString(settings.DeviceName);

  if (given("tcp") && given("serial")) {
    error = QStringLiteral("--tcp and --serial exclude each other");
    return std::nullopt;
  }
  if (given("tcp")) {
    if (!parseTcp(value("tcp"), t, error)) return std::nullopt;
  } else if (given("serial")) {
    t.kind = LinkTarget::Kind::Serial;
    t.device = value("serial");
    if (t.device.isEmpty()) {
      error = QStringLiteral("--serial: no device");
      return std::nullopt;
    }
    // --serial keeps the file's speed; the known-speed check below validates it.
    t.serial.Speed = QString::fromStdString(settings.Speed).toInt();
  } else if (haveFile) {
    if (!linkFromSettings(settings, t, error, file)) return std::nullopt;
  } else {
    error = QStringLiteral(
                "no printer link: give --tcp HOST[:PORT] or --serial DEVICE "
                "(there is no %1)")
                .arg(file);
    return std::nullopt;
  }

  // Serial-only options on a TCP link are refused, not ignored.
  for (const char *serialOnly : {"baud", "parity", "data-bits", "stop-bits", "flow"}) {
    if (given(serialOnly) && t.kind != LinkTarget::Kind::Serial) {
      error = QStringLiteral("--%1 is for a serial link").arg(q(serialOnly));
      return std::nullopt;
    }
  }
  // An unknown or out-of-range --baud is refused, and the message lists each speed that
  // GetSpeedOneByOne yields from index 1 until it returns a negative value.
  if (given("baud")) {
    const auto speed = numberIn(value("baud"), 1, INT32_MAX);
    if (!speed || !links::ClassSerialHigh::IsKnownSpeed(static_cast<int32_t>(*speed))) {
      QString speeds;
      int16_t i = 1;
      for (int32_t s = links::ClassSerialHigh::GetSpeedOneByOne(i); s >= 0;
           s = links::ClassSerialHigh::GetSpeedOneByOne(i))
        speeds += (speeds.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(s);
      error = QStringLiteral("--baud %1: not a speed of the link (%2)").arg(value("baud"), speeds);
      return std::nullopt;
    }
    t.serial.Speed = static_cast<int32_t>(*speed);
  }
  // A serial speed that is still unknown resets t.serial to its defaults, for example 0 from a
  // non-numeric file value. A --baud given has already passed the check, so only a speed from the
  // file can lead here.
  if (t.kind == LinkTarget::Kind::Serial && !links::ClassSerialHigh::IsKnownSpeed(t.serial.Speed))
    t.serial.SetDefaultValues();
  // Each word option names the general field it writes and a lookup that lists the allowed words
  // on failure, so one loop handles parity, flow and stop bits. The lambdas capture nothing, so
  // they convert to the plain function pointer in Choice.
  struct Choice {
    const char *option;
    int32_t *into;
    std::optional<int32_t> (*lookup)(const QString &, QString &);
  };
  const Choice choices[] = {
      {"parity", &t.general.Parity, [](const QString &w, QString &c) { return codeOf(kParities, w, c); }},
      {"flow", &t.general.DataControl, [](const QString &w, QString &c) { return codeOf(kFlows, w, c); }},
      {"stop-bits", &t.general.StopBit, [](const QString &w, QString &c) { return codeOf(kStopBits, w, c); }},
  };
  for (const Choice &c : choices) {
    if (!given(c.option)) continue;
    QString words;
    const auto code = c.lookup(value(c.option), words);
    if (!code) {
      error = QStringLiteral("--%1 %2: choose %3").arg(q(c.option), value(c.option), words);
      return std::nullopt;
    }
    *c.into = *code;
  }
  if (given("data-bits")) {
    // Data bits from 4 to 8, both ends included.
    const auto bits = numberIn(value("data-bits"), 4, 8);
    if (!bits) {
      error = QStringLiteral("--data-bits %1: choose 4 to 8").arg(value("data-bits"));
      return std::nullopt;
    }
    t.general.DataBits = static_cast<int32_t>(*bits);
  }
  if (given("timeout")) {
    const auto seconds = numberIn(value("timeout"), 1, kMaxTimeoutSeconds);
    if (!seconds) {
      error = QStringLiteral("--timeout %1: give whole seconds from 1 to %2")
                  .arg(value("timeout"))
                  .arg(kMaxTimeoutSeconds);
      return std::nullopt;
    }
    t.general.iTimeOutInSeconds = static_cast<int16_t>(*seconds);
  }
  // A timeout below one second, which can only come from the file, is raised to 1.
  if (t.general.iTimeOutInSeconds < 1) t.general.iTimeOutInSeconds = 1;

  // The codes: each option given, else the settings file's, else the
  // main window's defaults (which a fresh CGen holds).
  auto fromFile = [](const std::string &bytes) { return vastrel::FromCodePage(bytes); };
  // Option values are kept as typed tokens; values from the file first go through FromCodePage.
  setup.start = given("start") ? value("start") : fromFile(settings.StartCode1);
  // Both middle codes joined: with a first code ',' and a second '0', commands get ',0' while file
  // lines get ','.
  setup.requestMiddle = fromFile(settings.MiddleCode1 + settings.MiddleCode2);
  // --middle replaces the middle of typed commands and of file lines, but never requestMiddle or
  // lineMiddle2.
  setup.middle = given("middle") ? value("middle") : setup.requestMiddle;
  setup.lineMiddle = given("middle") ? value("middle") : fromFile(settings.MiddleCode1);
  setup.lineMiddle2 = fromFile(settings.MiddleCode2);
  setup.end = given("end") ? value("end") : fromFile(settings.EndCode1);
  // The folder of the network names file: the named settings file's folder, otherwise the program
  // folder.
  setup.namesFolder =
      named ? QFileInfo(file).absolutePath() : QString::fromStdString(vastrel::ProgramFolder());
  // Only with --line may --network name a range of printers.
  if (given("network") && options.optionNames().contains(q("line"))) {
    const QStringList ends = value("network").split(QLatin1Char('-'));
    const auto first = ends.size() <= 2 ? numberIn(ends.front(), 1, 99) : std::nullopt;
    const auto last = ends.size() == 2 ? numberIn(ends.back(), 1, 99) : first;
    if (!first || !last || *last < *first) {
      error = QStringLiteral("--network %1: give a printer number or a range of them from 1 to 99 (1-99)")
                  .arg(value("network"));
      return std::nullopt;
    }
    setup.lineFirst = *first;
    setup.lineLast = *last;
  } else if (given("network")) {
    const auto n = numberIn(value("network"), 1, 99);
    if (!n) {
      error = QStringLiteral("--network %1: give a printer number from 1 to 99").arg(value("network"));
      return std::nullopt;
    }
    setup.networkNumber = vastrel::NetworkNumberText(true, QString::number(*n) + QLatin1Char('-'));
  } else if (haveFile) {
    // A number out of range addresses no printer, as in the main window.
    const QString current = QString::fromStdString(settings.CurrentNetwork);
    if (numberIn(current, 1, 99))
      setup.networkNumber = vastrel::NetworkNumberText(settings.CheckNetwork, current + QLatin1Char('-'));
  }
  return setup;
}

}  // namespace ziva_cli
