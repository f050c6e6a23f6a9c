/*
 * Exercises FileStore, a block-based file store that works through BlockDevice read and write
 * callbacks, with volumes numbered in mount order. For each test, StoreTest formats and mounts a
 * writable in-memory root as volume 0 and a read-only image from makeImage as volume 1. The
 * failing calls return -1 and leave a code in error(), and many tests check it after each step.
 * The tests cover name rules and patterns, open-file limits, data across blocks and remounts,
 * running out of directory or space, append, block reuse order, free-space counts, rename and
 * find, mount and format failures and the built-in image. The last test covers StoreFiles
 * snapshots and version numbers.
 */
#include "preview/store/file_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "preview/interpreter/printer_files.h"
#include "preview/store/block_device.h"
#include "preview/store/builtin_image.h"

using namespace ziva::preview;

namespace {

constexpr uint64_t kRootSize = 640000;

// The image is formatted under the volume name "WONLYROOT", filled, and cut to the byte count
// trimToUsed returns; SetUp relies on that shorter copy still mounting.
std::vector<uint8_t> makeImage(const std::vector<std::pair<std::string, std::string>> &files, int type) {
  MemoryDevice memory(64 * 1024);
  FileStore store;
  EXPECT_EQ(store.format(memory.device(), 64 * 1024, "WONLYROOT"), 0);
  int v = store.mount(memory.device());
  EXPECT_GE(v, 0);
  for (const auto &[name, text] : files) {
    int h = store.open(name, OpenMode::kWrite, type, v);
    EXPECT_GE(h, 0);
    EXPECT_EQ(store.write(h, text.data(), static_cast<int64_t>(text.size())),
              static_cast<int64_t>(text.size()));
    EXPECT_EQ(store.close(h), 0);
  }
  int64_t used = store.trimToUsed(v);
  store.unmountAll();
  return {memory.bytes().begin(), memory.bytes().begin() + used};
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The image is built and mounted after the root, so the root is volume 0 and the image is
    // volume 1, as the asserts require.
    image_ = makeImage({{"FONT1", "outline bytes"}}, kFontFileType);
    ASSERT_EQ(store_.format(root_.device(), kRootSize, "ROOT"), 0);
    rootVolume_ = store_.mount(root_.device());
    ASSERT_EQ(rootVolume_, 0);
    imageVolume_ = store_.mount(imageDevice(image_));
    ASSERT_EQ(imageVolume_, 1);
  }

  // Returns -1 as soon as open fails, leaving store_.error() for the caller to check. Otherwise it
  // returns close's result, and the write's count is not checked.
  int create(const std::string &name, int type = kFormatFileType, const std::string &text = "") {
    int h = store_.open(name, OpenMode::kWrite, type);
    if (h < 0) return -1;
    if (!text.empty()) store_.write(h, text.data(), static_cast<int64_t>(text.size()));
    return store_.close(h);
  }

  // On an open failure it returns the error text in angle brackets, so a failed comparison shows
  // the cause. Reading stops once read returns 0 or less.
  std::string readAll(const std::string &name, int type, int64_t chunk = 1000) {
    int h = store_.open(name, OpenMode::kRead, type);
    if (h < 0) return "<" + std::string(storeErrorText(store_.error())) + ">";
    std::string out;
    std::vector<char> buf(static_cast<std::size_t>(chunk));
    for (int64_t n; (n = store_.read(h, buf.data(), chunk)) > 0;)
      out.append(buf.data(), static_cast<std::size_t>(n));
    store_.close(h);
    return out;
  }

  MemoryDevice root_{kRootSize};
  std::vector<uint8_t> image_;
  FileStore store_;
  int rootVolume_ = -1, imageVolume_ = -1;
};

}  // namespace

// The texts themselves are a table in the code; here only its ends and what lies outside it.
TEST(StoreErrorText, EndsOfTheTableAndOutside) {
  // Code 18 is the last entry with its own text; 19 and any negative or larger code give "unknown
  // error".
  const std::vector<std::pair<int, const char *>> table = {{0, "No error"},
                                                           {18, "Share fail"},
                                                           {19, "unknown error"},
                                                           {-1, "unknown error"},
                                                           {1000, "unknown error"}};
  for (const auto &[code, text] : table) EXPECT_STREQ(storeErrorText(code), text) << code;
}

