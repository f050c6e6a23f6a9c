#include "files/tt_form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <initializer_list>

#include "files/command_text.h"
#include "files/file_library.h"
#include "settings/printer_models.h"
#include "shell/code_page.h"
#include "shell/command_compose.h"
#include "shell/dialogs.h"
#include "shell/language_texts.h"
#include "shell/ziva_library.h"

namespace vastrel::files {

namespace {

constexpr const char *kMissingGraphic = "the File doest not exist:";
// Barcode kinds whose data are Code 128 and take the typed tokens.
constexpr int kCode128Kinds[] = {2, 6, 13};
constexpr int kBarcodeHeaderLength = 22;

std::string bytes(const QString &text) { return ToCodePage(text); }

// Leading digits after optional blanks, as a number (0 when none).
int leadingNumber(const QString &text) {
  int i = 0;
  while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
  int n = 0;
  while (i < text.size() && text[i].isDigit() && n < 100000) n = n * 10 + text[i++].digitValue();
  return n;
}

class Interpreter {
 public:
  Interpreter(const QString &text, TTFormContext &c) : text_(text), c_(c) {
    // The framing of every line, with the codes translated once for the
    // whole file.
    const LineFrame frame = LineFrameOf(c_.codes);
    lineHead_ = frame.head;
    lineEnd_ = frame.end;
  }

  TTFormResult run() {
    TTFormResult result;
    qsizetype pos = 0;
    const qsizetype n = text_.size();
    const auto *d = reinterpret_cast<const char16_t *>(text_.constData());
    bool stopped = false;
    result.linesTotal = text_.count(QLatin1Char('\n'));
    if (n > 0 && !text_.endsWith(QLatin1Char('\n'))) ++result.linesTotal;
    while (pos < n && !failed_) {
      const char16_t *stop =
          std::find_if(d + pos, d + n, [](char16_t c) { return c == u'\r' || c == u'\n'; });
      const qsizetype end = stop - d;
      // A view: most lines are only copied into the batch.
      const QStringView line(d + pos, end - pos);
      pos = end + 1;
      if (end < n && d[end] == u'\r' && pos < n && d[pos] == u'\n') ++pos;
      handle(line);
      if (failed_) break;
      ++result.linesRead;
      result.position = std::min(pos, n);
      if (pending_.size() > kPendingLimit) flush();
      if (c_.progress) c_.progress(std::min(pos, n), n);
      if (c_.stopRequested && c_.stopRequested()) {
        stopped = true;
        break;
      }
    }
    if (!failed_) flush();
    result.linkFailed = failed_;
    result.completed = !failed_ && !stopped;
    return result;
  }

 private:
  void handle(QStringView line) {
    if (line.isEmpty()) return;
    // The first letter rules out a comment for nearly every line cheaply.
    const QChar first = line.front();
    if ((first == u'R' || first == u'r') && line.startsWith(QLatin1String("REM"), Qt::CaseInsensitive)) {
      currentFile_ = CommentFileName(line.toString());
      return;
    }
    if (!line.startsWith(QLatin1Char('0'))) {
      appendFramed(line);
    } else if (line.startsWith(QLatin1String("0A"))) {
      flush();
      sendFont(line.toString());
    } else if (line.startsWith(QLatin1String("0B"))) {
      flush();
      sendBarcode(line.toString());
    } else if (line.startsWith(QLatin1String("0V"))) {
      flush();
      sendGraphic(QStringLiteral("V"), line.mid(2, 10).toString());
    } else if (line.startsWith(QLatin1String("0GV"))) {
      flush();
      sendGraphic(QStringLiteral("GV"), line.mid(3, 10).toString());
    } else if (line.startsWith(QLatin1String("0G"))) {
      appendFramed(line);
    } else if (line.size() >= 2) {
      sendRaw(line);
    }
  }

  void appendFramed(QStringView line) {
    if (line.size() < 2 || line.startsWith(QLatin1Char('\r'))) return;
    // Most lines hold no token at all.
    if (line.contains(QLatin1Char('<')))
      appendToBatch({lineHead_, TranslateTokens(line.toString()), lineEnd_});
    else
      appendToBatch({lineHead_, line, lineEnd_});
    ++pendingLines_;
  }

  // One growth and plain copies per line: the batch takes every line of
  // the file.
  void appendToBatch(std::initializer_list<QStringView> parts) {
    qsizetype total = 0;
    for (QStringView part : parts) total += part.size();
    const qsizetype at = pending_.size();
    pending_.resize(at + total);
    QChar *out = pending_.data() + at;
    for (QStringView part : parts) {
      std::copy(part.begin(), part.end(), out);
      out += part.size();
    }
  }

  // `lines`: the command lines the text ends (a payload's header counts
  // its payload in), so the link knows what acknowledgements to expect.
  bool send(const QString &text, qint64 lines = 0) {
    if (failed_) return false;
    // An empty start or end code, or a record without data, has nothing
    // to send; the serial link would take it as a write that failed.
    if (text.isEmpty()) return true;
    if (!c_.link->sendLines(text, lines)) failed_ = true;
    return !failed_;
  }

  void flush() {
    if (pending_.isEmpty()) return;
    // Sent from the batch itself, then emptied keeping its room for the
    // next one.
    // A batch that fails may still have gone out in part: its lines count
    // as read, and the link's own count says how many were delivered.
    if (!failed_ && !c_.link->sendLines(pending_, pendingLines_)) failed_ = true;
    pending_.resize(0);
    pendingLines_ = 0;
  }

  // Start code, network number (only behind a start code) and middle.
  QString head(const QString &middle) const {
    const FrameCodes &f = c_.codes;
    QString out = TranslateTokens(f.before1);
    if (!f.before1.isEmpty()) out += f.networkNumber;
    return out + TranslateTokens(middle);
  }

