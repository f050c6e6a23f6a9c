// A label drawn from the editor's bytes by the library's preview, with the
// editor line behind each printed field and each refusal of the emulated
// printer, so the editor can lead from the picture back to the text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "files/line_framing.h"

namespace vastrel {
class ZivaLibrary;
}

namespace vastrel::files {

class FileLibrary;

inline constexpr int kPreviewSuccess = 1000;

struct PreviewField {
  QString kind;   // "text", "line", "barcode", "graphic"
  int line = -1;  // editor line from 0; -1 when no line made it
  int x = 0;      // box in dots on the picture
  int y = 0;
  int width = 0;
  int height = 0;
  int error = 0;
};

struct PreviewRefusal {
  int line = -1;
  int error = 0;
};

struct LabelPreview {
  // The library's result; 0 when it could not be called.
  int code = 0;
  QByteArray picture;  // 1-bit BMP of the used area
  int width = 0;       // the used area in dots
  int height = 0;
  std::vector<PreviewField> fields;
  std::vector<PreviewRefusal> refusals;
  QString problem;       // why the library could not be called or read
  QStringList messages;  // what the sender would have shown on the way

  bool ok() const { return code == kPreviewSuccess && !picture.isEmpty(); }
  // The field whose box holds the dot, the smallest when boxes overlap.
  const PreviewField *fieldAt(int x, int y) const;
};

// The editor line (from 0) of a byte offset in the bytes previewed.
using LineOfOffset = std::function<int(long offset)>;

// Runs `bytes` as a format file; the work files go into `workFolder`.
LabelPreview MakeLabelPreview(ZivaLibrary &library, const QByteArray &bytes, const QString &workFolder,
                              const LineOfOffset &lineOf);

// What the editor's text becomes on its way to the printer, for a preview:
// unchanged, or ("TTForm") interpreted as the sender does, each line framed
// with `codes` exactly as the sender frames it and the fonts, graphics and
// barcode data of the special lines taken from `folder`. The messages the
// sender would show (a missing graphic, a bitmap the library refused) are
// collected instead.
struct PreviewSource {
  QByteArray bytes;
  QStringList messages;
  LineOfOffset lineOf;
};
PreviewSource PreviewSourceOf(const QByteArray &text, bool interpreted, const FrameCodes &codes,
                              const QString &folder, const QString &deviceName, FileLibrary &library,
                              const QString &workFolder);

}  // namespace vastrel::files
