// Bitmap conversion and the graphics record through the library as clients
// load it: copied into a folder of its own and opened there by name.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Ziva_XDQ.h"
#include "support/bitmap_files.h"

namespace {

namespace fs = std::filesystem;
using testbmp::bitmapFile;
using testbmp::Form;
using testbmp::pattern;
using testbmp::readFile;
using testbmp::TempFolder;
using testbmp::writeFile;

// Version tokens the converter accepts. kOld gives the form checked with testbmp::commandFile(…,
// 3) and kNew the form checked with 4. The header differs in the width field: width 1 starts "001"
// for kOld and "0001" for kNew.
constexpr std::int32_t kOld = 9174;
constexpr std::int32_t kNew = 62218;

// One call of the message handler. The defaulted equality and the printer let gtest compare whole
// vectors of these and show which message differs.
struct Message {
  std::string caption, text;
  bool operator==(const Message &) const = default;
};
std::ostream &operator<<(std::ostream &os, const Message &m) {
  return os << "{" << m.caption << " | " << m.text << "}";
}

// Shared by every test in this file. SetUp clears it and installs recordMessage on each new
// library copy, so a test sees only the messages from its own calls.
std::vector<Message> g_messages;
void recordMessage(const char *caption, const char *text) { g_messages.push_back({caption, text}); }

// A fresh copy of the library, so each test starts from the state of a first
// load, in a folder that is its own.
class LoadedLibrary {
 public:
  // Copies the library into its own temporary folder and opens that copy. This way the folder used
  // for record lookups is one the test controls. RTLD_NOW resolves every symbol at load time
  // instead of at first call.
  LoadedLibrary() {
    file_ = folder_ / "libZiva_XDQ.so";
    fs::copy_file(ZIVA_LIBRARY_FILE, file_);
    handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    // If the open fails, every function pointer stays null, loaded() returns false and SetUp
    // reports dlerror().
    if (!handle_) return;
    convert = reinterpret_cast<decltype(convert)>(dlsym(handle_, "BMP_TO_XDQCommandFile"));
    deleteRecord = reinterpret_cast<decltype(deleteRecord)>(dlsym(handle_, "XDQ_DeleteGlobalGraphicsFile"));
    setMessageHandler =
        reinterpret_cast<decltype(setMessageHandler)>(dlsym(handle_, "XDQ_SetMessageHandler"));
    versionOld = reinterpret_cast<decltype(versionOld)>(dlsym(handle_, "GetPrinterVersionOLD"));
    versionNew = reinterpret_cast<decltype(versionNew)>(dlsym(handle_, "GetPrinterVersionNEW"));
  }
  // Members are destroyed after this body runs, so the library is closed while its copied file and
  // folder still exist.
  ~LoadedLibrary() {
    if (handle_) dlclose(handle_);
  }
  // True only if all five exports resolved. SetUp asserts on it, so no test calls through a null
  // pointer.
  bool loaded() const { return convert && deleteRecord && setMessageHandler && versionOld && versionNew; }
  const fs::path &folder() const { return folder_.path(); }

  decltype(&BMP_TO_XDQCommandFile) convert = nullptr;
  decltype(&XDQ_DeleteGlobalGraphicsFile) deleteRecord = nullptr;
  decltype(&XDQ_SetMessageHandler) setMessageHandler = nullptr;
  decltype(&GetPrinterVersionOLD) versionOld = nullptr;
  decltype(&GetPrinterVersionNEW) versionNew = nullptr;

 private:
  TempFolder folder_;
  fs::path file_;
  void *handle_ = nullptr;
};

class GraphicsExports : public ::testing::Test {
 protected:
  // Each test builds a new LoadedLibrary and work folder, and this runs after both exist.
  void SetUp() override {
    ASSERT_TRUE(lib.loaded()) << dlerror();
    g_messages.clear();
    // Without this the copy keeps its default handler, which writes to standard error (see
    // DefaultHandlerWritesOneLineToStandardError).
    lib.setMessageHandler(&recordMessage);
  }

