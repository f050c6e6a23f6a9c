#include "label_preview.h"

#include "cli.h"
#include "printer_error_words.h"

#include "preview/render/picture_writer.h"

#include <algorithm>

namespace ziva_cli {

namespace {

constexpr qint64 kFormatLimit = 16 * 1024 * 1024;

QList<int> listOf(const std::vector<int> &errors) { return QList<int>(errors.begin(), errors.end()); }

}  // namespace

std::optional<QList<LabelFormat>> readFormats(const Invocation &call) {
  const QStringList &paths = call.arguments;
  QList<LabelFormat> formats;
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
    const std::string_view view(bytes->constData(), static_cast<size_t>(bytes->size()));
    if (!ziva::preview::isCommandFile(view)) {
      call.fail(kExitUsage, path,
                QStringLiteral("%1: not a command file (no escape and command letter in its first six bytes)")
                    .arg(path));
      return std::nullopt;
    }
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
  out.errors = keepState_ ? newErrors(before, after) : after;
  return out;
}

int fileLineOf(const QByteArray &file, long offset) {
  if (offset < 0 || offset >= file.size()) return 0;
  return 1 + static_cast<int>(std::count(file.cbegin(), file.cbegin() + offset, '\n'));
}

QString previewResultText(int code) {
  using namespace ziva::preview;
  switch (code) {
    case kPreviewOk: return QStringLiteral("printed");
    case kPreviewNoFont: return QStringLiteral("the built-in font could not be loaded");
    case kPreviewCannotCreate: return QStringLiteral("the picture file could not be created");
    case kPreviewNothingPrinted: return QStringLiteral("nothing was printed");
    case kPreviewNotCommandFile: return QStringLiteral("not a command file");
    default: return QStringLiteral("unknown result");
  }
}

}  // namespace ziva_cli
