// Command files as they come from disk: the editor's view of the bytes must
// give back every byte, and the "TTForm" interpreter must read any file to
// its end without a fault, each write bounded by the file it came from.
#include "files/command_text.h"
#include "files/file_library.h"
#include "files/file_link.h"
#include "files/tt_form.h"
#include "shell/dialogs.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace vastrel::files;

namespace {

class Quiet final : public vastrel::Dialogs {
 public:
  void ShowMessage(const std::string &, const std::string &) override {}
  bool AskYesNo(const std::string &, const std::string &) override { return false; }
  int AskYesNoCancel(const std::string &, const std::string &) override { return 0; }
  void MessageBox(const std::string &, const std::string &) override {}
};

class CountingLink final : public FileLink {
 public:
  bool open() override { return true; }
  bool sendString(const QString &text) override {
    written += text.size();
    return true;
  }
  bool sendFile(const QString &, const Progress &) override { return true; }
  void close() override {}
  qsizetype written = 0;
};

class NoLibrary final : public FileLibrary {
 public:
  std::optional<int32_t> versionOld() override { return 9174; }
  std::optional<int32_t> versionNew() override { return 62218; }
  std::optional<int16_t> convertBitmap(const QString &, const QString &, int32_t) override {
    return int16_t(0);
  }
  std::optional<QByteArray> code128Data(const QByteArray &typed) override { return typed; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Quiet quiet;
  vastrel::InstallDialogs(&quiet);
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

  const EditorText shown = BytesToEditor(bytes);
  if (EditorToBytes(shown.text, shown.lineEnd) != bytes) std::abort();

  CountingLink link;
  NoLibrary library;
  TTFormContext context;
  context.codes = {QStringLiteral("<ESC>"), QStringLiteral(","), QStringLiteral("0"),
                   QStringLiteral("<CR><LF>"), QStringLiteral("07")};
  // A folder with nothing in it: every font and graphic named is missing.
  context.commandFolder = QStringLiteral("/nonexistent-command-folder");
  context.graphicFolder = QDir::tempPath();
  context.link = &link;
  context.library = &library;
  const TTFormResult result = InterpretTTForm(QString::fromLatin1(bytes), context);
  if (!result.completed) std::abort();
  // Each line adds at most its frame (ESC, "07", "," and CR LF) to itself.
  if (link.written > bytes.size() * 7 + 16) std::abort();
  return 0;
}