  // Converts `bitmap` written as a file; the destination's bytes, or "absent".
  std::string convertBytes(const std::vector<std::uint8_t> &bitmap, std::int32_t token,
                           std::int16_t expectedResult = 1) {
    writeFile(src(), bitmap);
    EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), token), expectedResult);
    // A destination left by an earlier call in the same test is read as it is. Callers that expect
    // "absent" must remove it first.
    return fs::exists(dst()) ? readFile(dst()) : "absent";
  }

  // Expected box for a conversion failure: caption "Error !", then the failure text followed by
  // both paths exactly as src() and dst() give them.
  Message failure(const std::string &text) const {
    return {"Error !", text + " Src:" + src().string() + ", Dest:" + dst().string()};
  }

  // Source and destination live in the test's work folder, apart from the folder holding the
  // library copy.
  fs::path src() const { return work / "logo.bmp"; }
  fs::path dst() const { return work / "logo.bin"; }

  LoadedLibrary lib;
  TempFolder work;
};

TEST_F(GraphicsExports, TenByTwoBitmapForTheNewGeneration) {
  auto bitmap = bitmapFile(pattern(10, 2));
  // Stored rows, bottom image row first; the alignment bytes hold set bits too.
  const std::uint8_t rows[8] = {0x0F, 0x7F, 0xAA, 0x55, 0x81, 0x00, 0x12, 0x34};
  // Offset 62 is where the plain form's pixel data starts: a 14-byte file header, a 40-byte
  // information header and two 4-byte palette entries. Each 10-pixel row takes 2 bytes padded to
  // 4, so 8 bytes cover both rows.
  std::copy(std::begin(rows), std::end(rows), bitmap.begin() + 62);
  // The header reads width 0010, height 0002, then 0000012 data bytes for two 6-byte rows. The
  // stored bits come out inverted with pad bits cleared. The top row 0x81 0x00 becomes 0x7E, then
  // 0xFF cut to pixels 9 and 10, which gives 0xC0. The stored alignment bytes 0x12 0x34 do not
  // appear.
  const std::string expected = std::string("001000020000012\r\n\x1b", 18) +
                               std::string("\x00\x04\x7e\xc0\x00\x00", 6) +  // top row
                               std::string("\x00\x04\xf0\x80\x00\x00", 6);
  EXPECT_EQ(convertBytes(bitmap, kNew), expected);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(GraphicsExports, WidthsAndGenerations) {
  struct Row {
    int width;
    std::int32_t token;
    const char *header;
  };
  // The last header field is the data length. Widths 1 to 32 take 6 bytes per row, so three rows
  // give 18. Width 33 takes 10 per row (30 in all) and width 1200 takes 154 (462).
  const Row rows[] = {
      {1, kOld, "0010030000018\r\n\x1b"},     {1, kNew, "000100030000018\r\n\x1b"},
      {8, kOld, "0080030000018\r\n\x1b"},     {8, kNew, "000800030000018\r\n\x1b"},
      {32, kOld, "0320030000018\r\n\x1b"},    {32, kNew, "003200030000018\r\n\x1b"},
      {33, kOld, "0330030000030\r\n\x1b"},    {33, kNew, "003300030000030\r\n\x1b"},
      {1200, kOld, "12000030000462\r\n\x1b"}, {1200, kNew, "120000030000462\r\n\x1b"},
  };
  for (const auto &r : rows) {
    const auto pixels = pattern(r.width, 3, r.width);
    const std::string out = convertBytes(bitmapFile(pixels), r.token);
    // Checking the header prefix on its own gives a readable failure message before the whole
    // output is compared.
    EXPECT_EQ(out.substr(0, std::string(r.header).size()), r.header) << r.width << " " << r.token;
    // Compared as a whole, but never printed whole.
    EXPECT_TRUE(out == testbmp::commandFile(pixels, r.token == kOld ? 3 : 4)) << r.width << " " << r.token;
  }
  EXPECT_TRUE(g_messages.empty());
}

// The version exports must return the two tokens, as the comparisons with commandFile(…, 3) and
// commandFile(…, 4) show.
TEST_F(GraphicsExports, VersionExportsNameTheTwoGenerations) {
  const auto pixels = pattern(12, 3);
  EXPECT_EQ(convertBytes(bitmapFile(pixels), lib.versionOld()), testbmp::commandFile(pixels, 3));
  EXPECT_EQ(convertBytes(bitmapFile(pixels), lib.versionNew()), testbmp::commandFile(pixels, 4));
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(GraphicsExports, TwentyFourBitBitmapIsRefused) {
  // A 24-bit file is refused with the same "more than 2 colors" text, and no destination is
  // created.
  EXPECT_EQ(convertBytes(bitmapFile(pattern(10, 2), {.bitsPerPixel = 24}), kNew, 0), "absent");
  EXPECT_EQ(g_messages, std::vector{failure("Graphic error: more than 2 colors")});
}

TEST_F(GraphicsExports, MissingSourceCreatesNoDestination) {
  EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), kOld), 0);
  EXPECT_FALSE(fs::exists(dst()));
  EXPECT_EQ(g_messages, std::vector{failure("open source-file error")});
}

