/*
 * Shared output and file helpers for the commands. Messages go to stderr with the 'ziva: ' prefix,
 * and results go to stdout as lines, compact JSON objects or raw bytes; when JSON is on, a failure
 * is also written as an error record. A signal only sets a flag that the commands poll through
 * interrupted(). Inputs are read with a byte limit and outputs are written through QSaveFile, and
 * each reports failure through an error string.
 */
#include "cli.h"

#include "shell/code_page.h"
#include "shell/command_compose.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdio>

namespace ziva_cli {

namespace {

// Set from a signal handler: the one thing such a handler may touch.
volatile std::sig_atomic_t interruptSeen = 0;

// Records the signal and restores the default action, so a second SIGINT or SIGTERM ends the
// program at once.
void onInterrupt(int signal) {
  interruptSeen = 1;
  std::signal(signal, SIG_DFL);
}

void write(FILE *to, const QByteArray &bytes) {
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

}  // namespace

void watchInterrupt() {
  std::signal(SIGINT, onInterrupt);
  std::signal(SIGTERM, onInterrupt);
}

bool interrupted() { return interruptSeen != 0; }

// Keeps the more serious exit code: link failure over usage, usage over problem, problem over
// anything else; on equal rank `a` is kept. worse(kExitProblem, kExitLink) gives kExitLink.
int worse(int a, int b) {
  auto rank = [](int code) {
    switch (code) {
      case kExitLink: return 3;
      case kExitUsage: return 2;
      case kExitProblem: return 1;
      default: return 0;
    }
  };
  return rank(a) >= rank(b) ? a : b;
}

// stdout is flushed first so results written earlier come before the message when both streams go
// to the same place.
void message(const QString &text) {
  std::fflush(stdout);
  write(stderr, (QStringLiteral("ziva: ") + text + QLatin1Char('\n')).toLocal8Bit());
}

void result(const QString &line) { write(stdout, (line + QLatin1Char('\n')).toLocal8Bit()); }

// Compact JSON, one object per line.
void result(const QJsonObject &object) {
  write(stdout, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

// Flushed at once so raw reply bytes appear without waiting for a line end.
void resultBytes(const QByteArray &bytes) {
  write(stdout, bytes);
  std::fflush(stdout);
}

// Strips a leading 'object: ' from the text: object 'a.txt' with line 'a.txt: too large' gives
// text 'too large'. With an empty object the line is kept whole.
void errorRecord(int code, const QString &object, const QString &line) {
  const QString prefix = object + QStringLiteral(": ");
  const QString text = !object.isEmpty() && line.startsWith(prefix) ? line.mid(prefix.size()) : line;
  result(QJsonObject{{QStringLiteral("record"), QStringLiteral("error")},
                     {QStringLiteral("code"), code},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("object"), object}});
}

int Invocation::fail(int code, const QString &object, const QString &line) const {
  message(line);
  if (json) errorRecord(code, object, line);
  return code;
}

// The object is whatever comes before the first ': ', so 'status: refused' gives 'status'. A line
// without that separator, or one starting with it, gets an empty object.
int Invocation::fail(int code, const QString &line) const {
  const qsizetype colon = line.indexOf(QStringLiteral(": "));
  return fail(code, colon > 0 ? line.left(colon) : QString(), line);
}

// Printable bytes, including those above 127, are gathered and decoded together through
// FromCodePage. CR, LF, ESC and FF become their tokens, and any other control byte or DEL becomes
// <xHH>, so 0x07 gives <x07>.
QString tokenized(const QByteArray &bytes) {
  QString out;
  QByteArray plain;
  auto takePlain = [&] {
    if (!plain.isEmpty()) out += vastrel::FromCodePage(plain.toStdString());
    plain.clear();
  };
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const char *token = b == 13 ? "<CR>" : b == 10 ? "<LF>" : b == 27 ? "<ESC>" : b == 12 ? "<FF>" : nullptr;
    if (!token && b >= 32 && b != 127) {
      plain.append(c);
      continue;
    }
    takePlain();
    out += token ? QString::fromLatin1(token)
                 : QStringLiteral("<x%1>").arg(
                       QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0')));
  }
  takePlain();
  return out;
}

// When a character has no Windows-1252 byte, the error names that character and nothing is
// returned.
std::optional<QByteArray> toPrinterBytes(const QString &text, QString &error) {
  QChar missing;
  std::optional<QByteArray> bytes = vastrel::ToWindows1252(text, &missing);
  if (!bytes) error = vastrel::MissingCharacterText(missing);
  return bytes;
}

bool isStandardInput(const QString &path) {
  return path == QLatin1String("-") || path == QLatin1String("/dev/stdin") ||
         path == QLatin1String("/dev/fd/0");
}

bool isStandardOutput(const QString &path) { return path == QLatin1String("-"); }

// Counts every spelling of standard input, so '-' together with /dev/stdin is refused too.
bool standardInputAtMostOnce(const QStringList &paths, QString &error) {
  qsizetype named = 0;
  for (const QString &path : paths) named += isStandardInput(path) ? 1 : 0;
  if (named <= 1) return true;
  error = QStringLiteral("standard input is named %1 times; it can be read once").arg(named);
  return false;
}

QString fileName(const QString &path) {
  return isStandardInput(path) ? QStringLiteral("standard input") : path;
}

// Standard input is read in pieces of at most 1 MiB until it ends or passes the limit by one byte.
// A file is read in one call of limit + 1 bytes. Either way, more than `limit` bytes is an error
// and never a shortened result.
std::optional<QByteArray> readInputFile(const QString &path, qint64 limit, QString &error) {
  if (isStandardInput(path)) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
      error = QStringLiteral("standard input: %1").arg(in.errorString());
      return std::nullopt;
    }
    QByteArray bytes;
    while (bytes.size() <= limit) {
      const QByteArray piece = in.read(std::min<qint64>(limit + 1 - bytes.size(), 1 << 20));
      if (piece.isEmpty()) break;
      bytes += piece;
    }
    if (in.error() != QFileDevice::NoError) {
      error = QStringLiteral("standard input: %1").arg(in.errorString());
      return std::nullopt;
    }
    if (bytes.size() > limit) {
      error = QStringLiteral("standard input: more than %1 bytes").arg(limit);
      return std::nullopt;
    }
    return bytes;
  }
  const QFileInfo info(path);
  if (!info.exists()) {
    error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(ENOENT)));
    return std::nullopt;
  }
  if (!info.isFile()) {
    error = QStringLiteral("%1: not a regular file").arg(path);
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  // One byte more than allowed tells a file that is too large, also one
  // that grows while it is read.
  QByteArray bytes = file.read(limit + 1);
  if (file.error() != QFileDevice::NoError) {
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return std::nullopt;
  }
  if (bytes.size() > limit) {
    error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(limit);
    return std::nullopt;
  }
  return bytes;
}

// '-' writes to stdout and flushes before and after, so the bytes follow earlier output and a
// write error shows up in errno. For any other path, an existing non-regular file is refused, and
// QSaveFile replaces the target only after a full write and commit, leaving the old file in place
// on failure.
bool writeOutputFile(const QString &path, const QByteArray &bytes, QString &error) {
  if (isStandardOutput(path)) {
    std::fflush(stdout);
    write(stdout, bytes);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      error = QStringLiteral("standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
    return true;
  }
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    error = QStringLiteral("%1: not a regular file, left as it is").arg(path);
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace ziva_cli
