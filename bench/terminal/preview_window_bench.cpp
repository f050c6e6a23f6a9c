// The editor's live label preview on docs/example-format.txt: for each
// keystroke, how long the key itself takes in the editor, and how long from
// the end of the typing pause to the preview on the screen (the pause of
// PreviewPane::kDelayMs is the operator's, not work). Figures are the 50th
// and 95th percentiles over many keystrokes.
#include "files/forms/manage_file.h"
#include "files/forms/preview_pane.h"
#include "link/link_session.h"
#include "settings/cgen.h"
#include "shell/dialogs.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"
#include "user_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size())))];
}

void BM_KeystrokeToPreview(benchmark::State &state) {
  QTemporaryDir dir;
  vastrel::setProgramFolder(dir.path().toStdString());
  platform::setUserStoreFolder(dir.path());
  vastrel::ZivaLibrary::instance().setPath(
      (QCoreApplication::applicationDirPath() + "/libZiva_XDQ.so").toStdString());
  QFile::copy(QStringLiteral(ZIVA_SOURCE_DIR "/docs/example-format.txt"), dir.filePath("EXAMPLE.TXT"));
  // The language files beside the benchmark, as the program folder holds them.
  const QDir bin(QCoreApplication::applicationDirPath());
  for (const QString &f : bin.entryList({"*.ini", "*.lng"}, QDir::Files))
    QFile::copy(bin.filePath(f), dir.filePath(f));
  vastrel::CGen settings;
  links::LinkSession session;
  vastrel::ManageFile editor(settings, session, nullptr);
  editor.resize(1200, 700);
  editor.show();
  editor.OpenFile(dir.path(), "EXAMPLE.TXT");
  vastrel::PreviewPane &pane = *editor.preview();
  QTest::qWaitFor([&] { return !pane.pending(); }, 10000);
  if (!pane.preview().ok()) {
    state.SkipWithError("the example format gives no preview");
    return;
  }

  // Type into the text of the "LOT" line, one character at a time.
  QPlainTextEdit *text = editor.RichTextBox1();
  QTextBlock block = text->document()->firstBlock();
  while (block.isValid() && !block.text().contains("LOT {LOT}")) block = block.next();
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock);
  text->setTextCursor(cursor);

  std::vector<double> keyMs, renderMs;
  QElapsedTimer clock;
  qint64 fired = 0;
  QObject::connect(&pane, &vastrel::PreviewPane::updated, [&] { fired = clock.nsecsElapsed(); });
  for (auto _ : state) {
    clock.start();
    QTest::keyClick(text, Qt::Key_A);
    keyMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    fired = 0;
    QTest::qWaitFor([&] { return fired != 0; }, 10000);
    // The picture painted on the screen counts too.
    QApplication::processEvents();
    const double total = double(clock.nsecsElapsed()) / 1e6;
    renderMs.push_back(std::max(0.0, total - vastrel::PreviewPane::kDelayMs));
    QTest::keyClick(text, Qt::Key_Backspace);
    pane.render({editor.boxBytes(text), false, {}, dir.path(), {}});
  }
  state.counters["keystroke_p95_ms"] = percentile(keyMs, 0.95);
  state.counters["after_pause_p50_ms"] = percentile(renderMs, 0.5);
  state.counters["after_pause_p95_ms"] = percentile(renderMs, 0.95);
  state.counters["pause_ms"] = vastrel::PreviewPane::kDelayMs;
}
BENCHMARK(BM_KeystrokeToPreview)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  struct Quiet final : vastrel::Dialogs {
    void ShowMessage(const std::string &, const std::string &) override {}
    bool AskYesNo(const std::string &, const std::string &) override { return false; }
    int AskYesNoCancel(const std::string &, const std::string &) override { return 0; }
    void MessageBox(const std::string &, const std::string &) override {}
  } quiet;
  vastrel::InstallDialogs(&quiet);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vastrel::InstallDialogs(nullptr);
  return 0;
}