TEST_F(GraphicsExports, FolderAsSourceIsAnOpenError) {
  // A directory at the source path fails to open just as a missing file does, and again nothing is
  // created.
  fs::create_directory(src());
  EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), kOld), 0);
  EXPECT_FALSE(fs::exists(dst()));
  EXPECT_EQ(g_messages, std::vector{failure("open source-file error")});
}

TEST_F(GraphicsExports, UnknownTokenTouchesNeitherFile) {
  // Zero, one, kOld + 1 and minus kNew are all refused with result 0.
  for (const std::int32_t token : {0, 1, 9175, -62218}) {
    g_messages.clear();
    writeFile(src(), bitmapFile(pattern(10, 2)));
    // An existing destination must survive the refused call byte for byte.
    writeFile(dst(), std::string("keep me"));
    EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), token), 0);
    EXPECT_EQ(readFile(dst()), "keep me");
    fs::remove(dst());
    EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), token), 0);
    EXPECT_FALSE(fs::exists(dst()));
    // The source is not even opened.
    fs::remove(src());
    EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), token), 0);
    // The text before "Version:" is blank because this copy has recorded no other failure yet.
    // Version failures leave that text as it is, so the same box repeats for every call and every
    // token.
    const Message box{"Version Error", "  Version:" + std::to_string(token)};
    EXPECT_EQ(g_messages, std::vector({box, box, box}));
  }
}

// The version box repeats the text of the last other failure. The success of the second call keeps
// that text, and a failed record delete replaces it, so convert and deleteRecord share it.
TEST_F(GraphicsExports, VersionBoxShowsTheLastFailureWhichSuccessesKeep) {
  EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), kNew), 0);
  convertBytes(bitmapFile(pattern(10, 2)), kNew);
  EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), 5), 0);
  EXPECT_EQ(g_messages.back(), (Message{"Version Error", "open source-file error Version:5"}));

  EXPECT_EQ(lib.deleteRecord("nothing", 1), 0);
  EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), 0), 0);
  EXPECT_EQ(g_messages.back(),
            (Message{"Version Error", "Graphics file missing (no graphic in the printer!) Version:0"}));
}