  void sendFont(const QString &line) {
    const QString path = FindAsWindows(JoinFolder(c_.commandFolder, currentFile_));
    const QFileInfo info(path);
    if (currentFile_.isEmpty() || !info.exists()) {
      ShowMessage(GetLanguageText(406), bytes(currentFile_.isEmpty() ? path : currentFile_));
      return;
    }
    // The payload is read whole before its header goes: a header without
    // it would have the printer take the next commands as font data.
    QByteArray font;
    if (!readPayload(path, font)) return;
    const FrameCodes &f = c_.codes;
    const QString header = head(f.middle1 + f.middle2) + QLatin1Char('A') + line.mid(2, 10) + FontKind(line) +
                           FontSizeField(font.size()) + TranslateTokens(f.after1);
    if (!send(header, 1) || !send(TranslateTokens(f.before1)) || !c_.link->sendPayload(font)) {
      failed_ = true;
      RaiseError(bytes(path));
      ReportError(1900);
    }
  }

  // A payload named by a comment line: a regular file within the bound,
  // read whole; otherwise the message names the file and the reason.
  bool readPayload(const QString &path, QByteArray &payload) {
    QString error;
    if (ReadBytes(path, payload, &error)) return true;
    ShowMessage(bytes(QStringLiteral("Nothing of this command was sent: ") + path), bytes(error));
    return false;
  }

  void sendGraphic(const QString &prefix, const QString &name) {
    QString path = currentFile_;
    if (!path.contains(QLatin1Char('/'))) path = JoinFolder(c_.commandFolder, path);
    path = FindAsWindows(path);
    if (currentFile_.isEmpty() || !QFileInfo(path).isFile()) {
      ShowMessage(kMissingGraphic, bytes(path));
      return;
    }
    const bool old = bytes(c_.deviceName) == ModelIdentifier("9174");
    const auto version = old ? c_.library->versionOld() : c_.library->versionNew();
    const QString temp = JoinFolder(c_.graphicFolder, QString::fromLatin1(kTempGraphicFile));
    std::optional<int16_t> converted;
    if (version) converted = c_.library->convertBitmap(path, temp, *version);
    if (!converted) {
      ShowMessage(ZivaLibrary::kFileName, "BMP_TO_XDQCommandFile ??");
    } else if (*converted == 1) {
      // The header goes out only with data behind it: a header alone
      // would leave the printer taking the next commands as raster.
      const FrameCodes &f = c_.codes;
      QByteArray graphic;
      if (readPayload(temp, graphic) && send(head(f.middle1 + f.middle2) + prefix + name, 1) &&
          !c_.link->sendPayload(graphic))
        failed_ = true;
    }
    QFile::remove(temp);
  }

  void sendBarcode(const QString &line) {
    const int kind = leadingNumber(line.mid(2, 2));
    const QString header = line.left(kBarcodeHeaderLength);
    QString data = line.mid(kBarcodeHeaderLength);
    if (std::find(std::begin(kCode128Kinds), std::end(kCode128Kinds), kind) != std::end(kCode128Kinds)) {
      QByteArray typed = data.toLatin1();
      typed.replace(QByteArray(1, '\0'), QByteArray("\xFF\xFF", 2));
      const auto converted = c_.library->code128Data(typed);
      if (!converted) {
        RaiseError(std::string("XDQ_GetBC128Data: ") + ZivaLibrary::kFileName);
        ReportError(413);
        return;
      }
      QByteArray out = *converted;
      out.replace(QByteArray("\xFF\xFF", 2), QByteArray(1, '\0'));
      data = QString::fromLatin1(out);
    }
    data.replace(QLatin1String("\\0"), QString(QChar(0)));
    const FrameCodes &f = c_.codes;
    if (send(head(f.middle1) + TranslateTokens(header)) && send(data)) send(TranslateTokens(f.after1), 1);
  }

  void sendRaw(QStringView line) {
    // The head and end are the ordinary lines', translated once.
    pending_ += lineHead_;
    flush();
    QString record;
    record.reserve(line.size() + lineEnd_.size());
    record += line;
    if (line.contains(QLatin1Char('\\'))) {
      record.replace(QLatin1String("\\0"), QString(QChar(0)));
      record.replace(QLatin1String("\\1"), QString(QChar(1)));
    }
    send(record + lineEnd_, 1);
  }

  const QString &text_;
  TTFormContext &c_;
  QString pending_;
  QString lineHead_;
  QString lineEnd_;
  QString currentFile_;
  qint64 pendingLines_ = 0;
  bool failed_ = false;
};

}  // namespace

QString CommentFileName(const QString &line) {
  for (const char *ext : {".BMP", ".TTF", ".SFP"}) {
    const qsizetype at = line.indexOf(QLatin1String(ext), 0, Qt::CaseInsensitive);
    if (at <= 0) continue;
    const qsizetype blank = line.lastIndexOf(QLatin1Char(' '), at - 1);
    return line.mid(blank + 1, at - blank - 1) + QLatin1String(ext);
  }
  return {};
}

QString FontKind(const QString &line) {
  const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
  const qsizetype at = blank >= 12 ? blank + 1 : 12;
  return line.mid(at, 2);
}

QString FindAsWindows(const QString &path) {
  const QFileInfo info(path);
  if (path.isEmpty() || info.exists()) return path;
  const QDir folder = info.dir();
  const QString name = info.fileName();
  for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
  }
  return path;
}

QString FontSizeField(qint64 size) { return QStringLiteral("%1").arg(size, 6, 10, QLatin1Char('0')); }

TTFormResult InterpretTTForm(const QString &text, TTFormContext &context) {
  return Interpreter(text, context).run();
}

}  // namespace vastrel::files
