// The preview exports, loaded by name as a client loads the library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Ziva_XDQ.h"
#include "abi/client_loader.h"
#include "library/preview/preview_helpers.h"
#include "support/temp_folder.h"

namespace {

using PreviewXY = int16_t (*)(const char *, const char *, int16_t, int16_t *, int16_t *, int16_t *, int16_t *,
                              int16_t *, int16_t *);
using Preview = int16_t (*)(const char *, const char *, int16_t);

// Owns one load of the library for a single test: the handle is null when loading failed, and the
// destructor unloads only a handle that was actually loaded. Each test below therefore starts from
// a fresh load and leaves nothing loaded behind.
struct Library {
  void *handle = client_load(ZIVA_LIBRARY_FILE);
  ~Library() {
    if (handle) client_unload(handle);
  }
};

// Checks the picture measurements for a first call with reset 1 and a second with reset 0, then
// the missing-file behaviour, a table of result codes, and graphics stored across calls. Later
// parts reuse the same format and picture paths, so the steps depend on their order.
TEST(PreviewAbi, FormatPreviewsIntoABitmap) {
  Library lib;
  // ASSERT rather than EXPECT, because every later step calls through this handle; client_error
  // supplies the loader's reason when the load failed.
  ASSERT_NE(lib.handle, nullptr) << client_error();
  // Each symbol is cast to the exact signature declared above, and the next line checks both
  // lookups together before either is called.
  auto xy = reinterpret_cast<PreviewXY>(client_symbol(lib.handle, "XDQ_GetPreviewFromFormat_XY"));
  auto plain = reinterpret_cast<Preview>(client_symbol(lib.handle, "XDQ_GetPreviewFromFormat"));
  ASSERT_TRUE(xy && plain);

  testsupport::TempFolder folder;
  const std::filesystem::path &dir = folder.path();
  std::string formatPath = (dir / "ziva_abi_format.txt").string();
  std::string picturePath = (dir / "ziva_abi_picture.bmp").string();
  // Every "\x1b" literal is split from the text after it because a hex escape takes in every
  // following hex digit, and "0", "F", "A" and "B" all are. Binary mode keeps the "\r\n" line ends
  // byte for byte.
  std::ofstream(formatPath, std::ios::binary) << "\x1b"
                                                 "0FABI\r\n"
                                              << "\x1b"
                                                 "0TANYFONT   0100010024000018 Jan\r\n"
                                              << "\x1b"
                                                 "0L00320300006400200002"
                                                 "0000\r\n"
                                              << "\x1b"
                                                 "0K\r\n";

  // The first run resets and the second does not, so the second shows that leftover state from the
  // first changes none of the measurements.
  struct Row {
    int16_t reset;
  };
  // Without a reset the same file previews the same.
  for (Row r : {Row{1}, Row{0}}) {
    // The outputs are seeded with -1 so that an output the call never writes fails the checks
    // below.
    int16_t w = -1, h = -1, l = -1, rt = -1, t = -1, b = -1;
    ASSERT_EQ(xy(formatPath.c_str(), picturePath.c_str(), r.reset, &w, &h, &l, &rt, &t, &b), 1000);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 2000);
    EXPECT_EQ(l, 2);
    // The top and right outputs are only bounded, while width, height, left and bottom must match
    // exactly.
    EXPECT_GE(t, 100);
    EXPECT_LT(t, 130);
    EXPECT_EQ(b, 319);
    EXPECT_GE(rt, 5);
    EXPECT_TRUE(std::filesystem::exists(picturePath));
  }
  // The export without measurement outputs gives the same result code for the same file.
  EXPECT_EQ(plain(formatPath.c_str(), picturePath.c_str(), 1), 1000);

  // A file that is not there prints nothing and leaves no picture.
  int16_t w = -1, h = -1, l = -1, rt = -1, t = -1, b = -1;
  // The path lies in the test's folder but is never written, so the format file is missing.
  EXPECT_EQ(
      xy((dir / "ziva_abi_missing.txt").string().c_str(), picturePath.c_str(), 1, &w, &h, &l, &rt, &t, &b),
      1062);
  // Width and height are zeroed on failure rather than left at the seeded -1.
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // The earlier runs left a picture at this path, so this check shows that a failed call removes
  // an existing picture rather than leaving a stale one.
  EXPECT_FALSE(std::filesystem::exists(picturePath));
  // A null format path gives the same code as a missing file.
  EXPECT_EQ(plain(nullptr, picturePath.c_str(), 1), 1062);

