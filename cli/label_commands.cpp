// The commands on the library alone: preview, check and convert.
#include "cli.h"
#include "label_check.h"
#include "label_preview.h"
#include "printer_error_words.h"

#include "common/last_error.h"
#include "graphics/bmp_convert.h"
#include "preview/render/picture_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace ziva_cli {

namespace {

// Runs the preview, check and convert commands on the library alone, with no printer link. Preview
// and check read every named format, run each through one LabelPreviewer that renders into a
// scratch BMP, and report one result per format; check also registers a field listener before its
// loop and then reads each label's barcodes back from the canvas. Convert copies a BMP through a
// scratch folder, lets the library turn it into a printer graphic, and writes that out. Exit codes
// are folded with worse(), so a later format that succeeds never hides an earlier problem.
QString q(const char *s) { return QString::fromLatin1(s); }

// Upper bound on a bitmap read back or converted: 512 MiB, that is 536870912 bytes; convert allows
// twice this for the library's output.
constexpr qint64 kBitmapLimit = 512 * 1024 * 1024;

// Each printer error number becomes an object with the number and its meaning, in the order the
// preview listed them.
QJsonArray errorsJson(const QList<int> &numbers) {
  QJsonArray out;
  for (int n : numbers) out.append(QJsonObject{{q("number"), n}, {q("meaning"), errorMeaning(n)}});
  return out;
}

// The picture in the form its name asks for; false after a message.
bool writePicture(const Invocation &call, const QString &bmpPath, const QString &out) {
  QString error;
  // A .bmp name gets the scratch BMP copied byte for byte; "-" is tested first, so standard output
  // always takes the PNG path below.
  if (!isStandardOutput(out) && out.endsWith(q(".bmp"), Qt::CaseInsensitive)) {
    const auto bytes = readInputFile(bmpPath, kBitmapLimit, error);
    if (bytes && writeOutputFile(out, *bytes, error)) return true;
    call.fail(kExitUsage, out, error);
    return false;
  }
  QImage image;
  // Every other name (.png, or "-") is decoded from the scratch BMP and encoded again as PNG.
  if (!image.load(bmpPath, "BMP")) {
    call.fail(kExitUsage, bmpPath,
              QStringLiteral("%1: the preview's picture cannot be read back").arg(bmpPath));
    return false;
  }
  QByteArray png;
  // PNG is encoded into memory first so writeOutputFile can replace the target only once the whole
  // picture exists.
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  if (!writer.write(image)) {
    call.fail(kExitUsage, out, QStringLiteral("%1: %2").arg(out, writer.errorString()));
    return false;
  }
  if (!writeOutputFile(out, png, error)) {
    call.fail(kExitUsage, out, error);
    return false;
  }
  return true;
}

// Where a field came from: its line and the byte offset of its command in
// the file the user named; null when it is not in that file (a format
// stored by an earlier file with --keep-state).
QJsonObject fieldJson(const LabelField &f) {
  const auto &r = f.rect;
  return QJsonObject{
      {q("line"), f.line > 0 ? QJsonValue(f.line) : QJsonValue()},
      {q("offset"), f.offset >= 0 ? QJsonValue(static_cast<qint64>(f.offset)) : QJsonValue()},
      {q("storedLine"), f.storedLine},
      {q("kind"), q(ziva::preview::fieldKindName(f.kind))},
      {q("data"), tokenized(f.data)},
      {q("box"), QJsonObject{{q("x"), r.x}, {q("y"), r.y}, {q("width"), r.width}, {q("height"), r.height}}}};
}

// The commands the emulated printer refused, each with its place in the file.
QJsonArray refusalsJson(const QByteArray &file, const ziva::preview::PreviewReport &report) {
  QJsonArray out;
  for (const auto &r : report.refusals) {
    // A refusal whose offset maps to no line of this file gets null for both its line and its
    // offset.
    const int line = fileLineOf(file, r.offset);
    out.append(QJsonObject{{q("line"), line > 0 ? QJsonValue(line) : QJsonValue()},
                           {q("offset"), line > 0 ? QJsonValue(static_cast<qint64>(r.offset)) : QJsonValue()},
                           {q("number"), r.error},
                           {q("meaning"), errorMeaning(r.error)}});
  }
  return out;
}

QString lineText(const LabelField &f) {
  // The line number is padded to three characters, e.g. "line   7", so the listing's columns line
  // up; fields from a stored format show "stored N".
  return f.line > 0 ? QStringLiteral("line %1").arg(f.line, 3)
                    : QStringLiteral("stored %1").arg(f.storedLine);
}

// What the reading found, with the scan lines that did not read.
QString checkWords(const FieldCheck &c) {
  QString why = statusText(c.status);
  // For other data every distinct reading is listed, e.g. `reads other data: "123", "124"`.
  if (c.status == CheckStatus::OtherData) {
    QStringList read;
    for (const QByteArray &d : c.decoded) read << QLatin1Char('"') + tokenized(d) + QLatin1Char('"');
    why += QStringLiteral(": ") + read.join(q(", "));
  } else if (c.status == CheckStatus::NotPrinted && c.field.error) {
    why += QStringLiteral(": error ") + describeError(c.field.error);
  }
  // Only linear symbols have scan lines, so a failing 2-D symbol never gets the count; a failing
  // linear one that read on 3 of its 5 lines ends with "(reads on 3 of 5 scan lines)".
  qsizetype good = 0;
  for (const ScanLine &s : c.scanLines) good += s.passed ? 1 : 0;
  if (c.status != CheckStatus::Reads && good > 0)
    why += QStringLiteral(" (reads on %1 of %2 scan lines)").arg(good).arg(c.scanLines.size());
  return why;
}

QString overlapWords(const Overlap &o) {
  return QStringLiteral("%1 lies %2")
      .arg(describeField(o.other), o.quietZoneOnly ? q("in its quiet zone") : q("across it"));
}

}  // namespace

