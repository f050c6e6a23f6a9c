/*
 * Turns editor text into the bytes a send would produce and runs them through the library's
 * preview. PreviewSourceOf either keeps the text unchanged or runs the TTForm interpreter against
 * a link and dialogs that only collect, then builds a function from byte offsets back to editor
 * lines. MakeLabelPreview writes those bytes to a work file, asks the library for a picture and a
 * report, and maps each reported field and refusal to an editor line through that function, so the
 * two are called in that order.
 */
#include "files/label_preview.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <sstream>
#include <string>

#include "files/command_text.h"
#include "files/file_link.h"
#include "files/tt_form.h"
#include "shell/code_page.h"
#include "shell/dialogs.h"
#include "shell/ziva_library.h"

namespace vastrel::files {

namespace {

// Upper bound on the preview picture's size in bytes; a larger file is not read, and the preview
// then has no picture.
constexpr qint64 kPictureLimit = 1280 / 8 * 2000 + 4096;

// CRLF when the text holds any, else LF; a file with mixed endings is counted by CRLF only.
QByteArray lineEndOf(const QByteArray &bytes) {
  return bytes.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
}

// Counts line ends that start before the offset, clamped to the text size; in "a\nb\nc", offset 2
// gives 1 and offset 4 gives 2. A negative offset gives -1.
int lineOf(const QByteArray &bytes, const QByteArray &end, long offset) {
  if (offset < 0) return -1;
  const qsizetype upTo = std::min<qsizetype>(offset, bytes.size());
  int line = 0;
  for (qsizetype at = bytes.indexOf(end); at >= 0 && at < upTo; at = bytes.indexOf(end, at + end.size()))
    ++line;
  return line;
}

// Keeps what a send would write, instead of writing it.
class CollectingLink final : public FileLink {
 public:
  bool open() override { return true; }
  bool sendString(const QString &text) override {
    // Text is stored as code-page bytes, so offsets in the report match these bytes.
    bytes += QByteArray::fromStdString(ToCodePage(text));
    return true;
  }
  // A file that cannot be read fails the send; progress is never reported.
  bool sendFile(const QString &path, const Progress &) override {
    QByteArray file;
    if (!ReadBytes(path, file)) return false;
    bytes += file;
    return true;
  }
  bool sendPayload(const QByteArray &payload) override {
    bytes += payload;
    return true;
  }
  void close() override {}
  QByteArray bytes;
};

// The sender's messages, kept for the preview instead of shown.
class CollectingDialogs final : public Dialogs {
 public:
  // Installs itself for its lifetime and puts the previous dialogs back on destruction, so it must
  // be scoped around the interpretation.
  CollectingDialogs() : previous_(CurrentDialogs()) { InstallDialogs(this); }
  ~CollectingDialogs() override { InstallDialogs(&previous_); }
  void ShowMessage(const std::string &a, const std::string &b) override {
    messages << FromCodePage(a + " " + b).trimmed();
  }
  bool AskYesNo(const std::string &a, const std::string &b) override {
    ShowMessage(a, b);
    // Questions are answered no, and 1 to the three-way one, without waiting for the operator.
    return false;
  }
  int AskYesNoCancel(const std::string &a, const std::string &b) override {
    ShowMessage(a, b);
    return 1;
  }
  void MessageBox(const std::string &text, const std::string &title) override { ShowMessage(title, text); }
  QStringList messages;