  // Result codes a client sees for other format files.
  struct CodeRow {
    const char *what;
    std::string file;
    int16_t code;
  };
  // The first row puts five spaces before the escape, which moves the command letter past the
  // sixth character. The third row shows that a missing final line end is accepted, and the fourth
  // that an escape followed by a comma is accepted as the framing.
  const CodeRow codes[] = {
      {"command letter after the sixth character",
       "     \x1b"
       "0FABI\r\n",
       1063},
      {"format that prints nothing",
       "\x1b"
       "0FABI\r\n\x1b"
       "0K\r\n",
       1062},
      {"last line without a line end",
       "\x1b"
       "0FABI\r\n\x1b"
       "0L003203000064002000020000\r\n\x1b"
       "0K",
       1000},
      {"framed as the terminal sends a file's lines",
       "\x1b,0FABI\r\n\x1b,0L003203000064002000020000\r\n\x1b,0K\r\n", 1000},
  };
  for (const CodeRow &c : codes) {
    // Opening the stream truncates the file, so each row previews only its own bytes.
    std::ofstream(formatPath, std::ios::binary) << c.file;
    int16_t cw = -1, ch = -1, cl = -1, cr = -1, ct = -1, cb = -1;
    EXPECT_EQ(xy(formatPath.c_str(), picturePath.c_str(), 1, &cw, &ch, &cl, &cr, &ct, &cb), c.code) << c.what;
    // Only the rows that succeed report a width; every failing row reports 0.
    EXPECT_EQ(cw, c.code == 1000 ? 1280 : 0) << c.what;
    // The picture must exist exactly when the call succeeds. The first row fails while the
    // previous picture is still on disk, so that row also checks that it gets removed.
    EXPECT_EQ(std::filesystem::exists(picturePath), c.code == 1000) << c.what;
  }
  // Without a reset a call finds what the call before it stored; a reset empties the store.
  using namespace ziva::preview::testing;
  // The leading escape belongs to the downloaded data that follows the download command.
  const std::string g = "\x1b" + raster({"##"});
  // The length field is g's size minus one, so the leading escape byte is not counted. For
  // example, an 11-byte g gives a field of 10, padded to 6 digits.
  const std::string download = cmd("GV" + padded("KEEP", 10) + "000200010" + num(long(g.size()) - 1, 6)) + g;
  // Places the graphic under the same padded name "KEEP" that the download stored it under.
  const std::string place = cmd("W" + padded("KEEP", 10) + "0020002001");
  struct StoreRow {
    const char *what;
    std::string file;
    int16_t reset;
    int16_t code;
  };
  // The order of these rows matters. The first row downloads with reset 0; the second places
  // "KEEP" without downloading it and succeeds only from what the first stored; the third resets
  // first, so "KEEP" is gone, nothing prints, and it returns the same code as an empty format.
  const StoreRow store[] = {
      {"downloaded and placed", download + cmd("FA") + place + cmd("K"), 0, 1000},
      {"placed from the store", cmd("FB") + place + cmd("K"), 0, 1000},
      {"placed after a reset", cmd("FC") + place + cmd("K"), 1, 1062},
  };
  for (const StoreRow &r : store) {
    std::ofstream(formatPath, std::ios::binary) << r.file;
    EXPECT_EQ(plain(formatPath.c_str(), picturePath.c_str(), r.reset), r.code) << r.what;
  }
}

}  // namespace

