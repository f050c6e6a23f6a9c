// ziva: the printer's link, the library's preview and the label check for
// scripts. One table of commands, one of options; each command says which
// options it takes.
#include "cli.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <span>

#include "protocol/constants.h"
#include "protocol/release.h"

namespace ziva_cli {
namespace {

// Bit flags that group the options. A command's groups mask chooses which option rows it registers
// and lists in its help, so an option outside that mask is an unknown-option error for that
// command.
enum OptionGroup : unsigned {
  kLink = 1u << 0,
  kJson = 1u << 1,
  kRaw = 1u << 2,
  kErrorCheck = 1u << 3,
  kUnchanged = 1u << 4,
  kPictureOut = 1u << 5,
  kKeepState = 1u << 6,
  kOld = 1u << 7,
  kClock = 1u << 8,
  kLine = 1u << 9,
};

// One option of the table: every name in `names` becomes an alias of a single QCommandLineOption.
struct OptionRow {
  const char *names;  // comma-separated: a one-letter name works with one dash
  const char *value;  // nullptr for a switch
  const char *help;
  unsigned group;
};

// Options are registered and listed in each command's help in table order. The defaults named in
// the help texts are text only and are not applied from here.
constexpr OptionRow kOptions[] = {
    {"tcp", "HOST[:PORT]", "the printer on TCP/IP (port 2101 unless given)", kLink},
    {"serial", "DEVICE", "the printer on a serial device (/dev/ttyUSB0, a pty)", kLink},
    {"baud", "N", "serial speed (4800 ... 115200)", kLink},
    {"parity", "P", "none, even, odd, mark or space", kLink},
    {"data-bits", "N", "4 to 8", kLink},
    {"stop-bits", "N", "1 or 2", kLink},
    {"flow", "F", "dtr-dsr, hardware, xon-xoff or none", kLink},
    {"network", "N", "address the numbered printer N (1 to 99) on a shared line", kLink},
    {"timeout", "S", "seconds of silence that end a reply wait (1 to 3600)", kLink},
    {"start", "CODES", "start code (default <ESC>; tokens <ESC> <CR> <LF> <FF>)", kLink},
    {"middle", "CODES",
     "middle codes after the network number: of send's commands (default ,0), of an interpreted "
     "file's lines (default ,); ZS and ZZ keep the settings' codes",
     kLink},
    {"end", "CODES", "end code (default <CR><LF>)", kLink},
    {"settings", "FILE", "the terminal's settings file to take the link and codes from", kLink},
    {"raw", nullptr, "print the reply's bytes as they came", kRaw},
    {"no-error-check", nullptr, "do not ask the printer for its error list around the work", kErrorCheck},
    {"unchanged", nullptr, "send the files byte for byte instead of interpreting them", kUnchanged},
    {"o,output", "OUT", "write the picture of the last format (.png or .bmp; - for PNG on standard output)",
     kPictureOut},
    {"keep-state", nullptr, "keep the emulated printer's state from one format to the next", kKeepState},
    {"old", nullptr, "for the old printer generation", kOld},
    {"now", nullptr, "dates and times at this computer's clock, not at 18 January 2000, 18:32:15", kClock},
    {"clock", "YYYY-MM-DDTHH:MM[:SS]", "dates and times at this moment of the printer's clock", kClock},
    {"json", nullptr, "one JSON object per result", kJson},
    {"line", nullptr,
     "every printer of the network names list (PZL2.NWK beside the settings), or of --network's range "
     "(1-99), once, one row each and how long the round took",
     kLine},
};

// One command. run checks its positional-argument bounds before calling `run` with the parsed
// options.
struct CommandRow {
  const char *name;
  const char *arguments;
  const char *summary;
  unsigned groups;
  int minArguments;
  int maxArguments;  // -1: any number
  int (*run)(Invocation &);
};

// findCommand takes the first row whose name matches, so names must be unique.
constexpr CommandRow kCommands[] = {
    {"send", "[COMMAND...]",
     "frame each command as the main window does, send it, print its reply (none or -: standard input's "
     "lines)",
     kLink | kRaw | kErrorCheck | kJson, 0, -1, runSend},
    {"send-file", "FILE...",
     "send command files as the file window does, with a summary (- for standard input)",
     kLink | kUnchanged | kErrorCheck | kJson, 1, -1, runSendFile},
    {"status", "", "ask for the printer's status and print its classification (--line: of every printer)",
     kLink | kJson | kLine, 0, 0, runStatus},
    {"preview", "FORMAT...",
     "run formats through the emulated printer; print the label's area (-o - for PNG on standard output)",
     kPictureOut | kKeepState | kClock | kJson, 1, -1, runPreview},
    {"check", "FORMAT...", "preview each format and read every barcode back with a decoder",
     kKeepState | kClock | kJson, 1, -1, runCheck},
    {"convert", "BMP OUT",
     "convert a two-colour bitmap into a graphic command file (- for standard input or output)", kOld, 2, 2,
     runConvert},
};

// Exact, case-sensitive match; nullptr for an unknown name.
const CommandRow *findCommand(const QString &name) {
  for (const CommandRow &row : kCommands)
    if (name == QLatin1String(row.name)) return &row;
  return nullptr;
}

// 'o,output' gives {"o", "output"}; a name without a comma gives a list of one.
QStringList namesOf(const OptionRow &row) { return QString::fromLatin1(row.names).split(QLatin1Char(',')); }

// Command names are left-aligned in a 10-character field, because a negative width pads on the
// right. A longer name pushes its summary further right.
QString overview() {
  QString text = QStringLiteral("usage: ziva <command> [options]\n\ncommands:\n");
  for (const CommandRow &row : kCommands)
    text += QStringLiteral("  %1 %2\n").arg(QLatin1String(row.name), -10).arg(QLatin1String(row.summary));
  text += QStringLiteral(
      "\n'ziva <command> --help' tells a command's options; 'ziva --version' the release.\n"
      "exit codes: 0 success, 1 a problem found (check failed, printer refused),\n"
      "2 bad usage or input, 3 link failure or time-out\n");
  return text;
}

// Lists only the options whose group meets the command's mask. One-letter names get one dash and
// the rest two, padded to 24 characters. --help is added by hand because it is not in the table.
// The note on the settings file appears only for commands in the link group.
QString commandHelp(const CommandRow &command) {
  QString text =
      QStringLiteral("usage: ziva %1 [options] %2\n%3\n\noptions:\n")
          .arg(QLatin1String(command.name), QLatin1String(command.arguments), QLatin1String(command.summary));
  for (const OptionRow &row : kOptions) {
    if (!(row.group & command.groups)) continue;
    QString names;
    for (const QString &n : namesOf(row))
      names += (names.isEmpty() ? QString() : QStringLiteral(", ")) +
               (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    if (row.value) names += QLatin1Char(' ') + QLatin1String(row.value);
    text += QStringLiteral("  %1 %2\n").arg(names, -24).arg(QLatin1String(row.help));
  }
  text += QStringLiteral("  %1 %2\n").arg(QStringLiteral("--help"), -24).arg(QStringLiteral("this text"));
  if (command.groups & kLink)
    text += QStringLiteral(
        "\nWithout --tcp or --serial the link, and without framing options the codes,\n"
        "come from the terminal's settings file XDQ_Term.ini (or --settings FILE): the\n"
        "program folder's, or of an installed copy $XDG_CONFIG_HOME/Vastrel/XDQ_Term.ini.\n");
  return text;
}

// Converts the text to the local 8-bit encoding and writes it as it is, adding no newline.
void print(FILE *to, const QString &text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

}  // namespace

// Returns the process exit code. argv[1] must be the command, and help or --version are recognised
// only in that place. The parser is given argv without the command word, so its first element is
// still the program name, which QCommandLineParser::parse skips.
int run(const QStringList &argv) {
  if (argv.size() < 2) {
    print(stderr, overview());
    return kExitUsage;
  }
  const QString name = argv.at(1);
  if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
    print(stdout, overview());
    return kExitOk;
  }
  if (name == QLatin1String("--version")) {
    std::fputs(ziva::protocol::versionText("ziva", ziva::protocol::kVersionString).c_str(), stdout);
    return kExitOk;
  }
  const CommandRow *command = findCommand(name);
  if (!command) {
    message(QStringLiteral("unknown command '%1'").arg(name));
    print(stderr, overview());
    return kExitUsage;
  }

  QCommandLineParser parser;
  // A single dash before a word is read as that long option, so -json means --json and is not
  // taken as a cluster of one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const OptionRow &row : kOptions) {
    if (!(row.group & command->groups)) continue;
    QCommandLineOption option(namesOf(row), QString::fromLatin1(row.help));
    if (row.value) option.setValueName(QString::fromLatin1(row.value));
    parser.addOption(option);
  }
  // --help is registered for every command, apart from the table's groups.
  parser.addOption(QCommandLineOption(QStringLiteral("help")));
  QStringList rest = argv;
  rest.removeAt(1);
  // A usage error is a record too when JSON was asked for.
  const bool json = (command->groups & kJson) && rest.contains(QStringLiteral("--json"));
  // Each usage failure writes its message to stderr, adds an error record when JSON was asked for,
  // prints the command's help to stderr and returns the usage exit code.
  auto usage = [&](const QString &object, const QString &line) {
    message(line);
    if (json) errorRecord(kExitUsage, object, line);
    print(stderr, commandHelp(*command));
    return kExitUsage;
  };
  if (!parser.parse(rest)) return usage(name, QStringLiteral("%1: %2").arg(name, parser.errorText()));
  if (parser.isSet(QStringLiteral("help"))) {
    print(stdout, commandHelp(*command));
    return kExitOk;
  }
  const QStringList arguments = parser.positionalArguments();
  // A maxArguments of -1 removes the upper bound: convert takes exactly two arguments, and preview
  // takes one or more.
  if (arguments.size() < command->minArguments ||
      (command->maxArguments >= 0 && arguments.size() > command->maxArguments)) {
    // With an empty arguments string the message reads 'expected no arguments'.
    return usage(name, QStringLiteral("%1: expected %2")
                           .arg(name, command->arguments[0] ? QString::fromLatin1(command->arguments)
                                                            : QStringLiteral("no arguments")));
  }
  Invocation call{parser, arguments};
  // Taken from the parse this time; for commands outside the kJson group it stays false.
  call.json = (command->groups & kJson) && parser.isSet(QStringLiteral("json"));
  return command->run(call);
}

}  // namespace ziva_cli

// Installs the signal watch before the command runs, so long waits can poll interrupted(). stdout
// is flushed before the exit code is returned.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("ziva"));
  ziva_cli::watchInterrupt();
  const int code = ziva_cli::run(QCoreApplication::arguments());
  std::fflush(stdout);
  return code;
}