TEST(StoreNames, Patterns) {
  struct Row {
    const char *pattern, *name;
    bool match;
  };
  // '*' matches any run of characters, including none, and '?' matches exactly one. Matching is
  // case-sensitive, and an empty pattern matches only an empty name.
  const Row rows[] = {{"*", "ANY", true},   {"*", "", true},          {"A*", "ABC", true},
                      {"A*", "BAC", false}, {"*C", "ABC", true},      {"A?C", "ABC", true},
                      {"A?C", "AC", false}, {"ABC", "ABC", true},     {"ABC", "abc", false},
                      {"*B*", "ABC", true}, {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbYd", false},
                      {"", "", true},       {"", "A", false}};
  for (const Row &r : rows)
    EXPECT_EQ(storeNameMatches(r.pattern, r.name), r.match) << r.pattern << " / " << r.name;

  struct NameRow {
    std::string name;
    int code;
  };
  // Names of up to 15 characters pass and 16 gives 4; an empty name or one starting with a blank
  // or hyphen gives 19, while a leading underscore is allowed.
  const NameRow names[] = {{"A", 0},
                           {"9", 0},
                           {"z_1", 0},
                           {std::string(15, 'N'), 0},
                           {std::string(16, 'N'), 4},
                           {"", 19},
                           {" NAME", 19},
                           {"_ZELBARL", 0},
                           {"-A", 19}};
  for (const NameRow &n : names) EXPECT_EQ(checkStoreName(n.name), n.code) << n.name;
}

// Each action must return -1 and set the row's code; only volumes 0 and 1 are mounted, so volume 3
// is rejected. No failed open may leave a handle behind, which the final count checks.
TEST_F(StoreTest, OpenLimitsAndErrors) {
  ASSERT_EQ(create("EXISTING"), 0);
  struct Row {
    const char *what;
    std::function<int()> action;
    int code;
  };
  const std::vector<Row> rows = {
      {"write on the read-only volume", [&] { return store_.open("NEW", OpenMode::kWrite, 4, imageVolume_); },
       kStoreReadOnly},
      {"existing name and type", [&] { return store_.open("EXISTING", OpenMode::kWrite, kFormatFileType); },
       kStoreFileExists},
      {"name starting with a blank", [&] { return store_.open(" X", OpenMode::kWrite, 4); }, kStoreBadName},
      {"name starting with a hyphen", [&] { return store_.open("-X", OpenMode::kRead, 4); }, kStoreBadName},
      {"name of 16 characters", [&] { return store_.open("ABCDEFGHIJKLMNOP", OpenMode::kWrite, 4); },
       kStoreInvalidArgument},
      {"missing file", [&] { return store_.open("MISSING", OpenMode::kRead, 4); }, kStoreNoSuchFile},
      {"existing name, other type",
       [&] { return store_.open("EXISTING", OpenMode::kRead, kGraphicFileType); }, kStoreNoSuchFile},
      {"delete on the read-only volume", [&] { return store_.remove("FONT1", kFontFileType); },
       kStoreReadOnly},
      {"rename on the read-only volume", [&] { return store_.rename("FONT1", "FONT2", kFontFileType); },
       kStoreReadOnly},
      {"delete a missing file", [&] { return store_.remove("MISSING", 4); }, kStoreNoSuchFile},
      {"bad handle read",
       [&] {
         char c;
         // No file is open in this test, so handle 5 does not refer to one.
         return static_cast<int>(store_.read(5, &c, 1));
       },
       kStoreBadHandle},
      {"bad handle close", [&] { return store_.close(-1); }, kStoreBadHandle},
      {"bad handle tell", [&] { return static_cast<int>(store_.tell(7)); }, kStoreBadHandle},
      {"unmounted volume", [&] { return store_.open("NEW", OpenMode::kWrite, 4, 3); }, kStoreInvalidArgument},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(r.action(), -1) << r.what;
    EXPECT_EQ(store_.error(), r.code) << r.what;
  }
  EXPECT_EQ(store_.openFileCount(), 0);
}

TEST_F(StoreTest, CreateDeleteCreateAgain) {
  ASSERT_EQ(create("F1", kFormatFileType, "first"), 0);
  EXPECT_EQ(create("F1", kFormatFileType), -1);
  EXPECT_EQ(store_.error(), kStoreFileExists);
  // A second file with the same name but another type is accepted, and each keeps its own bytes,
  // as the two reads at the end show.
  EXPECT_EQ(create("F1", kGraphicFileType, "graphic"), 0);  // name and type identify a file
  EXPECT_EQ(store_.remove("F1", kFormatFileType), 0);
  EXPECT_EQ(create("F1", kFormatFileType, "second"), 0);
  EXPECT_EQ(readAll("F1", kFormatFileType), "second");
  EXPECT_EQ(readAll("F1", kGraphicFileType), "graphic");
}

// One writer is allowed at a time, and a file being written can be neither read nor removed. The
// writer plus six readers reach the limit of seven open files, and closing one reader frees a
// place.
TEST_F(StoreTest, SevenOpenFilesAndOneWriter) {
  ASSERT_EQ(create("R"), 0);
  std::vector<int> handles;
  int writer = store_.open("W", OpenMode::kWrite, 4);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(store_.open("W2", OpenMode::kWrite, 4), -1);
  EXPECT_EQ(store_.error(), kStoreTooManyWriters);
  EXPECT_EQ(store_.open("W", OpenMode::kRead, 4), -1);  // being written
  EXPECT_EQ(store_.error(), kStoreAlreadyOpen);
  EXPECT_EQ(store_.remove("W", 4), -1);
  EXPECT_EQ(store_.error(), kStoreAlreadyOpen);
  for (int i = 0; i < 6; ++i) {
    int h = store_.open("R", OpenMode::kRead, 4);
    ASSERT_GE(h, 0) << i;
    handles.push_back(h);
  }
  EXPECT_EQ(store_.openFileCount(), 7);
  EXPECT_EQ(store_.open("R", OpenMode::kRead, 4), -1);
  EXPECT_EQ(store_.error(), kStoreTooManyOpen);
  EXPECT_EQ(store_.close(handles.back()), 0);
  EXPECT_GE(store_.open("R", OpenMode::kRead, 4), 0);
  EXPECT_EQ(store_.close(writer), 0);
  // A successful close leaves error() at kStoreOk, so the code does not carry over from earlier
  // failures.
  EXPECT_EQ(store_.error(), kStoreOk);
}

TEST_F(StoreTest, DataAcrossBlocksInAnyChunking) {
  // The fixed seed makes the 10000 random bytes, NULs included, the same on every run.
  std::mt19937 random(7);
  std::string data(10000, '\0');
  for (char &c : data) c = static_cast<char>(random() & 0xFF);
  int h = store_.open("BIG", OpenMode::kWrite, 9);
  ASSERT_GE(h, 0);
  // Piece sizes run 1, 4, 13, 40, 121, 364, 392, 476 and onward (piece*3 % 701 + 1), so writes end
  // at many different points within blocks. The last piece is cut to what remains.
  for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece * 3 % 701 + 1) {
    std::size_t n = std::min(piece, data.size() - at);
    ASSERT_EQ(store_.write(h, data.data() + at, static_cast<int64_t>(n)), static_cast<int64_t>(n));
  }
  EXPECT_EQ(store_.tell(h), 10000);
  ASSERT_EQ(store_.close(h), 0);
  // Reads are checked one byte at a time, in sizes just below, at and above 256, and in one chunk
  // bigger than the whole file.
  for (int64_t chunk : {1, 255, 256, 257, 4096, 20000}) EXPECT_EQ(readAll("BIG", 9, chunk), data) << chunk;

  h = store_.open("BIG", OpenMode::kRead, 9);
  EXPECT_EQ(store_.size(h), 10000);
  EXPECT_EQ(store_.seek(h, 9990), 0);
  EXPECT_EQ(store_.tell(h), 9990);
  char tail[32];
  // At 9990 only 10 bytes remain, so a 32-byte read returns 10. The next read returns 0 and sets
  // kStoreEndOfFile.
  EXPECT_EQ(store_.read(h, tail, 32), 10);
  EXPECT_EQ(std::memcmp(tail, data.data() + 9990, 10), 0);
  EXPECT_EQ(store_.read(h, tail, 32), 0);
  EXPECT_EQ(store_.error(), kStoreEndOfFile);
  EXPECT_EQ(store_.seek(h, 300), 0);  // backwards, within the chain
  EXPECT_EQ(store_.read(h, tail, 4), 4);
  EXPECT_EQ(std::memcmp(tail, data.data() + 300, 4), 0);
  // Seeking beyond the size of 10000 is refused.
  EXPECT_EQ(store_.seek(h, 10001), -1);
  EXPECT_EQ(store_.error(), kStoreInvalidArgument);
  EXPECT_EQ(store_.write(h, tail, 1), -1);  // opened for reading
  EXPECT_EQ(store_.error(), kStoreBadHandle);
  store_.close(h);

  // Everything lives on the blocks: a fresh mount of the same memory sees it.
  store_.unmountAll();
  FileStore again;
  ASSERT_EQ(again.mount(root_.device()), 0);
  h = again.open("BIG", OpenMode::kRead, 9);
  std::string back(10000, '\0');
  EXPECT_EQ(again.read(h, back.data(), 10000), 10000);
  EXPECT_EQ(back, data);
}

