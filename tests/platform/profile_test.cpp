/*
 * Checks the profile layer: lookups through GetPrivateProfileStringA and readProfileString under
 * Windows rules, ProfileSnapshot, listings of keys and sections, edits through writeProfileString
 * and WritePrivateProfileStringA, the user profile path, and files that cannot be profiles. Tests
 * use test.ini in the temporary folder that ProfileTest sets up. Edits are compared with the whole
 * file byte for byte. The later tests rely on files.h for kNotRegularFile, the file size limit and
 * failNextReplaceWrite.
 */
#include "platform/profile.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"

#include <cerrno>
#include <chrono>

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set here because folder_ is constructed by then.
    dir_ = folder_.path();
    file_ = (dir_ / "test.ini").string();
  }

  // The temporary stream is flushed and closed at the end of the statement, before the code under
  // test reads the file.
  void write(const std::string &bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
  std::string read() {
    std::ifstream in(file_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testsupport::TempFolder folder_;
  fs::path dir_;
  std::string file_;
};

TEST_F(ProfileTest, ReadsWithWindowsSemantics) {
  // Mixes CRLF and LF line ends, two Name keys that differ only in case, and a second section that
  // repeats [Main] in other case.
  write(
      "; comment\r\n"
      "[Main]\r\n"
      "  Name  =  first value  \r\n"
      "name=second\r\n"
      "Quoted=\"  kept blanks \"\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "[main]\r\n"
      "Other=from second section\r\n"
      "[Lf]\n"
      "Key=unix line\n");
  struct Case {
    const char *section, *key, *expected;
  } cases[] = {
      {"Main", "Name", "first value"},       // trimmed, first key wins
      {"MAIN", "NAME", "first value"},       // case-insensitive
      {" Main ", " Name ", "first value"},   // blanks around the names
      {"Main", "Quoted", "  kept blanks "},  // matching quotes removed
      {"Main", "Single", "x"},
      {"Main", "Half", "\"open"},  // unmatched quote stays
      {"Main", "Other", "dflt"},   // only the first [main] counts
      {"Lf", "Key", "unix line"},
      {"Missing", "Key", "dflt"},
  };
  for (const auto &c : cases) {
    char buf[64];
    // The returned length leaves out the terminating NUL, as the strlen comparison shows.
    uint32_t n = platform::GetPrivateProfileStringA(c.section, c.key, "dflt", buf, sizeof buf, file_.c_str());
    EXPECT_STREQ(buf, c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(n, std::strlen(c.expected));
  }
}

TEST_F(ProfileTest, ValueIsCutToBufferSizeMinusOne) {
  write("[S]\r\nK=abcdefgh\r\n");
  // Filled with '#' so a missing terminator or a write past the end would show.
  char buf[5] = {'#', '#', '#', '#', '#'};
  // A buffer of 5 holds 4 characters and a NUL, so abcdefgh is cut to abcd and 4 is returned.
  EXPECT_EQ(platform::GetPrivateProfileStringA("S", "K", "", buf, 5, file_.c_str()), 4u);
  EXPECT_STREQ(buf, "abcd");
  // Here the limit counts characters, not buffer bytes: 3 gives abc.
  EXPECT_EQ(platform::readProfileString(file_, "S", "K", "", 3), "abc");
}

// A snapshot answers as the file did when it was taken, lookup by lookup as
// readProfileString does, in any section; a missing file gives defaults.
TEST_F(ProfileTest, SnapshotReadsAsEachLookupAlone) {
  write(
      "[AllSettings]\r\n"
      "Language=Language2\r\n"
      "[Language]\r\n"
      "language2 = 'Deutsch' \r\n"
      "[Files]\r\n"
      "Language2=De.ini\r\n"
      "Long=abcdefghij\r\n");
  struct Case {
    const char *section, *key;
  } cases[] = {{"AllSettings", "Language"}, {" language ", "LANGUAGE2"}, {"Files", "Language2"},
               {"Files", "Long"},           {"Files", "Missing"},        {"Missing", "Language"}};
  // The same lookups run on an existing file and on a missing one.
  for (const std::string &file : {file_, file_ + ".none"}) {
    // With max 4, Files/Long gives abcd from both, so the cutting must agree as well as the
    // lookup.
    const platform::ProfileSnapshot snapshot(file);
    for (const Case &c : cases)
      for (std::size_t max : {std::size_t{4}, std::size_t{1023}})
        EXPECT_EQ(snapshot.read(c.section, c.key, "dflt  ", max),
                  platform::readProfileString(file, c.section, c.key, "dflt  ", max))
            << file << " " << c.section << " " << c.key << " " << max;
  }
  const platform::ProfileSnapshot snapshot(file_);
  write("[Files]\r\nLanguage2=Fr.ini\r\n");
  // The snapshot was taken before the rewrite, so it still answers De.ini while a direct read sees
  // Fr.ini.
  EXPECT_EQ(snapshot.read("Files", "Language2"), "De.ini");
  EXPECT_EQ(platform::readProfileString(file_, "Files", "Language2"), "Fr.ini");
}

TEST_F(ProfileTest, MissingFileGivesDefault) {
  // A missing file is not an error; it yields the default.
  EXPECT_EQ(platform::readProfileString(file_ + ".none", "S", "K", "fallback"), "fallback");
}

TEST_F(ProfileTest, ListsKeysAndSections) {
  write("[A]\r\nk1=1\r\nk2=2\r\n[B]\r\n");
  char buf[32];
  // A null key lists the section's keys, each ending in NUL; the returned 6 counts k1\0k2\0 and
  // leaves out the final NUL.
  uint32_t n = platform::GetPrivateProfileStringA("A", nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(std::string(buf, n), std::string("k1\0k2\0", 6));
  // Section B is listed even though it has no keys.
  EXPECT_EQ(platform::profileSections(file_), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ProfileTest, WriteKeepsEveryOtherLineByteForByte) {
  const std::string before =
      "; header comment \r\n"
      "[One]\r\n"
      "  Alpha = 1 \r\n"
      "Beta=2\r\n"
      "\r\n"
      "[Two]\r\n"
      "Gamma=3\r\n";
  write(before);
  ASSERT_TRUE(platform::writeProfileString(file_, "one", "BETA", "22"));  // the line keeps its key
  // Every other line, with its blanks and line ends, comes back unchanged; only the value after
  // '=' differs.
  EXPECT_EQ(read(),
            "; header comment \r\n"
            "[One]\r\n"
            "  Alpha = 1 \r\n"
            "Beta=22\r\n"
            "\r\n"
            "[Two]\r\n"
            "Gamma=3\r\n");
  ASSERT_TRUE(platform::writeProfileString(file_, "One", "Delta", "4"));  // end of its section
  ASSERT_TRUE(platform::writeProfileString(file_, "Three", "Eps", "5"));  // new section at the end
  EXPECT_EQ(read(),
            "; header comment \r\n"
            "[One]\r\n"
            "  Alpha = 1 \r\n"
            "Beta=22\r\n"
            "Delta=4\r\n"
            "\r\n"
            "[Two]\r\n"
            "Gamma=3\r\n"
            "[Three]\r\n"
            "Eps=5\r\n");
}

TEST_F(ProfileTest, WriteCreatesFileAndDeletes) {
  ASSERT_TRUE(platform::writeProfileString(file_, "S", "K", "v"));
  EXPECT_EQ(read(), "[S]\r\nK=v\r\n");
  // A null value deletes the key but keeps the section header.
  ASSERT_TRUE(platform::WritePrivateProfileStringA("S", "K", nullptr, file_.c_str()));
  EXPECT_EQ(read(), "[S]\r\n");
  // A null key deletes the whole section, which here empties the file.
  ASSERT_TRUE(platform::WritePrivateProfileStringA("S", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(read(), "");
}

TEST_F(ProfileTest, UserProfileFollowsXdgConfigHome) {
  // Points XDG_CONFIG_HOME at the temporary folder, under which the user profile is expected.
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir_.string());
  fs::create_directories(dir_ / "Ziva_XDQ");
  EXPECT_EQ(platform::userProfilePath(), (dir_ / "Ziva_XDQ" / "win.ini").string());
  std::ofstream((dir_ / "Ziva_XDQ" / "win.ini").string(), std::ios::binary) << "[CS]\r\nPATH=/opt/cs\r\n";
  char buf[64];
  // The default differs from the stored /opt/cs, so the result proves the file was read.
  platform::GetProfileStringA("CS", "PATH", "PATH", buf, sizeof buf);
  EXPECT_STREQ(buf, "/opt/cs");
}

// A list cut to the buffer keeps both NULs inside it, and never writes past it.
TEST_F(ProfileTest, ListIsCutInsideTheBuffer) {
  // An empty [] section lies between A and BC, so the full list is A, an empty name, then BC.
  write("[A]\r\n[]\r\n[BC]\r\n");
  struct Case {
    uint32_t size;
    uint32_t result;
    std::string bytes;
  } cases[] = {
      {16, 6, std::string("A\0\0BC\0\0", 7)}, {7, 6, std::string("A\0\0BC\0\0", 7)},
      {6, 4, std::string("A\0\0B\0\0", 6)},   {5, 3, std::string("A\0\0\0\0", 5)},
      {4, 2, std::string("A\0\0\0", 4)},      {3, 1, std::string("A\0\0", 3)},
      {2, 0, std::string("\0\0", 2)},
  };
  for (const Case &c : cases) {
    // Eight extra '#' bytes past the given size catch any write beyond it.
    std::string buf(c.size + 8, '#');
    // At size 6 the full list A\0\0BC\0 plus its final NUL needs 7 bytes, so it is cut to
    // A\0\0B\0\0 and 4 is returned.
    EXPECT_EQ(platform::GetPrivateProfileStringA(nullptr, nullptr, "", buf.data(), c.size, file_.c_str()),
              c.result)
        << "size " << c.size;
    EXPECT_EQ(buf.substr(0, c.bytes.size()), c.bytes) << "size " << c.size;
    EXPECT_EQ(buf.substr(c.size), std::string(8, '#')) << "wrote past size " << c.size;
  }
}

}  // namespace

namespace {

// A file that is no profile reads as a missing one, promptly and without
// growing, and a write leaves it as it is.
TEST_F(ProfileTest, HostileFilesReadAsMissingAndAreNotWritten) {
  const std::string fifo = (dir_ / "fifo.ini").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);  // no writer: a blocking open would hang
  const std::string folder = (dir_ / "folder.ini").string();
  fs::create_directory(folder);
  const std::string zero = (dir_ / "zero.ini").string();
  fs::create_symlink("/dev/zero", zero);
  const std::string big = (dir_ / "big.ini").string();
  {
    std::ofstream out(big, std::ios::binary);
    // The padding is exactly kProfileFileLimit bytes after a 10-byte section, so the file is just
    // over the limit and gives EFBIG, although it starts with a valid K=v.
    out << "[S]\r\nK=v\r\n" << std::string(platform::kProfileFileLimit, ';');
  }
  struct Case {
    std::string file;
    int error;
  } cases[] = {{fifo, platform::kNotRegularFile},
               {folder, EISDIR},
               {zero, platform::kNotRegularFile},
               {big, EFBIG},
               {(dir_ / "missing.ini").string(), ENOENT}};
  for (const Case &c : cases) {
    EXPECT_EQ(platform::profileFileError(c.file), c.error) << c.file;
    // big.ini still gives the default, so a file over the limit is not read in part.
    EXPECT_EQ(platform::readProfileString(c.file, "S", "K", "dflt"), "dflt") << c.file;
    EXPECT_TRUE(platform::profileSections(c.file).empty()) << c.file;
    // A write to the missing file would create it, so only the other files are written.
    if (c.error == ENOENT) continue;
    // The entry's type before and after shows the write replaced nothing, not even a link.
    const auto before = fs::symlink_status(c.file).type();
    EXPECT_FALSE(platform::writeProfileString(c.file, "S", "K", "new")) << c.file;
    EXPECT_EQ(fs::symlink_status(c.file).type(), before) << c.file;
  }
  // The oversized file keeps its size.
  EXPECT_EQ(fs::file_size(big), 10 + platform::kProfileFileLimit);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(ProfileTest, WritingThroughALinkChangesItsTarget) {
  write("[S]\r\nK=old\r\nOther=kept\r\n");
  const std::string link = (dir_ / "link.ini").string();
  fs::create_symlink(file_, link);
  ASSERT_TRUE(platform::writeProfileString(link, "S", "K", "new"));
  // The link survives; only the file it points to changes.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read(), "[S]\r\nK=new\r\nOther=kept\r\n");
}

TEST_F(ProfileTest, AFailedWriteKeepsTheWholeFile) {
  // Comparing the whole file after the failure shows neither the key nor the long comment line was
  // lost.
  const std::string before = "[AllSettings]\r\nLanguage=Language2\r\n" + std::string(8000, ';') + "\r\n";
  write(before);
  platform::failNextReplaceWrite(ENOSPC, 4096);
  EXPECT_FALSE(platform::writeProfileString(file_, "AllSettings", "Language", "Language1"));
  EXPECT_EQ(read(), before);
  EXPECT_EQ(platform::readProfileString(file_, "AllSettings", "Language"), "Language2");
}

// Lookups parse a file once, yet every change to it is seen, however soon
// and however alike in size.
TEST_F(ProfileTest, AChangedFileIsReadAgain) {
  // An hour in the past, so every round can be given the same time.
  const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char *value : {"one", "two", "six"}) {
    write(std::string("[S]\r\nK=") + value + "\r\n");
    fs::last_write_time(file_, old);  // the same size and the same time each round
    EXPECT_EQ(platform::readProfileString(file_, "S", "K"), value);
    // The second read must give the same value, whether or not the first parse was kept.
    EXPECT_EQ(platform::readProfileString(file_, "S", "K"), value);
  }
  ASSERT_TRUE(platform::writeProfileString(file_, "S", "K", "ten"));
  EXPECT_EQ(platform::readProfileString(file_, "S", "K"), "ten");
  fs::remove(file_);
  // Once the file is removed, the default comes back rather than the last value read.
  EXPECT_EQ(platform::readProfileString(file_, "S", "K", "gone"), "gone");
}

}  // namespace
