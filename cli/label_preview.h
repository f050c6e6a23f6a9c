// Formats run through the library's emulated printer, one after the other,
// for the preview and the label check.
#pragma once

#include "preview/pipeline/preview_pipeline.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ziva_cli {

struct LabelFormat {
  QString path;
  QByteArray bytes;
};

struct Invocation;

// Reads every format the command names; nothing, after a message naming the
// file and the cause, when one is missing, unreadable, too large or not a
// command file.
std::optional<QList<LabelFormat>> readFormats(const Invocation &call);

struct LabelPreview {
  ziva::preview::PreviewResult result;
  QList<int> errors;  // raised by this format
};

class LabelPreviewer {
 public:
  // `keepState` carries the printer's state from one format to the next;
  // otherwise each starts from a freshly initialised printer.
  explicit LabelPreviewer(bool keepState);
  LabelPreview run(const LabelFormat &format, const QString &picturePath);
  ziva::preview::PreviewPipeline &pipeline() { return pipeline_; }

 private:
  ziva::preview::PreviewPipeline pipeline_;
  bool keepState_;
};

// The line (from 1) of `file` that holds byte `offset`; 0 for an offset
// outside it (-1: no command line of this file).
int fileLineOf(const QByteArray &file, long offset);

// The moment the previews' clock starts at: --clock's, this computer's with
// --now, or the fixed reference moment. False after a message for a moment
// that is no date, or for both options at once.
bool chooseClock(const Invocation &call, LabelPreviewer &previewer);

// The words of a preview result code.
QString previewResultText(int code);

}  // namespace ziva_cli