TEST_F(GraphicsExports, ImageToolHeadersGiveTheOutputOfThePlainForm) {
  // The three files hold the same 37 x 5 picture, written by an image tool
  // with a 40-, a 108- and a 124-byte information header; black (the first
  // palette colour) where (3x + 5y) mod 7 < 3.
  testbmp::Pixels pixels(5, std::vector<bool>(37));
  // At y = 0, x = 0, 1, 2 and 5 give 0, 3, 6 and 1 mod 7. So pixels 0 and 5 are black and pixels 1
  // and 2 are white.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 37; ++x) pixels[y][x] = (x * 3 + y * 5) % 7 < 3;
  for (const std::int32_t token : {kOld, kNew}) {
    const std::string expected = testbmp::commandFile(pixels, token == kOld ? 3 : 4);
    for (const char *name : {"pattern_plain.bmp", "pattern_v4.bmp", "pattern_v5.bmp"}) {
      // These files come from the test data folder rather than from bitmapFile, so the library
      // reads headers that testbmp did not write.
      const fs::path file = fs::path(ZIVA_TEST_DATA_DIR) / "graphics" / name;
      EXPECT_EQ(lib.convert(file.c_str(), dst().c_str(), token), 1) << name;
      EXPECT_EQ(readFile(dst()), expected) << name << " " << token;
    }
  }
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(GraphicsExports, OtherHeaderFormsRowOrdersAndOffsetsGiveTheSameOutput) {
  const auto pixels = pattern(45, 7);
  const std::string expected = testbmp::commandFile(pixels, 4);
  // Every form must give the same bytes as the plain bottom-up 40-byte form, compared with
  // commandFile(pixels, 4).
  const Form forms[] = {
      {.headerSize = 12},
      {.headerSize = 56},
      {.headerSize = 108, .topDown = true},
      {.headerSize = 124, .gap = 3},
      {.headerSize = 40, .topDown = true},
      {.headerSize = 40, .gap = 100},
  };
  for (const auto &form : forms)
    EXPECT_EQ(convertBytes(bitmapFile(pixels, form), kNew), expected)
        << form.headerSize << " " << form.topDown << " " << form.gap;
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(GraphicsExports, BadBitmapsAreRefused) {
  const auto good = bitmapFile(pattern(10, 2));
  const std::string headerOnly("001000020000012\r\n\x1b", 18);
  struct Row {
    const char *what;
    std::size_t at;
    std::vector<std::uint8_t> bytes;  // written over the good file
    std::size_t keep;                 // bytes of the file kept
    const char *text;
    const char *destination;
  };
  // Rows that keep all bytes only overwrite header fields and leave the file length unchanged.
  const std::size_t all = good.size();
  // Offsets follow the BMP layout: 10 is the data offset, 18 the width, 22 the height, 30 the
  // compression. Header faults end with no destination. Faults met while reading pixel data leave
  // the 18-byte header already written. In the last row height 65535 makes the header 0010, 65535
  // and 65535 × 6 = 393210 before the data runs out.
  const Row rows[] = {
      {"empty", 0, {}, 0, "Graphic error: more than 2 colors", "absent"},
      {"shorter than its headers", 0, {}, 30, "Graphic error: more than 2 colors", "absent"},
      {"zero width", 18, {0, 0, 0, 0}, all, "Graphic error: more than 2 colors", "absent"},
      {"negative width", 18, {0xF6, 0xFF, 0xFF, 0xFF}, all, "Graphic error: more than 2 colors", "absent"},
      {"absurd width", 18, {0xFF, 0xFF, 0xFF, 0x7F}, all, "Graphic error: more than 2 colors", "absent"},
      {"zero height", 22, {0, 0, 0, 0}, all, "Graphic error: more than 2 colors", "absent"},
      {"absurd height", 22, {0xFF, 0xFF, 0xFF, 0x7F}, all, "Graphic error: more than 2 colors", "absent"},
      {"absurd negative height", 22, {0, 0, 0, 0x80}, all, "Graphic error: more than 2 colors", "absent"},
      {"compressed", 30, {2, 0, 0, 0}, all, "Graphic error: more than 2 colors", "absent"},
      {"no pixel data", 0, {}, 62, "position file-pointer error", headerOnly.c_str()},
      {"truncated pixel data", 0, {}, all - 1, "position file-pointer error", headerOnly.c_str()},
      {"data offset past the end",
       10,
       {0x00, 0x00, 0x01, 0x00},
       all,
       "position file-pointer error",
       headerOnly.c_str()},
      {"data offset far past the end",
       10,
       {0xFF, 0xFF, 0xFF, 0xFF},
       all,
       "position file-pointer error",
       headerOnly.c_str()},
      {"height larger than the data",
       22,
       {0xFF, 0xFF, 0, 0},
       all,
       "position file-pointer error",
       "0010655350393210\r\n\x1b"},
  };
  for (const auto &r : rows) {
    g_messages.clear();
    // Otherwise the previous row's destination would be read as this row's output.
    fs::remove(dst());
    auto file = good;
    // Overwrite first and cut second, so the copy always lands inside the good file. A keep of 0
    // leaves an empty file.
    std::copy(r.bytes.begin(), r.bytes.end(), file.begin() + r.at);
    file.resize(r.keep);
    EXPECT_EQ(convertBytes(file, kNew, 0), r.destination) << r.what;
    EXPECT_EQ(g_messages, std::vector{failure(r.text)}) << r.what;
  }
}

TEST_F(GraphicsExports, FailureWhileWritingRowsKeepsTheRowsWritten) {
  const auto pixels = pattern(1200, 100);
  // With top-down rows the first 60 stored rows are the first 60 output rows. With bottom-up
  // storage the bytes that were cut off would hold the top rows, which are written first.
  auto file = bitmapFile(pixels, {.topDown = true});
  // Each 1200-pixel row stores 150 bytes padded to 152. The extra 20 bytes are not a whole row, so
  // that row is never written.
  file.resize(62 + 60 * 152 + 20);  // 60 whole rows and part of the next
  const std::string full = testbmp::commandFile(pixels, 3);
  // Pixel data starts right after the first CR LF ESC.
  const std::size_t header = full.find("\r\n\x1b") + 3;
  const std::string out = convertBytes(file, kOld, 0);
  // Each output row is 154 bytes, so exactly 60 whole rows follow the header.
  EXPECT_EQ(out.size(), header + 60 * 154);
  EXPECT_TRUE(out == full.substr(0, header + 60 * 154));
  EXPECT_EQ(g_messages, std::vector{failure("position file-pointer error")});
}

TEST_F(GraphicsExports, DestinationThatCannotBeWrittenIsRefused) {
  writeFile(src(), bitmapFile(pattern(10, 2)));
  const std::string original = readFile(src());
  // A path inside a missing folder, the source itself and a directory must each fail to open.
  // /dev/full, where it exists, is a device.
  std::vector<std::string> destinations = {(work / "no such folder" / "x.bin").string(), src().string(),
                                           work.path().string()};
  if (fs::exists("/dev/full")) destinations.push_back("/dev/full");
  for (const auto &d : destinations) {
    g_messages.clear();
    EXPECT_EQ(lib.convert(src().c_str(), d.c_str(), kNew), 0) << d;
    // The message names the destination exactly as it was passed.
    const Message box{"Error !", "open destination-file error Src:" + src().string() + ", Dest:" + d};
    EXPECT_EQ(g_messages, std::vector{box});
  }
  // Converting a file onto itself must not have emptied it.
  EXPECT_EQ(readFile(src()), original);
}

// A FIFO would block the open, a device feed or swallow bytes without end:
// neither is read or written, and both stay as they were.
TEST_F(GraphicsExports, OnlyRegularFilesAreReadOrWritten) {
  const fs::path fifo = work / "fifo.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const fs::path device = work / "device.bin";
  // The link reaches a device while the path itself looks like an ordinary file name.
  fs::create_symlink("/dev/null", device);
  g_messages.clear();
  EXPECT_EQ(lib.convert(fifo.c_str(), dst().c_str(), kNew), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  // rfind at position 0 checks that the text starts with the open error; the paths after it are
  // not compared.
  EXPECT_EQ(g_messages[0].text.rfind("open source-file error", 0), 0u);
  EXPECT_FALSE(fs::exists(dst()));
  writeFile(src(), bitmapFile(pattern(10, 2)));
  for (const fs::path &d : {fifo, device}) {
    g_messages.clear();
    EXPECT_EQ(lib.convert(src().c_str(), d.c_str(), kNew), 0) << d;
    ASSERT_EQ(g_messages.size(), 1u) << d;
    EXPECT_EQ(g_messages[0].text.rfind("open destination-file error", 0), 0u) << d;
  }
  // Neither path was replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(device));
}

TEST_F(GraphicsExports, NullPathsAreOpenErrors) {
  // Null paths show as empty after Src: and Dest:, and only the source failure is reported.
  EXPECT_EQ(lib.convert(nullptr, nullptr, kNew), 0);
  EXPECT_EQ(g_messages, (std::vector<Message>{{"Error !", "open source-file error Src:, Dest:"}}));
}

TEST_F(GraphicsExports, DefaultHandlerWritesOneLineToStandardError) {
  // A null handler brings back the default, which prints caption, colon, blank, text and newline.
  lib.setMessageHandler(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(lib.convert(src().c_str(), dst().c_str(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Version Error:   Version:0\n");
}

TEST_F(GraphicsExports, RecordNames) {
  struct Row {
    const char *name;
    std::uint16_t number;
    const char *file;
  };
  // Only the ASCII letters and digits of the name are kept. Numbers 1 to 99 are written in two
  // digits and 9999 in four. 0, 100 to 9998 and anything above 9999 all become 00.
  const Row rows[] = {
      {"My Logo!", 3, "ZL_MyLogo_03.LGL"},
      {"My Logo!", 9999, "ZL_MyLogo_9999.LGL"},
      {"My Logo!", 150, "ZL_MyLogo_00.LGL"},
      {"My Logo!", 100, "ZL_MyLogo_00.LGL"},
      {"My Logo!", 9998, "ZL_MyLogo_00.LGL"},
      {"My Logo!", 10000, "ZL_MyLogo_00.LGL"},
      {"My Logo!", 65535, "ZL_MyLogo_00.LGL"},
      {"My Logo!", 0, "ZL_MyLogo_00.LGL"},
      {"My Logo!", 99, "ZL_MyLogo_99.LGL"},
      {"a_b-c.d/e\\f", 7, "ZL_abcdef_07.LGL"},
      {"\xC9t\xE9 2024", 12, "ZL_t2024_12.LGL"},  // accented letters are not ASCII
      {"../../x", 1, "ZL_x_01.LGL"},
      {"", 5, "ZL__05.LGL"},
  };
  for (const auto &r : rows) {
    g_messages.clear();
    // Records are looked for in the folder that holds the library copy.
    const fs::path record = lib.folder() / r.file;
    writeFile(record, std::string("record"));
    EXPECT_EQ(lib.deleteRecord(r.name, r.number), 1) << r.file;
    EXPECT_FALSE(fs::exists(record)) << r.file;
    // The second delete finds nothing and returns 0. Its message has no Src/Dest suffix.
    EXPECT_EQ(lib.deleteRecord(r.name, r.number), 0) << r.file;
    EXPECT_EQ(g_messages,
              (std::vector<Message>{{"Error !", "Graphics file missing (no graphic in the printer!)"}}))
        << r.file;
  }
  // A null name behaves like an empty one.
  writeFile(lib.folder() / "ZL__03.LGL", std::string("record"));
  EXPECT_EQ(lib.deleteRecord(nullptr, 3), 1);
}

TEST_F(GraphicsExports, RecordsAreLookedForOnlyBesideTheLibrary) {
  // A record in the working folder, one with another spelling of the number
  // and a folder of the record's name beside the library all stay.
  const fs::path previous = fs::current_path();
  // Moving into work shows that the current directory is not searched.
  fs::current_path(work.path());
  writeFile(work / "ZL_MyLogo_03.LGL", std::string("record"));
  // The record number 3 written without padding; only the two-digit spelling 03 matches.
  writeFile(lib.folder() / "ZL_MyLogo_3.LGL", std::string("record"));
  fs::create_directory(lib.folder() / "ZL_Box_04.LGL");
  // A FIFO, a directory and a link to a regular file are all refused even though their names
  // match.
  ASSERT_EQ(::mkfifo((lib.folder() / "ZL_Pipe_05.LGL").c_str(), 0666), 0);
  fs::create_symlink(work / "ZL_MyLogo_03.LGL", lib.folder() / "ZL_Link_06.LGL");
  EXPECT_EQ(lib.deleteRecord("My Logo!", 3), 0);
  EXPECT_EQ(lib.deleteRecord("Box", 4), 0);
  EXPECT_EQ(lib.deleteRecord("Pipe", 5), 0);
  EXPECT_EQ(lib.deleteRecord("Link", 6), 0);
  // The old directory comes back before the checks, so later tests do not run inside this test's
  // work folder.
  fs::current_path(previous);
  EXPECT_TRUE(fs::exists(work / "ZL_MyLogo_03.LGL"));
  EXPECT_TRUE(fs::exists(lib.folder() / "ZL_MyLogo_3.LGL"));
  EXPECT_TRUE(fs::is_directory(lib.folder() / "ZL_Box_04.LGL"));
  EXPECT_TRUE(fs::is_fifo(lib.folder() / "ZL_Pipe_05.LGL"));
  EXPECT_TRUE(fs::is_symlink(lib.folder() / "ZL_Link_06.LGL"));
  // Each of the four deletes failed with exactly one message.
  EXPECT_EQ(g_messages.size(), 4u);
}

}  // namespace
