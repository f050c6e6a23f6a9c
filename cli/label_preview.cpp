/*
 * Reads the label formats named on the command line and runs them one at a time through a preview
 * pipeline. readFormats loads each file under a size limit and keeps only those that isCommandFile
 * accepts. LabelPreviewer compares the emulated printer's error list before and after each run, so
 * every result carries only the errors that run raised. chooseClock sets the pipeline's clock from
 * --clock or --now. fileLineOf turns a byte offset into a line number, and previewResultText gives
 * the words for a result code.
 */
#include "label_preview.h"

#include "cli.h"
#include "printer_error_words.h"

#include "preview/render/picture_writer.h"

#include <algorithm>
#include <QDateTime>

namespace ziva_cli {

namespace {

// Size cap handed to readInputFile for each format file: 16 MiB.
constexpr qint64 kFormatLimit = 16 * 1024 * 1024;

QList<int> listOf(const std::vector<int> &errors) { return QList<int>(errors.begin(), errors.end()); }

}  // namespace

std::optional<QList<LabelFormat>> readFormats(const Invocation &call) {
  const QStringList &paths = call.arguments;
  QList<LabelFormat> formats;
  // Checked before any file is read, so a repeated standard input fails before anything is opened.
  if (QString error; !standardInputAtMostOnce(paths, error)) {
    call.fail(kExitUsage, QStringLiteral("standard input"), error);
    return std::nullopt;
  }
  for (const QString &path : paths) {
    QString error;
    const auto bytes = readInputFile(path, kFormatLimit, error);
    if (!bytes) {
      call.fail(kExitUsage, path, error);
      return std::nullopt;
    }
    // A view over the loaded bytes without copying them; it is valid while `bytes` lives.
    const std::string_view view(bytes->constData(), static_cast<size_t>(bytes->size()));
    if (!ziva::preview::isCommandFile(view)) {
      call.fail(kExitUsage, path,
                QStringLiteral("%1: not a command file (no escape and command letter in its first six bytes)")
                    .arg(path));
      return std::nullopt;
    }
    // Formats keep the order of the command line.
    formats.append({path, *bytes});
  }
  return formats;
}

LabelPreviewer::LabelPreviewer(bool keepState) : keepState_(keepState) {}

LabelPreview LabelPreviewer::run(const LabelFormat &format, const QString &picturePath) {
  LabelPreview out;
  const QList<int> before = listOf(pipeline_.printer().errors());
  // A reset run also releases the store afterwards, so keeping the state
  // means never resetting: a new pipeline starts as a printer after power-up.
  out.result =
      pipeline_.runBytes(std::string_view(format.bytes.constData(), static_cast<size_t>(format.bytes.size())),
                         picturePath.toStdString(), !keepState_);
  const QList<int> after = listOf(pipeline_.printer().errors());
  // With kept state, earlier formats' errors are still in the printer's list, so only what
  // newErrors finds between the two snapshots counts. Without kept state, the run starts from a
  // reset, so the whole list after it belongs to this format.
  out.errors = keepState_ ? newErrors(before, after) : after;
  return out;
}

int fileLineOf(const QByteArray &file, long offset) {
  if (offset < 0 || offset >= file.size()) return 0;
  return 1 + static_cast<int>(std::count(file.cbegin(), file.cbegin() + offset, '\n'));
}

bool chooseClock(const Invocation &call, LabelPreviewer &previewer) {
  const QCommandLineParser &options = call.options;
  const bool now = options.isSet(QStringLiteral("now"));
  const bool given = options.isSet(QStringLiteral("clock"));
  if (now && given) {
    call.fail(kExitUsage, QStringLiteral("--clock"), QStringLiteral("--now and --clock exclude each other"));
    return false;
  }
  // With neither option the clock is left alone and the pipeline keeps its own starting moment.
  if (!now && !given) return true;
  QDateTime at = QDateTime::currentDateTime();
  if (given) {
    const QString text = options.value(QStringLiteral("clock"));
    // Tries the form with seconds first. "2027-03-01T06:00" fails that and matches the second form
    // with seconds 0.
    at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!at.isValid()) at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (!at.isValid()) {
      call.fail(kExitUsage, QStringLiteral("--clock %1").arg(text),
                QStringLiteral("--clock %1: not a moment such as 2027-03-01T06:00").arg(text));
      return false;
    }
  }
  const QDate d = at.date();
  const QTime t = at.time();
  // The date can parse and still be refused by setClock. The message then shows the parsed moment
  // in ISO form.
  if (!previewer.pipeline().setClock(
          ziva::preview::ClockMoment{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()})) {
    call.fail(kExitUsage, QStringLiteral("--clock %1").arg(options.value(QStringLiteral("clock"))),
              QStringLiteral("--clock %1: a moment the printer's calendar does not have")
                  .arg(at.toString(Qt::ISODate)));
    return false;
  }
  return true;
}

QString previewResultText(int code) {
  using namespace ziva::preview;
  switch (code) {
    case kPreviewOk: return QStringLiteral("printed");
    case kPreviewNoFont: return QStringLiteral("the built-in font could not be loaded");
    case kPreviewCannotCreate: return QStringLiteral("the picture file could not be created");
    case kPreviewNothingPrinted: return QStringLiteral("nothing was printed");
    case kPreviewNotCommandFile: return QStringLiteral("not a command file");
    // Any code not listed here, including future ones, reads as "unknown result".
    default: return QStringLiteral("unknown result");
  }
}

}  // namespace ziva_cli