// Empty files are created up to the directoryCapacity that volumeInfo reports, and one more must
// fail with kStoreDirectoryFull. They are then removed before the space test.
TEST_F(StoreTest, DirectoryFullAndStoreFull) {
  auto info = store_.volumeInfo(rootVolume_);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "ROOT");
  int capacity = info->directoryCapacity;
  for (int i = 0; i < capacity; ++i) ASSERT_EQ(create("D" + std::to_string(i)), 0) << i;
  EXPECT_EQ(create("ONEMORE"), -1);
  EXPECT_EQ(store_.error(), kStoreDirectoryFull);
  for (int i = 0; i < capacity; ++i) ASSERT_EQ(store_.remove("D" + std::to_string(i), 4), 0);

  // Fill the data blocks with one file, then nothing more fits.
  info = store_.volumeInfo(rootVolume_);
  int h = store_.open("HUGE", OpenMode::kWrite, 4);
  std::vector<char> block(kStoreBlockSize, 'x');
  int64_t written = 0;
  while (store_.write(h, block.data(), kStoreBlockSize) == kStoreBlockSize) written += kStoreBlockSize;
  EXPECT_EQ(store_.error(), kStoreFull);
  EXPECT_EQ(static_cast<uint64_t>(written), info->freeBytes);
  store_.close(h);
  // With no free block left, even creating an empty file fails with kStoreFull.
  EXPECT_EQ(create("NOROOM"), -1);
  EXPECT_EQ(store_.error(), kStoreFull);
  EXPECT_EQ(store_.remove("HUGE", 4), 0);
  // Removing the one big file must give back exactly the free space the empty volume had.
  EXPECT_EQ(store_.volumeInfo(rootVolume_)->freeBytes, info->freeBytes);
  EXPECT_EQ(create("NOWROOM"), 0);
}