// Where the fields of the last preview came from, as byte offsets of their
// command lines; refusals with theirs; the copy bounded by the caller's size.
TEST(PreviewAbi, ReportLeadsFromFieldsToTheirLines) {
  // Checks the report text after a successful preview: the field's command line and the refused
  // line must both appear with their byte offsets.
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << client_error();
  auto xy = reinterpret_cast<PreviewXY>(client_symbol(lib.handle, "XDQ_GetPreviewFromFormat_XY"));
  auto report =
      reinterpret_cast<int32_t (*)(char *, int32_t)>(client_symbol(lib.handle, "XDQ_GetPreviewReport"));
  ASSERT_TRUE(xy && report);

  testsupport::TempFolder folder;
  const std::string formatPath = (folder.path() / "report.txt").string();
  const std::string picturePath = (folder.path() / "report.bmp").string();
  // The head is 29 bytes: 11 bytes for the F line and 18 bytes for the P line. That makes 29 the
  // expected offset of the L line.
  const std::string head =
      "\x1b"
      "0FREPORT\r\n"
      "\x1b"
      "0PSPEED     100\r\n";
  const std::string line =
      "\x1b"
      "0L00320300006400200002"
      "0000\r\n";
  const std::string bad =
      "\x1b"
      "0!nonsense\r\n";
  // The order is head, line, the 5-byte K line, then the refused line. The refused line therefore
  // starts at 29 + 29 + 5 = 63, and the call still succeeds although that line follows K.
  std::ofstream(formatPath, std::ios::binary) << head << line
                                              << "\x1b"
                                                 "0K\r\n"
                                              << bad;
  // Null measurement outputs are accepted; the call then reports only its result code.
  ASSERT_EQ(
      xy(formatPath.c_str(), picturePath.c_str(), 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      1000);

  // Called with a null buffer and a size of 0, the export only reports the full text length.
  const int32_t n = report(nullptr, 0);
  ASSERT_GT(n, 0);
  // The extra byte is seeded with 0x7f so that the NUL written at index n can be seen.
  std::string text(static_cast<std::size_t>(n) + 1, '\x7f');
  EXPECT_EQ(report(text.data(), n + 1), n);
  EXPECT_EQ(text[static_cast<std::size_t>(n)], '\0');
  text.resize(static_cast<std::size_t>(n));
  // The "P" line is not sent to the emulated printer; the offsets still count it.
  const std::string field = "F line " + std::to_string(head.size()) + " ";
  EXPECT_NE(text.find(field), std::string::npos) << text;
  // The offset is 63 here, worked out as for the file written above.
  const std::string refusal = "E " + std::to_string(head.size() + line.size() + 5) + " ";
  EXPECT_NE(text.find(refusal), std::string::npos) << text;

  // A short buffer takes what fits and its NUL.
  char small[8];
  // The buffer is filled first so that only the bytes the call writes differ.
  std::memset(small, 'x', sizeof small);
  // The return value is still the full length n; with 8 bytes offered, 7 characters and the NUL
  // are written.
  EXPECT_EQ(report(small, sizeof small), n);
  EXPECT_EQ(std::string(small), text.substr(0, 7));
}

namespace {

using PreviewToMemory = int16_t (*)(const char *, int16_t, char *, int32_t, int32_t *, int16_t *, int16_t *,
                                    int16_t *, int16_t *, int16_t *, int16_t *);

// Reads the whole file as raw bytes; when the file cannot be opened the result is an empty string,
// which never equals a real picture.
std::string readAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Four labels that differ in every kind of field, so that a picture from a
// mixed-up run cannot pass for another's.
std::vector<std::pair<std::string, std::string>> distinctFormats() {
  using namespace ziva::preview::testing;
  // As in the store test, the download's length field below is g's size minus its leading escape.
  const std::string g = "\x1b" + raster({"####....", "####....", "....####", "....####"});
  return {
      {"text", cmd("FTEXT") + cmd(textField("ANY", 40, 130, 64, 0, "Big")) + cmd("K")},
      {"boxes", cmd("FBOXES") + cmd(lineBox(20, 20, 1050, 220, 3, 0)) +
                    cmd(lineBox(600, 150, 400, 200, 1, 1)) + cmd("K")},
      {"barcode", cmd("FCODE") + cmd("B01006000400120023100590123412345") + cmd("K")},
      {"graphic", cmd("GV" + padded("TILE", 10) + "000800040" + num(long(g.size()) - 1, 6)) + g +
                      cmd("FTILE") + cmd("W" + padded("TILE", 10) + "0100010001") + cmd("K")},
  };
}

}  // namespace

// The preview into the caller's buffer is the file preview byte for byte,
// tells the size it needs when the buffer is short, and gives the file
// preview's result codes.
TEST(PreviewAbi, MemoryPreviewEqualsTheFile) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << client_error();
  auto xy = reinterpret_cast<PreviewXY>(client_symbol(lib.handle, "XDQ_GetPreviewFromFormat_XY"));
  auto memory = reinterpret_cast<PreviewToMemory>(client_symbol(lib.handle, "XDQ_GetPreviewToMemory"));
  ASSERT_TRUE(xy && memory);

  testsupport::TempFolder folder;
  const std::string formatPath = (folder.path() / "format.txt").string();
  const std::string picturePath = (folder.path() / "picture.bmp").string();
  // Each label is first previewed to a file, which gives the reference bytes and the six
  // measurements that the memory call must match.
  for (const auto &[name, format] : distinctFormats()) {
    std::ofstream(formatPath, std::ios::binary) << format;
    int16_t f[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(xy(formatPath.c_str(), picturePath.c_str(), 1, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]), 1000)
        << name;
    const std::string file = readAll(picturePath);

    // Filled with 0x7f so that any byte written past the picture's end shows up at index
    // file.size().
    std::string buffer(XDQ_PREVIEW_PICTURE_MAX, '\x7f');
    int32_t size = -1;
    int16_t m[6] = {-1, -1, -1, -1, -1, -1};
    // Both calls pass reset 1, so neither depends on what an earlier label stored.
    ASSERT_EQ(memory(formatPath.c_str(), 1, buffer.data(), static_cast<int32_t>(buffer.size()), &size, &m[0],
                     &m[1], &m[2], &m[3], &m[4], &m[5]),
              1000)
        << name;
    // The size output must equal the picture file's length before any bytes are compared.
    ASSERT_EQ(size, static_cast<int32_t>(file.size())) << name;
    EXPECT_EQ(buffer.substr(0, file.size()), file) << name;
    EXPECT_EQ(buffer[file.size()], '\x7f') << name << ": written past the picture";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m[i], f[i]) << name << " output " << i;

    // One byte short: nothing written, the size needed told.
    std::string shortBuffer(file.size() - 1, '\x7f');
    size = -1;
    EXPECT_EQ(memory(formatPath.c_str(), 1, shortBuffer.data(), static_cast<int32_t>(shortBuffer.size()),
                     &size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              1066)
        << name;
    // Even when refused, the call reports the size it would need.
    EXPECT_EQ(size, static_cast<int32_t>(file.size())) << name;
    EXPECT_EQ(shortBuffer, std::string(file.size() - 1, '\x7f')) << name;
    size = -1;
    // A null buffer with a capacity of 0 works as a pure size query, like the report call with a
    // null buffer.
    EXPECT_EQ(memory(formatPath.c_str(), 1, nullptr, 0, &size, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr),
              1066)
        << name;
    EXPECT_EQ(size, static_cast<int32_t>(file.size())) << name;
  }

  struct CodeRow {
    const char *what;
    std::string file;  // empty: no file at all
    int16_t code;
  };
  // An empty file text means the format file is deleted and not rewritten.
  const CodeRow codes[] = {
      {"missing format file", "", 1062},
      {"format that prints nothing",
       "\x1b"
       "0FNONE\r\n\x1b"
       "0K\r\n",
       1062},
      {"not a command file",
       "     \x1b"
       "0FABI\r\n",
       1063},
  };
  for (const CodeRow &c : codes) {
    // Removing the file first keeps one row's format from carrying into the next; removing a
    // missing file is harmless.
    std::filesystem::remove(formatPath);
    if (!c.file.empty()) std::ofstream(formatPath, std::ios::binary) << c.file;
    char buffer[16] = "untouched";
    int32_t size = -1;
    int16_t width = -1;
    EXPECT_EQ(memory(formatPath.c_str(), 1, buffer, sizeof buffer, &size, &width, nullptr, nullptr, nullptr,
                     nullptr, nullptr),
              c.code)
        << c.what;
    // On every failure the size and the only requested measurement are zeroed, while the buffer
    // keeps its text.
    EXPECT_EQ(size, 0) << c.what;
    EXPECT_EQ(width, 0) << c.what;
    EXPECT_STREQ(buffer, "untouched") << c.what;
  }
}

