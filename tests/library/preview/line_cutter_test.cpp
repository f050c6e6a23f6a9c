/*
 * Feeds byte streams to LineCutter in pieces of varying size and records, through a LineConsumer,
 * the lines, payload blocks, payload ends and input errors it passes on. The value onLine returns
 * tells the cutter how many following bytes are payload. Those bytes are handed on uncut, even
 * when they hold CR or LF, and onPayloadEnd closes them.
 */
#include "preview/interpreter/line_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview_helpers.h"

namespace ziva::preview {
namespace {

// Records what the cutter hands on; a line "P<n>" announces n payload bytes.
struct Recorder : LineConsumer {
  std::vector<std::string> events;
  long onLine(std::string_view line) override {
    events.push_back("L:" + std::string(line));
    // "P4" returns 4, so the next four bytes go to onPayload instead of being cut into lines.
    if (line.size() > 1 && line[0] == 'P') return std::stol(std::string(line.substr(1)));
    return 0;
  }
  void onPayload(std::string_view bytes) override {
    // Payload arriving in several onPayload calls is merged into one "B:" event, so the record
    // does not depend on where the chunks split.
    if (events.empty() || events.back().rfind("B:", 0) != 0) events.push_back("B:");
    events.back() += bytes;
  }
  void onPayloadEnd() override { events.push_back("end"); }
  void onInputError(int code) override { events.push_back("E:" + std::to_string(code)); }
};

TEST(LineCutter, CutsLinesAndPayloadsInAnyChunking) {
  struct Row {
    const char *what;
    std::string input;
    std::vector<std::string> expected;
  };
  // A line of 280 characters is kept. A line of 281 is dropped with error 1036, and dropping goes
  // on to the next line end however long the run is.
  const std::string longRun(281, 'x');
  const std::string justFits(280, 'y');
  const std::vector<Row> rows = {
      {"LF", "a\nb\n", {"L:a", "L:b"}},
      {"CR alone", "a\rb\r", {"L:a", "L:b"}},
      {"CR LF is one line end", "a\r\nb\r\n", {"L:a", "L:b"}},
      {"empty lines", "\n\n", {"L:", "L:"}},
      {"unfinished line waits", "abc", {}},
      {"payload not cut", "P4\r\n\r\n\n\rz\n", {"L:P4", "B:\r\n\n\r", "end", "L:z"}},
      {"payload after LF", "P2\nab\n", {"L:P2", "B:ab", "end", "L:"}},
      {"281 characters dropped", longRun + "\nok\n", {"E:1036", "L:ok"}},
      {"280 characters kept", justFits + "\n", {"L:" + justFits}},
      {"long run dropped to its end", longRun + longRun + "tail\nok\n", {"E:1036", "L:ok"}},
  };
  for (const Row &r : rows) {
    // Each seed splits the input differently. Every split must give the same events, also when a
    // CR and its LF arrive in separate pieces.
    for (unsigned seed = 1; seed <= 5; ++seed) {
      Recorder rec;
      LineCutter cutter(rec);
      for (const auto &piece : testing::chunks(r.input, seed)) cutter.sendAll(piece);
      EXPECT_EQ(rec.events, r.expected) << r.what << " seed " << seed;
    }
  }
}

TEST(LineCutter, QueueTakesOnlyWhatFits) {
  Recorder rec;
  LineCutter cutter(rec);
  std::string big(1000, 'a');
  // One send takes at most the queue's 400 bytes.
  EXPECT_EQ(cutter.send(big), LineCutter::kQueueSize);
}

}  // namespace
}  // namespace ziva::preview