 private:
  Dialogs &previous_;
};

}  // namespace

PreviewSource PreviewSourceOf(const QByteArray &text, bool interpreted, const FrameCodes &codes,
                              const QString &folder, const QString &deviceName, FileLibrary &library,
                              const QString &workFolder) {
  PreviewSource out;
  // Uninterpreted text is previewed as it stands, so offsets map to lines by counting line ends.
  if (!interpreted) {
    out.bytes = text;
    const QByteArray end = lineEndOf(text);
    out.lineOf = [text, end](long offset) { return lineOf(text, end, offset); };
    return out;
  }
  CollectingLink link;
  TTFormContext context;
  // The sender's own codes: a line the printer would refuse is refused here too.
  context.codes = codes;
  context.commandFolder = folder;
  context.graphicFolder = workFolder;
  context.deviceName = deviceName;
  context.link = &link;
  context.library = &library;
  {
    CollectingDialogs dialogs;
    InterpretTTForm(QString::fromLatin1(text), context);
    out.messages = dialogs.messages;
    // Resets any error the interpreter raised while the collecting dialogs are still installed.
    ClearError();
  }
  out.bytes = link.bytes;
  // Each editor line that the interpreter framed stands, as written,
  // right behind the start of its command.
  std::vector<std::pair<qsizetype, int>> places;
  // Each line of two or more characters is searched forward from the previous match, so places
  // stays sorted by offset and a repeated line matches its next occurrence; a line not found, such
  // as one with translated tokens, gets no place.
  const QList<QByteArray> lines = text.split('\n');
  qsizetype from = 0;
  for (int i = 0; i < lines.size(); ++i) {
    QByteArray line = lines[i];
    if (line.endsWith('\r')) line.chop(1);
    if (line.size() < 2) continue;
    const qsizetype at = out.bytes.indexOf(line, from);
    if (at < 0) continue;
    places.emplace_back(at, i);
    from = at + line.size();
  }
  out.lineOf = [places](long offset) {
    constexpr long kHeadRoom = 32;
    // Finds the first place at or after the offset; the offset belongs to that line only if the
    // line starts within 32 bytes after it, the room for the framing head. A line found at 40
    // takes offset 20 (gap 20) but not offset 5 (gap 35).
    auto it = std::lower_bound(places.begin(), places.end(), std::make_pair(qsizetype(offset), -1));
    return it != places.end() && it->first - offset <= kHeadRoom ? it->second : -1;
  };
  return out;
}

// Boxes are half-open; on equal areas the first field in order wins; nullptr when no box holds the
// dot.
const PreviewField *LabelPreview::fieldAt(int x, int y) const {
  const PreviewField *best = nullptr;
  for (const PreviewField &f : fields) {
    if (x < f.x || y < f.y || x >= f.x + f.width || y >= f.y + f.height) continue;
    if (!best || qint64(f.width) * f.height < qint64(best->width) * best->height) best = &f;
  }
  return best;
}

LabelPreview MakeLabelPreview(ZivaLibrary &library, const QByteArray &bytes, const QString &workFolder,
                              const LineOfOffset &lineOf) {
  LabelPreview out;
  // Fixed work file names: each preview into the same folder overwrites the last one's files.
  const QString format = JoinFolder(workFolder, QStringLiteral("PREVIEW.CMD"));
  const QString picture = JoinFolder(workFolder, QStringLiteral("PREVIEW.BMP"));
  QString error;
  if (!WriteBytes(format, bytes, &error)) {
    out.problem = error + QStringLiteral(": ") + format;
    return out;
  }
  // Removing an old picture first keeps a stale one from being read if the library writes none.
  QFile::remove(picture);
  ZivaLibrary::PreviewArea area;
  const auto code = library.GetPreviewFromFormat(QFile::encodeName(format).toStdString(),
                                                 QFile::encodeName(picture).toStdString(), true, &area);
  // No code means the library could not be called; the problem then names the library file.
  if (!code) {
    out.problem = QString::fromLocal8Bit(library.path().c_str());
    return out;
  }
  out.code = *code;
  if (out.code == kPreviewSuccess) {
    QFile file(picture);
    // A picture that cannot be opened or exceeds the limit leaves the picture empty, so ok() is
    // false even on success.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kPictureLimit) out.picture = file.readAll();
    // The picture's own size, from its header (rows are stored whole words wide).
    if (out.picture.size() >= 26) {
      // Assembles a little-endian 32-bit value; the top byte goes through quint32 so the shift by
      // 24 stays unsigned.
      auto le32 = [&](int at) {
        return qint32(quint8(out.picture[at]) | quint8(out.picture[at + 1]) << 8 |
                      quint8(out.picture[at + 2]) << 16 | quint32(quint8(out.picture[at + 3])) << 24);
      };
      out.width = le32(18);
      // A negative height marks rows stored top-down, so only its magnitude is kept.
      out.height = std::abs(le32(22));
    }
  }
  QFile::remove(picture);

  // Report lines read "F kind offset x y width height error" or "E offset error"; malformed lines
  // and other tags are skipped, and a missing report yields no entries.
  const std::string report = library.GetPreviewReport().value_or(std::string());
  std::istringstream in(report);
  std::string entry;
  while (std::getline(in, entry)) {
    std::istringstream fields(entry);
    std::string what;
    fields >> what;
    if (what == "F") {
      std::string kind;
      long offset = -1;
      PreviewField f;
      if (!(fields >> kind >> offset >> f.x >> f.y >> f.width >> f.height >> f.error)) continue;
      f.kind = QString::fromLatin1(kind.c_str());
      f.line = offset < 0 ? -1 : lineOf(offset);
      // Report boxes count from the whole label; shifting by the used area's origin, whose left is
      // in 16-dot units, puts them on the picture.
      f.x -= area.left * 16;
      f.y -= area.top;
      out.fields.push_back(f);
    } else if (what == "E") {
      long offset = -1;
      PreviewRefusal r;
      if (!(fields >> offset >> r.error)) continue;
      r.line = offset < 0 ? -1 : lineOf(offset);
      out.refusals.push_back(r);
    }
  }
  return out;
}

}  // namespace vastrel::files