// Append writes on at the end, across block ends, and only on a file
// that exists and that nobody else has open.
TEST_F(StoreTest, AppendWritesOnAtTheEnd) {
  EXPECT_EQ(store_.open("NONE", OpenMode::kAppend, 4), -1);
  EXPECT_EQ(store_.error(), kStoreNoSuchFile);
  int h = store_.open("LIST", OpenMode::kWrite, 4);
  // The first write stops 3 bytes short of a block end, so the first append crosses into a new
  // block after 3 bytes.
  const std::string first(kStoreBlockSize - 3, 'a');
  ASSERT_EQ(store_.write(h, first.data(), static_cast<int64_t>(first.size())),
            static_cast<int64_t>(first.size()));
  ASSERT_EQ(store_.close(h), 0);
  int reader = store_.open("LIST", OpenMode::kRead, 4);
  // Append is refused while a reader has the file open, in the same way as write.
  EXPECT_EQ(store_.open("LIST", OpenMode::kAppend, 4), -1);
  EXPECT_EQ(store_.error(), kStoreAlreadyOpen);
  store_.close(reader);
  std::string expected = first;
  for (int i = 0; i < 3; ++i) {
    const std::string more(kStoreBlockSize / 2 + i, static_cast<char>('b' + i));
    h = store_.open("LIST", OpenMode::kAppend, 4);
    ASSERT_GE(h, 0);
    // An open append handle counts as the one writer, and it also blocks readers of the same file.
    EXPECT_EQ(store_.open("OTHER", OpenMode::kWrite, 4), -1);
    EXPECT_EQ(store_.error(), kStoreTooManyWriters);
    EXPECT_EQ(store_.open("LIST", OpenMode::kRead, 4), -1);
    ASSERT_EQ(store_.write(h, more.data(), static_cast<int64_t>(more.size())),
              static_cast<int64_t>(more.size()));
    ASSERT_EQ(store_.close(h), 0);
    expected += more;
  }
  h = store_.open("LIST", OpenMode::kRead, 4);
  // The buffer is 10 bytes larger than the expected text, and it is cut to the count read returns,
  // so extra bytes past the end would show.
  std::string back(expected.size() + 10, '\0');
  back.resize(static_cast<std::size_t>(store_.read(h, back.data(), static_cast<int64_t>(back.size()))));
  store_.close(h);
  EXPECT_EQ(back, expected);
  // The image volume is read-only, so appending there fails.
  EXPECT_EQ(store_.open("NEW", OpenMode::kAppend, 4, imageVolume_), -1);
}