// Calls from several threads run one after another: four threads previewing
// different labels at once each get their own label's picture, every time.
TEST(PreviewAbi, ThreadsPreviewingAtOnceEachGetTheirOwnPicture) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << client_error();
  auto memory = reinterpret_cast<PreviewToMemory>(client_symbol(lib.handle, "XDQ_GetPreviewToMemory"));
  auto xy = reinterpret_cast<PreviewXY>(client_symbol(lib.handle, "XDQ_GetPreviewFromFormat_XY"));
  ASSERT_TRUE(memory && xy);

  testsupport::TempFolder folder;
  // expected holds the picture made for this label before any thread starts; the other threads
  // must reproduce it.
  struct Label {
    std::string name, formatPath, picturePath, expected;
  };
  std::vector<Label> labels;
  for (const auto &[name, format] : distinctFormats()) {
    Label label{
        name, (folder.path() / (name + ".txt")).string(), (folder.path() / (name + ".bmp")).string(), {}};
    std::ofstream(label.formatPath, std::ios::binary) << format;
    std::string buffer(XDQ_PREVIEW_PICTURE_MAX, '\0');
    int32_t size = 0;
    // The reference pictures are made one at a time on the test thread, so they cannot be mixed up
    // with one another.
    ASSERT_EQ(memory(label.formatPath.c_str(), 1, buffer.data(), static_cast<int32_t>(buffer.size()), &size,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              1000);
    label.expected = buffer.substr(0, static_cast<std::size_t>(size));
    labels.push_back(label);
  }
  // If two labels gave the same picture, a picture from the wrong label could not be detected, so
  // this is checked first.
  for (std::size_t i = 1; i < labels.size(); ++i) ASSERT_NE(labels[i].expected, labels[0].expected);

  // Rounds 0 to 24 give each thread 13 memory calls and 12 file calls.
  constexpr int kRounds = 25;
  // Each thread increments only its own element, so no two threads write the same counter.
  std::vector<int> wrong(labels.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < labels.size(); ++i)
    threads.emplace_back([&, i] {
      const Label &label = labels[i];
      std::string buffer(XDQ_PREVIEW_PICTURE_MAX, '\0');
      for (int round = 0; round < kRounds; ++round) {
        int32_t size = 0;
        // Half through memory, half through a file of the thread's own.
        if (round % 2 == 0) {
          const int16_t code =
              memory(label.formatPath.c_str(), 1, buffer.data(), static_cast<int32_t>(buffer.size()), &size,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
          // Comparing the prefix alone would accept a longer or shorter picture, so the size is
          // checked as well.
          if (code != 1000 || buffer.compare(0, static_cast<std::size_t>(size), label.expected) != 0 ||
              static_cast<std::size_t>(size) != label.expected.size())
            ++wrong[i];
        } else {
          // Each thread writes its own picture path, so a mismatch cannot come from two threads
          // sharing one file.
          const int16_t code = xy(label.formatPath.c_str(), label.picturePath.c_str(), 1, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr);
          if (code != 1000 || readAll(label.picturePath) != label.expected) ++wrong[i];
        }
      }
    });
  // All threads are joined before the counters are read.
  for (std::thread &t : threads) t.join();
  for (std::size_t i = 0; i < labels.size(); ++i)
    EXPECT_EQ(wrong[i], 0) << labels[i].name << ": pictures of another label or failed runs";
}

// Previews a format whose text field shows two variables, and checks after each clock call whether
// the picture still equals the first one, made before any clock was set.
TEST(PreviewAbi, TheClockMovesTheDatesAndGoesBackToTheFixedMoment) {
  Library lib;
  ASSERT_NE(lib.handle, nullptr) << client_error();
  auto plain = reinterpret_cast<Preview>(client_symbol(lib.handle, "XDQ_GetPreviewFromFormat"));
  using SetClock = int16_t (*)(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t);
  // The six arguments follow the row layout: year, month, day, hour, minute and second.
  auto setClock = reinterpret_cast<SetClock>(client_symbol(lib.handle, "XDQ_SetPreviewClock"));
  ASSERT_TRUE(plain && setClock);

  testsupport::TempFolder folder;
  const std::string format = (folder.path() / "dated.txt").string();
  const std::string picture = (folder.path() / "dated.bmp").string();
  std::ofstream(format, std::ios::binary) << "\x1b"
                                             "0FDATED\r\n\x1b"
                                             "0EDAY 510\r\n\x1b"
                                             "0EMON 710\r\n\x1b"
                                             "0TANYFONT   0100010024000{DAY}.{MON}\r\n\x1b"
                                             "0K\r\n";
  // Every preview resets, so the only state carried between the rows is the clock.
  auto preview = [&] {
    EXPECT_EQ(plain(format.c_str(), picture.c_str(), 1), 1000);
    return readAll(picture);
  };
  const std::string fixed = preview();
  struct Row {
    int16_t moment[6];
    int16_t result;
    bool sameAsFixed;
  } rows[] = {
      {{2027, 3, 1, 6, 0, 0}, 1000, false},
      {{2027, 2, 30, 6, 0, 0}, 1084, false},  // refused: the moment before stays
      {{2000, 1, 18, 18, 32, 15}, 1000, true},
      {{2027, 3, 1, 24, 0, 0}, 1084, true},
      {{0, 0, 0, 0, 0, 0}, 1000, true},
  };
  // The rows must run in this order. The second and fourth rows are refused and keep the moment
  // set before them, so each row's picture follows the last accepted moment; the all-zero row is
  // accepted and brings back the first picture.
  for (const Row &r : rows) {
    const int16_t *m = r.moment;
    EXPECT_EQ(setClock(m[0], m[1], m[2], m[3], m[4], m[5]), r.result) << m[0] << "-" << m[1] << "-" << m[2];
    EXPECT_EQ(preview() == fixed, r.sameAsFixed) << m[0] << "-" << m[1] << "-" << m[2];
  }
}
