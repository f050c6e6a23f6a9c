// The commands on the library alone: preview, check and convert.
#include "cli.h"
#include "label_check.h"
#include "label_preview.h"
#include "printer_error_words.h"

#include "common/last_error.h"
#include "graphics/bmp_convert.h"
#include "preview/render/picture_writer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QTemporaryDir>

namespace ziva_cli {

namespace {

QString q(const char *s) { return QString::fromLatin1(s); }

constexpr qint64 kBitmapLimit = 512 * 1024 * 1024;

QJsonArray errorsJson(const QList<int> &numbers) {
  QJsonArray out;
  for (int n : numbers) out.append(QJsonObject{{q("number"), n}, {q("meaning"), errorMeaning(n)}});
  return out;
}

// The picture in the form its name asks for; false after a message.
bool writePicture(const QString &bmpPath, const QString &out) {
  QString error;
  if (out.endsWith(q(".bmp"), Qt::CaseInsensitive)) {
    const auto bytes = readInputFile(bmpPath, kBitmapLimit, error);
    if (bytes && writeOutputFile(out, *bytes, error)) return true;
    message(error);
    return false;
  }
  QImage image;
  if (!image.load(bmpPath, "BMP")) {
    message(QStringLiteral("%1: the preview's picture cannot be read back").arg(bmpPath));
    return false;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  if (!writer.write(image)) {
    message(QStringLiteral("%1: %2").arg(out, writer.errorString()));
    return false;
  }
  if (!writeOutputFile(out, png, error)) {
    message(error);
    return false;
  }
  return true;
}

}  // namespace

int runPreview(Invocation &call) {
  const QString out = call.options.value(q("output"));
  if (!out.isEmpty() && !out.endsWith(q(".png"), Qt::CaseInsensitive) &&
      !out.endsWith(q(".bmp"), Qt::CaseInsensitive)) {
    message(QStringLiteral("-o %1: the picture's name must end in .png or .bmp").arg(out));
    return kExitUsage;
  }
  const auto formats = readFormats(call.arguments);
  if (!formats) return kExitUsage;
  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    message(QStringLiteral("no temporary folder: %1").arg(scratch.errorString()));
    return kExitUsage;
  }
  const QString picture = scratch.filePath(q("preview.bmp"));
  LabelPreviewer previewer(call.options.isSet(q("keep-state")));
  if (!chooseClock(call.options, previewer)) return kExitUsage;
  int exit = kExitOk;
  for (qsizetype i = 0; i < formats->size(); ++i) {
    const LabelFormat &format = formats->at(i);
    const LabelPreview p = previewer.run(format, picture);
    const auto &area = p.result.area;
    const bool printed = p.result.code == ziva::preview::kPreviewOk;
    if (call.json) {
      QJsonObject o{{q("format"), format.path},
                    {q("result"), p.result.code},
                    {q("meaning"), previewResultText(p.result.code)},
                    {q("errors"), errorsJson(p.errors)}};
      if (printed)
        o.insert(q("area"), QJsonObject{{q("left"), area.left},
                                        {q("right"), area.right},
                                        {q("top"), area.top},
                                        {q("bottom"), area.bottom}});
      result(o);
    } else if (printed) {
      result(QStringLiteral("%1: %2 %3, word columns %4..%5 (dots %6..%7), rows %8..%9")
                 .arg(format.path)
                 .arg(p.result.code)
                 .arg(previewResultText(p.result.code))
                 .arg(area.left)
                 .arg(area.right)
                 .arg(area.left * 16)
                 .arg(area.right * 16 + 15)
                 .arg(area.top)
                 .arg(area.bottom));
    } else {
      result(QStringLiteral("%1: %2 %3")
                 .arg(format.path)
                 .arg(p.result.code)
                 .arg(previewResultText(p.result.code)));
    }
    if (!printed) exit = worse(exit, kExitProblem);
    if (!p.errors.isEmpty()) {
      QStringList words;
      for (int n : p.errors) words << describeError(n);
      message(QStringLiteral("%1: printer errors: %2").arg(format.path, words.join(q(", "))));
      exit = worse(exit, kExitProblem);
    }
    const bool last = i + 1 == formats->size();
    if (last && !out.isEmpty()) {
      if (!printed) {
        message(QStringLiteral("%1: no picture written, nothing was printed").arg(out));
      } else if (!writePicture(picture, out)) {
        exit = worse(exit, kExitUsage);
      }
    }
  }
  return exit;
}

int runCheck(Invocation &call) {
  const auto formats = readFormats(call.arguments);
  if (!formats) return kExitUsage;
  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    message(QStringLiteral("no temporary folder: %1").arg(scratch.errorString()));
    return kExitUsage;
  }
  const QString picture = scratch.filePath(q("check.bmp"));
  LabelPreviewer previewer(call.options.isSet(q("keep-state")));
  if (!chooseClock(call.options, previewer)) return kExitUsage;
  QList<BarcodeField> fields;
  previewer.pipeline().printer().setFieldListener(
      [&fields](const ziva::preview::FieldEvent &event, int error) {
        if (const auto field = barcodeOf(event, error)) fields.append(*field);
      });
  int exit = kExitOk;
  for (const LabelFormat &format : *formats) {
    fields.clear();
    const LabelPreview p = previewer.run(format, picture);
    const bool printed = p.result.code == ziva::preview::kPreviewOk;
    QList<FieldCheck> checks;
    int failures = 0;
    for (const BarcodeField &field : fields) {
      checks.append(checkField(previewer.pipeline().canvas(), field));
      failures += checks.last().failed() ? 1 : 0;
    }
    const bool passed = printed && failures == 0;
    if (call.json) {
      QJsonArray list;
      for (const FieldCheck &c : checks) {
        QJsonArray decoded;
        for (const QByteArray &d : c.decoded) decoded.append(tokenized(d));
        const auto &r = c.field.rect;
        list.append(QJsonObject{
            {q("line"), c.field.line},
            {q("symbology"), c.symbology},
            {q("data"), tokenized(c.field.data)},
            {q("box"),
             QJsonObject{{q("x"), r.x}, {q("y"), r.y}, {q("width"), r.width}, {q("height"), r.height}}},
            {q("status"), statusText(c.status)},
            {q("decoded"), decoded},
            {q("error"), c.field.error},
            {q("passed"), !c.failed()}});
      }
      result(QJsonObject{{q("format"), format.path},
                         {q("result"), p.result.code},
                         {q("fields"), list},
                         {q("passed"), passed}});
    } else {
      result(QStringLiteral("%1: %2 %3, %4 barcodes, %5 failed")
                 .arg(format.path)
                 .arg(p.result.code)
                 .arg(previewResultText(p.result.code))
                 .arg(checks.size())
                 .arg(failures));
      for (const FieldCheck &c : checks) {
        QString why = statusText(c.status);
        if (c.status == CheckStatus::OtherData) {
          QStringList read;
          for (const QByteArray &d : c.decoded) read << QLatin1Char('"') + tokenized(d) + QLatin1Char('"');
          why += QStringLiteral(": ") + read.join(q(", "));
        } else if (c.status == CheckStatus::NotPrinted && c.field.error) {
          why += QStringLiteral(": error ") + describeError(c.field.error);
        }
        const auto &r = c.field.rect;
        result(QStringLiteral("  line %1  %2  \"%3\"  at %4,%5 %6x%7  %8")
                   .arg(c.field.line, 3)
                   .arg(c.symbology, -22)
                   .arg(tokenized(c.field.data))
                   .arg(r.x)
                   .arg(r.y)
                   .arg(r.width)
                   .arg(r.height)
                   .arg(why));
      }
    }
    if (!passed) {
      exit = worse(exit, kExitProblem);
      if (!printed)
        message(QStringLiteral("%1: %2 %3")
                    .arg(format.path)
                    .arg(p.result.code)
                    .arg(previewResultText(p.result.code)));
      for (const FieldCheck &c : checks)
        if (c.failed())
          message(QStringLiteral("%1: line %2 (%3 \"%4\"): %5")
                      .arg(format.path)
                      .arg(c.field.line)
                      .arg(c.symbology, tokenized(c.field.data), statusText(c.status)));
    }
  }
  return exit;
}