// Blocks are taken lowest first, freed ones included, so a store fills from
// its start as it always did.
TEST_F(StoreTest, FreedBlocksAreTakenFirst) {
  // A and B take three blocks each; removing A frees the lowest blocks, and C must take them
  // again. The trimmed end must therefore equal that of a fresh volume where A, B and D were
  // written in order.
  const std::string three(3 * kStoreBlockSize, 'a');
  ASSERT_EQ(create("A", 4, three), 0);
  ASSERT_EQ(create("B", 4, three), 0);
  ASSERT_EQ(store_.remove("A", 4), 0);
  ASSERT_EQ(create("C", 4, three), 0);
  ASSERT_EQ(create("D", 4, "d"), 0);
  const int64_t end = store_.trimToUsed(rootVolume_);

  MemoryDevice memory(kRootSize);
  FileStore fresh;
  ASSERT_EQ(fresh.format(memory.device(), kRootSize, "ROOT"), 0);
  const int v = fresh.mount(memory.device());
  for (const auto &[name, text] :
       {std::pair{"A", three}, std::pair{"B", three}, std::pair{"D", std::string("d")}}) {
    const int h = fresh.open(name, OpenMode::kWrite, 4, v);
    ASSERT_GE(h, 0);
    fresh.write(h, text.data(), static_cast<int64_t>(text.size()));
    fresh.close(h);
  }
  EXPECT_EQ(end, fresh.trimToUsed(v));
  // C's bytes must be intact in the blocks A gave up.
  EXPECT_EQ(readAll("C", 4), three);
}

// The free space a volume reports after files come, grow and go is what a
// fresh mount of its device counts block by block, also once trimmed.
TEST_F(StoreTest, FreeSpaceFollowsEveryChange) {
  // Runs 200 seeded changes over eight names. Each one is a remove, or a remove followed by a
  // create of 0 up to 5 blocks less one byte. After each change, the free space the live volume
  // reports must match a fresh mount's count.
  std::mt19937 random(2027);
  auto counted = [&] {
    FileStore other;
    const int v = other.mount(root_.device());
    EXPECT_GE(v, 0);
    return other.volumeInfo(v)->freeBytes;
  };
  for (int change = 0; change < 200; ++change) {
    const std::string name = "F" + std::to_string(random() % 8);
    if (random() % 3 == 0) {
      store_.remove(name, kFormatFileType);
    } else {
      // Removing first keeps the create from failing with kStoreFileExists; a remove of a missing
      // file fails and changes nothing.
      store_.remove(name, kFormatFileType);
      create(name, kFormatFileType, std::string(random() % (5 * kStoreBlockSize), 'x'));
    }
    ASSERT_EQ(store_.volumeInfo(rootVolume_)->freeBytes, counted()) << change;
  }
  const uint64_t before = store_.volumeInfo(rootVolume_)->freeBytes;
  const uint64_t total = store_.volumeInfo(rootVolume_)->totalBytes;
  const int64_t size = store_.trimToUsed(rootVolume_);
  ASSERT_GT(size, 0);
  const auto trimmed = store_.volumeInfo(rootVolume_);
  EXPECT_EQ(trimmed->freeBytes, counted());
  // Trimming must take off only free space: total minus free stays the same, even as totalBytes
  // shrinks.
  EXPECT_EQ(total - before, trimmed->totalBytes - trimmed->freeBytes);
}

TEST_F(StoreTest, RenameAndFind) {
  ASSERT_EQ(create("ALPHA", 4, "a"), 0);
  ASSERT_EQ(create("BETA", 4, "bb"), 0);
  ASSERT_EQ(create("GAMMA", 6, "ccc"), 0);
  // Renaming onto a name that already exists with the same type fails with kStoreFileExists.
  EXPECT_EQ(store_.rename("ALPHA", "BETA", 4), -1);
  EXPECT_EQ(store_.error(), kStoreFileExists);
  EXPECT_EQ(store_.rename("ALPHA", "DELTA", 4), 0);
  EXPECT_FALSE(store_.exists("ALPHA", 4));
  EXPECT_EQ(readAll("DELTA", 4), "a");

  auto list = [&](const char *pattern, int type) {
    std::string out;
    StoreFileInfo f;
    // findFirst and then findNext return 0 for each match, filling f.
    for (int r = store_.findFirst(pattern, type, f); r == 0; r = store_.findNext(f))
      out += f.name + ":" + std::to_string(f.size) + " ";
    return out;
  };
  // Files are listed in directory order, with the root volume first and then the image volume, not
  // in order of name.
  EXPECT_EQ(list("*", 4), "DELTA:1 BETA:2 ");  // directory order
  EXPECT_EQ(list("*", 6), "GAMMA:3 ");
  EXPECT_EQ(list("*", kFontFileType), "FONT1:13 ");  // from the read-only volume
  EXPECT_EQ(list("D*", 4), "DELTA:1 ");
  // When no file matches, nothing is listed and kStoreNoSuchFile is set.
  EXPECT_EQ(list("*", 5), "");
  EXPECT_EQ(store_.error(), kStoreNoSuchFile);
  EXPECT_EQ(list("*", kAnyFileType), "DELTA:1 BETA:2 GAMMA:3 FONT1:13 ");
}