int runPreview(Invocation &call) {
  const QString out = call.options.value(q("output"));
  // The name is checked before any work is done; an empty -o means no picture is written at all.
  if (!out.isEmpty() && !isStandardOutput(out) && !out.endsWith(q(".png"), Qt::CaseInsensitive) &&
      !out.endsWith(q(".bmp"), Qt::CaseInsensitive)) {
    return call.fail(
        kExitUsage, QStringLiteral("-o %1").arg(out),
        QStringLiteral("-o %1: the picture's name must end in .png or .bmp (or be - for standard output)")
            .arg(out));
  }
  // The picture on standard output leaves the results to standard error.
  const bool pictureOut = isStandardOutput(out);
  // Text lines go to standard output unless the picture does, in which case they go to standard
  // error.
  auto report = [pictureOut](const QString &line) { pictureOut ? message(line) : result(line); };
  const auto formats = readFormats(call);
  if (!formats) return kExitUsage;
  QTemporaryDir scratch;
  if (!scratch.isValid())
    return call.fail(
        kExitUsage, QDir::tempPath(),
        QStringLiteral("no temporary folder in %1: %2").arg(QDir::tempPath(), scratch.errorString()));
  const QString picture = scratch.filePath(q("preview.bmp"));
  // One previewer serves every format, so with --keep-state a format stored by one file is still
  // there for the next.
  LabelPreviewer previewer(call.options.isSet(q("keep-state")));
  if (!chooseClock(call, previewer)) return kExitUsage;
  int exit = kExitOk;
  // Every format renders into the same scratch picture; only the last one's is ever written out,
  // after its own run.
  for (qsizetype i = 0; i < formats->size(); ++i) {
    const LabelFormat &format = formats->at(i);
    const LabelPreview p = previewer.run(format, picture);
    const auto &area = p.result.area;
    const bool printed = p.result.code == ziva::preview::kPreviewOk;
    if (call.json) {
      QJsonObject o{{q("record"), q("preview")},
                    {q("format"), format.path},
                    {q("result"), p.result.code},
                    {q("meaning"), previewResultText(p.result.code)},
                    {q("errors"), errorsJson(p.errors)},
                    {q("refusals"), refusalsJson(format.bytes, previewer.pipeline().report())}};
      if (printed)
        o.insert(q("area"), QJsonObject{{q("left"), area.left},
                                        {q("right"), area.right},
                                        {q("top"), area.top},
                                        {q("bottom"), area.bottom}});
      // With the picture on standard output the JSON record is written compact to standard error
      // instead.
      if (pictureOut)
        message(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
      else
        result(o);
    } else if (printed) {
      // One word column is 16 dots wide, so columns 2..4 cover dots 32..79 (2*16 and 4*16+15).
      report(QStringLiteral("%1: %2 %3, word columns %4..%5 (dots %6..%7), rows %8..%9")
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
      report(QStringLiteral("%1: %2 %3")
                 .arg(format.path)
                 .arg(p.result.code)
                 .arg(previewResultText(p.result.code)));
    }
    if (!printed) exit = worse(exit, kExitProblem);
    if (!p.errors.isEmpty()) {
      QStringList words;
      for (int n : p.errors) words << describeError(n);
      message(QStringLiteral("%1: printer errors: %2").arg(format.path, words.join(q(", "))));
      // Only refusals that map to a line of this format's file are named; the rest count only
      // through the error list above.
      for (const auto &refusal : previewer.pipeline().report().refusals)
        if (const int line = fileLineOf(format.bytes, refusal.offset); line > 0)
          message(
              QStringLiteral("%1: line %2: %3").arg(format.path).arg(line).arg(describeError(refusal.error)));
      exit = worse(exit, kExitProblem);
    }
    const bool last = i + 1 == formats->size();
    if (last && !out.isEmpty()) {
      // `printed` here is the last format's outcome, since only the last picture is kept.
      if (!printed) {
        message(QStringLiteral("%1: no picture written, nothing was printed").arg(out));
      } else if (!writePicture(call, picture, out)) {
        exit = worse(exit, kExitUsage);
      }
    }
  }
  return exit;
}

int runCheck(Invocation &call) {
  const auto formats = readFormats(call);
  if (!formats) return kExitUsage;
  QTemporaryDir scratch;
  if (!scratch.isValid())
    return call.fail(
        kExitUsage, QDir::tempPath(),
        QStringLiteral("no temporary folder in %1: %2").arg(QDir::tempPath(), scratch.errorString()));
  const QString picture = scratch.filePath(q("check.bmp"));
  LabelPreviewer previewer(call.options.isSet(q("keep-state")));
  if (!chooseClock(call, previewer)) return kExitUsage;
  QList<LabelField> fields;
  // The listener reads the bytes of the format being run through this pointer, so it must be set
  // before each run; it is set inside the loop.
  const QByteArray *running = nullptr;
  previewer.pipeline().setFieldListener(
      [&fields, &running](const ziva::preview::FieldEvent &event, int error, long offset) {
        fields.append(labelFieldOf(event, error, offset, *running));
      });
  int exit = kExitOk;
  for (const LabelFormat &format : *formats) {
    // Fields are gathered per label: cleared before each run, then filled by the listener during
    // it.
    fields.clear();
    running = &format.bytes;
    const LabelPreview p = previewer.run(format, picture);
    const bool printed = p.result.code == ziva::preview::kPreviewOk;
    // The canvas still holds the label just rendered, so the checks read exactly what this run
    // printed.
    const QList<FieldCheck> checks = checkLabel(previewer.pipeline().canvas(), fields);
    int failures = 0;
    for (const FieldCheck &c : checks) failures += c.failed() ? 1 : 0;
    // A label with no barcode fields passes as long as it printed.
    const bool passed = printed && failures == 0;
    if (call.json) {
      QJsonArray list;
      for (const FieldCheck &c : checks) {
        QJsonArray decoded;
        for (const QByteArray &d : c.decoded) decoded.append(tokenized(d));
        QJsonArray scans;
        for (const ScanLine &s : c.scanLines)
          scans.append(QJsonObject{{q("at"), s.at},
                                   {q("read"), s.decoded ? QJsonValue(tokenized(*s.decoded)) : QJsonValue()},
                                   {q("passed"), s.passed}});
        QJsonArray overlaps;
        for (const Overlap &o : c.overlaps) {
          QJsonObject other = fieldJson(o.other);
          other.insert(q("quietZoneOnly"), o.quietZoneOnly);
          overlaps.append(other);
        }
        QJsonObject field = fieldJson(c.field);
        field.insert(q("symbology"), c.symbology);
        field.insert(q("status"), statusText(c.status));
        field.insert(q("decoded"), decoded);
        field.insert(q("scanLines"), scans);
        field.insert(q("overlaps"), overlaps);
        field.insert(q("error"), c.field.error);
        field.insert(q("passed"), !c.failed());
        list.append(field);
      }
      result(QJsonObject{{q("record"), q("check")},
                         {q("format"), format.path},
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
        const auto &r = c.field.rect;
        result(QStringLiteral("  %1  \"%2\"  at %3,%4 %5x%6  %7")
                   .arg(QStringLiteral("%1  %2").arg(lineText(c.field), -8).arg(c.symbology, -22))
                   .arg(tokenized(c.field.data))
                   .arg(r.x)
                   .arg(r.y)
                   .arg(r.width)
                   .arg(r.height)
                   .arg(checkWords(c)));
        for (const Overlap &o : c.overlaps) result(QStringLiteral("      ") + overlapWords(o));
      }
    }
    // Failures are also spelled out on standard error, so they show even when standard output
    // carries JSON.
    if (!passed) {
      exit = worse(exit, kExitProblem);
      if (!printed)
        message(QStringLiteral("%1: %2 %3")
                    .arg(format.path)
                    .arg(p.result.code)
                    .arg(previewResultText(p.result.code)));
      for (const FieldCheck &c : checks) {
        if (!c.failed()) continue;
        // The status line is only for a field that did not read; a field that reads but has
        // overlaps gets only the overlap lines.
        if (c.status != CheckStatus::Reads && c.status != CheckStatus::NoDecoder)
          message(QStringLiteral("%1: %2: %3").arg(format.path, describeField(c.field), checkWords(c)));
        for (const Overlap &o : c.overlaps)
          message(QStringLiteral("%1: %2: %3").arg(format.path, describeField(c.field), overlapWords(o)));
      }
    }
  }
  return exit;
}

int runConvert(Invocation &call) {
  // Expects two positional arguments: the source bitmap and the destination.
  const QString source = call.arguments.at(0);
  const QString destination = call.arguments.at(1);
  QTemporaryDir scratch;
  if (!scratch.isValid())
    return call.fail(
        kExitUsage, QDir::tempPath(),
        QStringLiteral("no temporary folder in %1: %2").arg(QDir::tempPath(), scratch.errorString()));
  QString bitmap = source;
  QByteArray head;
  // Standard input is saved to a scratch file because the library converts only files; the bound
  // is applied while reading.
  if (isStandardInput(source)) {
    // The library converts files: standard input becomes one first.
    QString error;
    const auto bytes = readInputFile(source, kBitmapLimit, error);
    bitmap = scratch.filePath(q("bitmap.bmp"));
    if (!bytes || !writeOutputFile(bitmap, *bytes, error)) {
      message(error);
      return kExitUsage;
    }
    // The first two bytes are kept for the BMP signature test below.
    head = bytes->left(2);
  } else {
    const QFileInfo info(source);
    // A missing file is reported with the system's own text for "no such file".
    if (!info.exists() || !info.isFile()) {
      message(QStringLiteral("%1: %2").arg(
          source, info.exists() ? q("not a regular file") : QString::fromLocal8Bit(std::strerror(ENOENT))));
      return kExitUsage;
    }
    // The size is checked from the file's metadata before it is opened, so an oversized file is
    // never read.
    if (info.size() > kBitmapLimit) {
      message(QStringLiteral("%1: larger than %2 bytes").arg(source).arg(kBitmapLimit));
      return kExitUsage;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
      message(QStringLiteral("%1: %2").arg(source, file.errorString()));
      return kExitUsage;
    }
    head = file.read(2);
  }
  // The library's words for any file it cannot take are "more than 2 colors".
  if (head != "BM") {
    message(QStringLiteral("%1: not a BMP bitmap (it does not start with \"BM\")").arg(fileName(source)));
    return kExitUsage;
  }
  const QString converted = scratch.filePath(q("graphic.bin"));
  // --old picks the older printer generation for the conversion; without it the newer one is used.
  const auto generation = call.options.isSet(q("old")) ? ziva::graphics::PrinterGeneration::Old
                                                       : ziva::graphics::PrinterGeneration::New;
  // The library writes its result to a scratch file, which is then read back and copied to the
  // destination.
  const std::int16_t code =
      ziva::graphics::convertFile(bitmap.toStdString(), converted.toStdString(), generation);
  if (code != ziva::kNoError) {
    message(QStringLiteral("%1: %2").arg(fileName(source), QString::fromLatin1(ziva::errorText(code))));
    return kExitUsage;
  }
  QString error;
  // The output may be up to twice the bitmap bound; writeOutputFile sends it to standard output
  // when the destination is "-".
  const auto bytes = readInputFile(converted, kBitmapLimit * 2, error);
  if (!bytes || !writeOutputFile(destination, *bytes, error)) {
    message(error);
    return kExitUsage;
  }
  return kExitOk;
}

}  // namespace ziva_cli
