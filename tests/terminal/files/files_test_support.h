// Shared parts of the command-file tests: a link that records its writes,
// a library that records what it is asked and passes on to the real one,
// and a message window that collects what it is shown.
#pragma once

#include "files/file_library.h"
#include "files/file_link.h"
#include "files/tt_form.h"
#include "shell/dialogs.h"
#include "shell/ziva_library.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace filestest {

class RecordingLink : public vastrel::files::FileLink {
 public:
  bool open() override {
    ++opens;
    return openWorks;
  }
  bool sendString(const QString &text) override {
    // As the serial link: nothing written is a failed write.
    if (text.isEmpty() || (failAfter >= 0 && int(writes.size()) >= failAfter)) return false;
    writes.push_back(text.toLatin1());
    return true;
  }
  bool sendFile(const QString &path, const vastrel::files::Progress &) override {
    if (failAfter >= 0 && int(writes.size()) >= failAfter) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    writes.push_back(f.readAll());
    fileWrites.push_back(writes.size() - 1);
    return true;
  }
  bool sendPayload(const QByteArray &bytes) override {
    if (failAfter >= 0 && int(writes.size()) >= failAfter) return false;
    writes.push_back(bytes);
    fileWrites.push_back(writes.size() - 1);
    return true;
  }
  void close() override { ++closes; }

  std::vector<QByteArray> writes;
  std::vector<std::size_t> fileWrites;  // which writes were whole files
  int opens = 0;
  int closes = 0;
  bool openWorks = true;
  int failAfter = -1;  // writes that go out before the link drops
};

// The real library, loaded by name, with the calls recorded.
class RecordingLibrary : public vastrel::files::FileLibrary {
 public:
  RecordingLibrary() : library(ZIVA_LIBRARY_FILE), real(library) {}
  std::optional<int32_t> versionOld() override { return real.versionOld(); }
  std::optional<int32_t> versionNew() override { return real.versionNew(); }
  std::optional<int16_t> convertBitmap(const QString &source, const QString &destination,
                                       int32_t version) override {
    conversions.push_back({source, destination, version});
    return real.convertBitmap(source, destination, version);
  }
  std::optional<QByteArray> code128Data(const QByteArray &typed) override {
    code128Calls.push_back(typed);
    return real.code128Data(typed);
  }

  struct Conversion {
    QString source;
    QString destination;
    int32_t version;
  };
  vastrel::ZivaLibrary library;
  vastrel::files::ZivaFileLibrary real;
  std::vector<Conversion> conversions;
  std::vector<QByteArray> code128Calls;
};

class RecordingDialogs : public vastrel::Dialogs {
 public:
  RecordingDialogs() { vastrel::InstallDialogs(this); }
  ~RecordingDialogs() override { vastrel::InstallDialogs(nullptr); }
  void ShowMessage(const std::string &l1, const std::string &l2) override {
    lines << QString::fromStdString(l1) << QString::fromStdString(l2);
  }
  bool AskYesNo(const std::string &l1, const std::string &l2) override {
    ShowMessage(l1, l2);
    return yes;
  }
  int AskYesNoCancel(const std::string &l1, const std::string &l2) override {
    ShowMessage(l1, l2);
    return yes ? 2 : 0;
  }
  void MessageBox(const std::string &text, const std::string &title) override { ShowMessage(title, text); }
  QStringList lines;
  bool yes = false;
};

// A 1-bit bitmap of `width` x `height` pixels, all white.
QByteArray TwoColourBitmap(int width, int height);

}  // namespace filestest