TEST_F(StoreTest, ReadOnlyVolumeReads) {
  EXPECT_EQ(readAll("FONT1", kFontFileType), "outline bytes");
  auto info = store_.volumeInfo(imageVolume_);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name, "WONLYROOT");
  EXPECT_TRUE(info->readOnly);
  // The image begins with the volume name's bytes.
  EXPECT_EQ(std::memcmp(image_.data(), "WONLYROOT", 9), 0);
  // A block read past the end of the image fails.
  BlockDevice d = imageDevice(image_);
  uint8_t block[kStoreBlockSize];
  // A read with a null buffer returns the block size instead of reading; the mount failures below
  // use the same call.
  EXPECT_EQ(d.read(nullptr, 0), kStoreBlockSize);
  // The last whole block of the image can be read, and a read starting at its end fails.
  EXPECT_EQ(d.read(block, image_.size() - kStoreBlockSize), kStoreBlockSize);
  EXPECT_LT(d.read(block, image_.size()), 0);
  EXPECT_FALSE(d.write);
}

// Each broken device must fail to mount with its own code. The short copy keeps only the first
// half of a good volume, and the corrupt copy changes one byte of a good one.
TEST(StoreMount, Failures) {
  MemoryDevice blank(64 * 1024);
  MemoryDevice good(64 * 1024);
  FileStore formatter;
  ASSERT_EQ(formatter.format(good.device(), 64 * 1024, "ROOT"), 0);
  MemoryDevice shortDevice(32 * 1024);  // a copy of the volume without its second half
  std::memcpy(shortDevice.bytes().data(), good.bytes().data(), 32 * 1024);
  MemoryDevice corrupt(64 * 1024);
  std::memcpy(corrupt.bytes().data(), good.bytes().data(), 64 * 1024);
  corrupt.bytes()[32] = 0x7F;  // first data block beyond the volume

  BlockDevice failing;
  // This device reports the right block size for a null buffer, but every real read fails.
  failing.read = [](uint8_t *b, uint64_t) { return b ? -1 : kStoreBlockSize; };
  BlockDevice oddBlocks;
  // This device reports 512 for every call, including the block-size query, and the test expects
  // that size to be refused.
  oddBlocks.read = [](uint8_t *, uint64_t) { return 512; };

  struct Row {
    const char *what;
    BlockDevice device;
    int code;
  };
  const std::vector<Row> rows = {{"unformatted", blank.device(), kStoreBadDirectory},
                                 {"damaged geometry", corrupt.device(), kStoreBadDirectory},
                                 {"shorter than it claims", shortDevice.device(), kStoreNoMoreSectors},
                                 {"reads fail", failing, kStoreAccessFail},
                                 {"other block size", oddBlocks, kStoreAccessFail},
                                 {"no callbacks", BlockDevice{}, kStoreAccessFail}};
  for (const Row &r : rows) {
    FileStore store;
    EXPECT_EQ(store.mount(r.device), -1) << r.what;
    EXPECT_EQ(store.error(), r.code) << r.what;
  }

  FileStore store;
  // The same good device can be mounted kMaxVolumes times, numbered from 0. After volume 2 is
  // unmounted, the next mount takes slot 2 again.
  for (int i = 0; i < FileStore::kMaxVolumes; ++i) ASSERT_EQ(store.mount(good.device()), i);
  EXPECT_EQ(store.mount(good.device()), -1);
  EXPECT_EQ(store.error(), kStoreMountsUsed);
  EXPECT_EQ(store.unmount(2), 0);
  EXPECT_EQ(store.mount(good.device()), 2);
}

