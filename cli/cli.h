// What every command of `ziva` shares: exit codes, the parsed command line,
// messages on standard error and results on standard output.
#pragma once

#include <QByteArray>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ziva_cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitProblem = 1,  // the work was done and found a problem
  kExitUsage = 2,    // bad usage or input
  kExitLink = 3,     // the link failed or timed out
};

// The worse of two outcomes: a link failure outranks bad input, which
// outranks a problem found.
int worse(int a, int b);

struct Invocation {
  QCommandLineParser &options;
  QStringList arguments;  // the positional ones
  bool json = false;

  // Says why the work cannot go on: `line` (naming its object) on standard
  // error and, with --json, an "error" record on standard output. `object`
  // is the file, host:port, device, option or text the line is about; by
  // default what the line names before its first ": ". Returns `code`.
  int fail(int code, const QString &object, const QString &line) const;
  int fail(int code, const QString &line) const;
};

// The "error" record: the exit code it leads to, the text (`line` without
// its object in front) and the object.
void errorRecord(int code, const QString &object, const QString &line);

// Ctrl-C (or SIGTERM) asks the running work to stop and say how far it
// got; a second one ends the program at once.
void watchInterrupt();
bool interrupted();

// "ziva: <text>" on standard error.
void message(const QString &text);
// A line (or one JSON object) on standard output.
void result(const QString &line);
void result(const QJsonObject &object);
// Bytes as they are, on standard output.
void resultBytes(const QByteArray &bytes);

// Bytes shown as text: carriage return, line feed, escape and form feed as
// the terminal's tokens, other control bytes as <xNN>, the rest read as
// Windows-1252.
QString tokenized(const QByteArray &bytes);

// Text typed on the command line as the printer's bytes (Windows-1252);
// nothing, with `error` naming the character, when the code page lacks one.
std::optional<QByteArray> toPrinterBytes(const QString &text, QString &error);

// "-" (and /dev/stdin) names standard input where a file is read, "-"
// standard output where one is written.
bool isStandardInput(const QString &path);
bool isStandardOutput(const QString &path);
// Standard input can be read once: nothing, with `error`, when `paths`
// name it more than once.
bool standardInputAtMostOnce(const QStringList &paths, QString &error);
// How messages name a file: "standard input" for "-".
QString fileName(const QString &path);

// A file the tool reads: a regular file, readable, at most `limit` bytes,
// or standard input up to that bound. Nothing, with `error` naming the path
// and the cause, otherwise.
std::optional<QByteArray> readInputFile(const QString &path, qint64 limit, QString &error);

// Replaces `path` with `bytes` only once the new copy is whole, and only
// when `path` is absent or a regular file; "-" writes them to standard output.
bool writeOutputFile(const QString &path, const QByteArray &bytes, QString &error);

// The commands.
int runSend(Invocation &call);
int runSendFile(Invocation &call);
int runStatus(Invocation &call);
int runPreview(Invocation &call);
int runCheck(Invocation &call);
int runConvert(Invocation &call);

}  // namespace ziva_cli