int runConvert(Invocation &call) {
  const QString source = call.arguments.at(0);
  const QString destination = call.arguments.at(1);
  const QFileInfo info(source);
  if (!info.exists() || !info.isFile()) {
    message(
        QStringLiteral("%1: %2").arg(source, info.exists() ? q("not a regular file") : q("no such file")));
    return kExitUsage;
  }
  if (info.size() > kBitmapLimit) {
    message(QStringLiteral("%1: larger than %2 bytes").arg(source).arg(kBitmapLimit));
    return kExitUsage;
  }
  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    message(QStringLiteral("no temporary folder: %1").arg(scratch.errorString()));
    return kExitUsage;
  }
  const QString converted = scratch.filePath(q("graphic.bin"));
  const auto generation = call.options.isSet(q("old")) ? ziva::graphics::PrinterGeneration::Old
                                                       : ziva::graphics::PrinterGeneration::New;
  const std::int16_t code =
      ziva::graphics::convertFile(source.toStdString(), converted.toStdString(), generation);
  if (code != ziva::kNoError) {
    message(QStringLiteral("%1: %2").arg(source, QString::fromLatin1(ziva::errorText(code))));
    return kExitUsage;
  }
  QString error;
  const auto bytes = readInputFile(converted, kBitmapLimit * 2, error);
  if (!bytes || !writeOutputFile(destination, *bytes, error)) {
    message(error);
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace ziva_cli