TEST(StoreFormat, Arguments) {
  MemoryDevice memory(8 * 1024);
  std::vector<uint8_t> image(8 * 1024);
  struct Row {
    const char *what;
    BlockDevice device;
    uint64_t size;
    std::string name;
    int code;
  };
  const std::vector<Row> rows = {
      {"fits", memory.device(), 8 * 1024, "ROOT", 0},
      {"empty name", memory.device(), 8 * 1024, "", kStoreInvalidArgument},
      {"long name", memory.device(), 8 * 1024, std::string(16, 'V'), kStoreInvalidArgument},
      {"too small for its directory", memory.device(), 2 * 1024, "ROOT", kStoreInvalidArgument},
      {"larger than the device", memory.device(), 16 * 1024, "ROOT", kStoreNoMoreSectors},
      {"read-only device", imageDevice(image), 8 * 1024, "ROOT", kStoreReadOnly}};
  for (const Row &r : rows) {
    FileStore store;
    // format returns 0 or -1, and error() holds the row's code in either case, 0 included.
    EXPECT_EQ(store.format(r.device, r.size, r.name), r.code == 0 ? 0 : -1) << r.what;
    EXPECT_EQ(store.error(), r.code) << r.what;
  }
}

TEST(StoreBuiltinImage, MountsReadOnlyWithItsFiles) {
  auto image = builtinStoreImage();
  ASSERT_GE(image.size(), static_cast<std::size_t>(kStoreBlockSize));
  EXPECT_EQ(std::memcmp(image.data(), kBuiltinVolumeName, std::strlen(kBuiltinVolumeName)), 0);
  FileStore store;
  int v = store.mount(imageDevice(image));
  ASSERT_GE(v, 0) << storeErrorText(store.error());
  EXPECT_EQ(store.volumeInfo(v)->name, kBuiltinVolumeName);
  EXPECT_EQ(store.open("ANYTHING", OpenMode::kWrite, 4), -1);
  EXPECT_EQ(store.error(), kStoreReadOnly);
  StoreFileInfo f;
  // findFirst with "*" and kAnyFileType returns 0, so the built-in volume holds at least one file.
  EXPECT_EQ(store.findFirst("*", kAnyFileType, f), 0);
  int h = store.open("IMAGETEST", OpenMode::kRead, 7);
  ASSERT_GE(h, 0);
  char text[64] = {};
  EXPECT_GT(store.read(h, text, sizeof text - 1), 0);
  EXPECT_STREQ(text, "Read-only volume test file.\r\nSecond line.\r\n");
  EXPECT_EQ(store.close(h), 0);

  // The files the emulated printer reads from the built-in volume, and the
  // shape of each: the plain burn tables are a comment line, then sections
  // "$cont1" .. "$cont5" of "speed,value" lines in rising speed.
  enum class Shape { Font, BurnTable, Scrambled, Parameters };
  struct Row {
    const char *name;
    Shape shape;
  };
  const Row rows[] = {{"_ZELBARL", Shape::Font},        {"p0_burnint", Shape::BurnTable},
                      {"p_burncnt", Shape::BurnTable},  {"p_burneco", Shape::BurnTable},
                      {"p_bcong", Shape::Scrambled},    {"_INT_218", Shape::Parameters},
                      {"P_INT_FAST", Shape::Parameters}};
  for (const Row &r : rows) {
    StoreFileInfo info;
    ASSERT_EQ(store.findFirst(r.name, kAnyFileType, info), 0) << r.name;
    EXPECT_EQ(info.volume, v) << r.name;
    int file = store.open(r.name, OpenMode::kRead, info.type);
    ASSERT_GE(file, 0) << r.name;
    std::string bytes(static_cast<std::size_t>(info.size), '\0');
    EXPECT_EQ(store.read(file, bytes.data(), static_cast<int64_t>(bytes.size())),
              static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(store.close(file), 0);
    std::vector<std::string> lines;
    // Splits on LF, drops a CR before it, and skips empty lines, so CR LF and LF files give the
    // same lines.
    for (std::size_t at = 0; at < bytes.size();) {
      std::size_t end = bytes.find('\n', at);
      std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      at = end == std::string::npos ? bytes.size() : end + 1;
    }
    switch (r.shape) {
      case Shape::Font:
        EXPECT_EQ(info.type, kFontFileType);
        EXPECT_GT(info.size, 1000u);
        break;
      case Shape::BurnTable: {
        ASSERT_FALSE(lines.empty()) << r.name;
        EXPECT_EQ(lines[0], "#These are % of the CONT1 burn") << r.name;
        std::vector<std::string> sections;
        long previousSpeed = -1;
        for (std::size_t i = 1; i < lines.size(); ++i) {
          // A '$' line opens a section and resets the speed, so the speeds must rise again within
          // each section.
          if (lines[i][0] == '$') {
            sections.push_back(lines[i]);
            previousSpeed = -1;
            continue;
          }
          long speed = -1, value = -1;
          char tail = 0;
          // The %c after the value must find nothing, so a result of exactly 2 means the line ends
          // after the value.
          EXPECT_EQ(std::sscanf(lines[i].c_str(), "%ld,%ld%c", &speed, &value, &tail), 2)
              << r.name << ": " << lines[i];
          EXPECT_GT(speed, previousSpeed) << r.name << ": " << lines[i];
          // A speed line that comes before any '$' section line fails the test.
          EXPECT_FALSE(sections.empty()) << r.name << ": " << lines[i];
          previousSpeed = speed;
        }
        EXPECT_EQ(sections, (std::vector<std::string>{"$cont1", "$cont2", "$cont3", "$cont4", "$cont5"}))
            << r.name;
        break;
      }
      case Shape::Scrambled:
        ASSERT_GE(lines.size(), 3u) << r.name;
        EXPECT_EQ(lines[0], "ENCODED");
        EXPECT_EQ(lines[1], "#VERSION 1, ALL PRINTERS");
        break;
      case Shape::Parameters: EXPECT_FALSE(lines.empty()) << r.name; break;
    }
  }
  // A read beyond the image's end fails.
  auto device = imageDevice(image);
  std::vector<uint8_t> block(kStoreBlockSize);
  EXPECT_LT(device.read(block.data(), image.size()), 0);
}

// A snapshot put back shows the files, bytes, free space and versions of
// its moment, whatever happened since; versions given out after it never
// repeat one given out before, or a reader would keep stale bytes.
TEST(StoreSnapshot, PutsBackFilesBytesAndVersions) {
  // StoreFiles is used through create, write and close on format-type files, and version returns a
  // nonzero number for a file that exists.
  StoreFiles files;
  auto store = [&](const std::string &name, const std::string &bytes) {
    const int h = files.create(name, kFileFormat);
    ASSERT_GE(h, 0) << name;
    ASSERT_TRUE(files.write(h, bytes)) << name;
    ASSERT_TRUE(files.close(h)) << name;
  };
  const std::string alpha(700, 'a');
  store("ALPHA", alpha);
  const uint64_t alphaVersion = files.version("ALPHA", kFileFormat);
  EXPECT_NE(alphaVersion, 0u);
  // An open file has no snapshot.
  const int open = files.create("OPEN", kFileFormat);
  // A snapshot is refused while any file is open; the file is then closed and removed before the
  // real snapshot.
  EXPECT_FALSE(files.snapshot());
  files.close(open);
  files.remove("OPEN", kFileFormat);
  const auto snapshot = files.snapshot();
  ASSERT_TRUE(snapshot);
  const long freeThen = files.bytesFree();

  // given gathers every version handed out, before and after the snapshot, so later versions can
  // be checked against all of them.
  std::vector<uint64_t> given{alphaVersion};
  store("BETA", std::string(3000, 'b'));
  given.push_back(files.version("BETA", kFileFormat));
  files.remove("ALPHA", kFileFormat);
  store("ALPHA", "other bytes");
  given.push_back(files.version("ALPHA", kFileFormat));
  // A file still open is closed into the volume before the copy goes back.
  const int left = files.create("LEFTOPEN", kFileFormat);
  ASSERT_GE(left, 0);
  files.write(left, "unfinished");

  files.restore(*snapshot);
  EXPECT_EQ(files.list(kFileFormat), (std::vector<std::pair<std::string, long>>{{"ALPHA", 700}}));
  EXPECT_EQ(files.read("ALPHA", kFileFormat), alpha);
  EXPECT_EQ(files.version("ALPHA", kFileFormat), alphaVersion);
  // BETA was made after the snapshot, so after restore it no longer exists and its version reads
  // as 0.
  EXPECT_EQ(files.version("BETA", kFileFormat), 0u);
  EXPECT_EQ(files.bytesFree(), freeThen);

  store("GAMMA", "g");
  const int h = files.create("ALPHA2", kFileFormat);
  ASSERT_GE(h, 0);
  files.close(h);
  files.rename("ALPHA", "ALPHA3", kFileFormat);
  // GAMMA, ALPHA2 and the renamed ALPHA3 each get a version. None may repeat one in given,
  // including those issued after the snapshot and undone by restore.
  for (const char *name : {"GAMMA", "ALPHA2", "ALPHA3"}) {
    const uint64_t v = files.version(name, kFileFormat);
    EXPECT_EQ(std::count(given.begin(), given.end(), v), 0) << name;
    given.push_back(v);
  }
  EXPECT_EQ(files.read("ALPHA3", kFileFormat), alpha);
  EXPECT_EQ(files.read("GAMMA", kFileFormat), "g");
}
