/*
 * Checks readRegularFile, replaceFile, removeRegularFile and fileErrorText against what can stand
 * at a path: regular files, links, dangling links, folders, fifos, devices, a file with no name, a
 * full tmpfs and a folder that takes no new entries. Tests build their cases in the temporary
 * folder held by FilesTest, which also detaches a tmpfs a test mounted there. Replacement tests
 * check more than the returned errno or kNotRegularFile. They also check that failures leave the
 * old contents, inode, mode and folder listing as they were. failNextReplaceWrite makes a chosen
 * replacement fail on purpose.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // MNT_DETACH detaches the mount even if it is still busy; TearDown runs before folder_ is
    // destroyed, so the mount is gone first.
    if (mounted_) ::umount2(mounted_->c_str(), MNT_DETACH);
  }

  // Every path a test builds lies inside the fixture's temporary folder.
  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  static void put(const std::string &file, const std::string &bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so the bytes are on
    // disk before the next line runs.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string get(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration; a file that cannot
    // be opened gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Names in the folder, so that a test sees no copy left aside.
  std::vector<std::string> names(const fs::path &folder) const {
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // Sorted so that comparing with an expected list does not depend on directory order.
    std::sort(out.begin(), out.end());
    return out;
  }

  testsupport::TempFolder folder_;
  // Members initialize in declaration order, so this must stay below folder_ or it would read an
  // unconstructed folder.
  fs::path dir_ = folder_.path();
  // Set only after a mount succeeded, so TearDown detaches only what a test mounted.
  std::optional<std::string> mounted_;
};

// What stands at a path before a read or a replacement.
struct Target {
  const char *name;
  // Builds the entry at the given path and hands the path back for the checks.
  std::function<std::string(FilesTest &, const std::string &)> make;  // returns the path
};

std::string makeFifo(const std::string &p) {
  // EXPECT, not ASSERT, because gtest's fatal assertions compile only in functions returning void.
  EXPECT_EQ(::mkfifo(p.c_str(), 0666), 0);
  return p;
}

// A character device of our own when the system lets us make one, else a
// link to /dev/null: either way nothing may be written into it.
std::string makeDevice(const std::string &p) {
  // Making a device node needs privilege; when mknod fails, a symbolic link is made instead.
  if (::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return p;
  fs::create_symlink("/dev/null", p);
  return p;
}

TEST_F(FilesTest, ReadsOnlyRegularFilesWithinTheBound) {
  put(path("small"), "abc");
  // 64 and 65 bytes sit on either side of the bound of 64 passed below, so EFBIG begins one byte
  // past it.
  put(path("limit"), std::string(64, 'x'));
  put(path("over"), std::string(65, 'x'));
  makeFifo(path("fifo"));  // no writer: opening it for reading would hang
  fs::create_directory(path("folder"));
  // A link to a device must be refused after it is followed, not only a device named directly.
  fs::create_symlink("/dev/zero", path("zero"));
  fs::create_symlink(path("small"), path("link"));
  struct Case {
    std::string file;
    int error;
    std::string bytes;
  } cases[] = {
      {path("small"), 0, "abc"},
      {path("link"), 0, "abc"},
      {path("limit"), 0, std::string(64, 'x')},
      {path("over"), EFBIG, ""},
      {path("missing"), ENOENT, ""},
      {path("folder"), EISDIR, ""},
      {path("fifo"), kNotRegularFile, ""},
      {"/dev/zero", kNotRegularFile, ""},
      {path("zero"), kNotRegularFile, ""},
  };
  for (const Case &c : cases) {
    // Seeded with "stale" so the expected empty strings prove a failed read clears the output.
    std::string bytes = "stale";
    EXPECT_EQ(readRegularFile(c.file, 64, bytes), c.error) << c.file;
    EXPECT_EQ(bytes, c.bytes) << c.file;
  }
  // Only kNotRegularFile has its own text; errno values read as strerror gives them.
  EXPECT_EQ(fileErrorText(kNotRegularFile), "not a regular file");
  EXPECT_EQ(fileErrorText(EISDIR), std::strerror(EISDIR));
}

TEST_F(FilesTest, ReplacesOnlyARegularFile) {
  const Target targets[] = {
      {"folder",
       [](FilesTest &, const std::string &p) {
         fs::create_directory(p);
         put(p + "/inside", "x");
         return p;
       }},
      {"fifo", [](FilesTest &, const std::string &p) { return makeFifo(p); }},
      {"device", [](FilesTest &, const std::string &p) { return makeDevice(p); }},
      {"link to a device",
       [](FilesTest &, const std::string &p) {
         fs::create_symlink("/dev/null", p);
         return p;
       }},
  };
  for (const Target &target : targets) {
    // Each kind of entry is made twice, once per link policy, under a name ending in F or R,
    // giving the eight entries counted at the end.
    for (Links links : {Links::Follow, Links::Refuse}) {
      const std::string p =
          target.make(*this, path(std::string(target.name) + (links == Links::Follow ? "F" : "R")));
      struct stat before {};
      // lstat describes the entry itself, so a link or folder swapped for a new file would show a
      // different inode or mode afterwards.
      ASSERT_EQ(::lstat(p.c_str(), &before), 0);
      const int error = replaceFile(p, "new contents", links);
      // A folder may be refused as EISDIR rather than kNotRegularFile.
      EXPECT_TRUE(error == kNotRegularFile || error == EISDIR) << target.name << " " << error;
      struct stat after {};
      ASSERT_EQ(::lstat(p.c_str(), &after), 0) << target.name;
      EXPECT_EQ(after.st_ino, before.st_ino) << target.name;
      EXPECT_EQ(after.st_mode, before.st_mode) << target.name;
      // removeRegularFile must refuse the same entries, with EISDIR exactly where replaceFile gave
      // it.
      EXPECT_EQ(removeRegularFile(p), error == EISDIR ? EISDIR : kNotRegularFile) << target.name;
      // symlink_status checks the entry itself, so a link left in place counts as still there.
      EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << target.name;
    }
  }
  // The file inside the Follow folder keeps its contents.
  EXPECT_EQ(get(path("folderF") + "/inside"), "x");
  // Nothing was left beside them.
  EXPECT_EQ(names(dir_).size(), 8u);
}

TEST_F(FilesTest, ReplacesARegularFileWholeKeepingItsMode) {
  put(path("old"), "old contents that are longer");
  // 0640 is not a default mode, so the check below shows the replacement kept it: owner read and
  // write, group read.
  ASSERT_EQ(::chmod(path("old").c_str(), 0640), 0);
  // "new" is shorter than the old contents, so reading exactly "new" shows no old tail survived.
  EXPECT_EQ(replaceFile(path("old"), "new"), 0);
  EXPECT_EQ(get(path("old")), "new");
  EXPECT_EQ(fs::status(path("old")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A path with no file yet is created.
  EXPECT_EQ(replaceFile(path("created"), "made"), 0);
  EXPECT_EQ(get(path("created")), "made");
  EXPECT_EQ(removeRegularFile(path("created")), 0);
  EXPECT_FALSE(fs::exists(path("created")));
  // Removing a file that is already gone still returns 0.
  EXPECT_EQ(removeRegularFile(path("created")), 0);
  EXPECT_EQ(names(dir_), std::vector<std::string>{"old"});
  // A missing parent folder gives ENOENT.
  EXPECT_EQ(replaceFile(path("no-such-folder/file"), "x"), ENOENT);
}

// An output made again at will takes its name after the older copy steps
// aside: the same file, mode and folder as a replacement flushed to disk.
TEST_F(FilesTest, AnOutputReplacesItsOlderCopyWithNothingLeftBeside) {
  put(path("out"), "older output");
  ASSERT_EQ(::chmod(path("out").c_str(), 0640), 0);
  // Texts go shorter, then longer, then shorter, so a leftover tail or a stray copy in the folder
  // would show on some round.
  for (const char *text : {"new", "newer, and longer than before", "x"}) {
    EXPECT_EQ(replaceFile(path("out"), text, Links::Refuse, Flush::No), 0);
    EXPECT_EQ(get(path("out")), text);
    EXPECT_EQ(names(dir_), std::vector<std::string>{"out"});
  }
  EXPECT_EQ(fs::status(path("out")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Arms one failure for the next replacement only; even without a flush it must leave "x" and
  // nothing beside it.
  failNextReplaceWrite(ENOSPC, 1);
  EXPECT_EQ(replaceFile(path("out"), "lost on a full disk", Links::Refuse, Flush::No), ENOSPC);
  EXPECT_EQ(get(path("out")), "x");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"out"});
}

TEST_F(FilesTest, ALinkedFileIsReplacedAtItsTargetOrRefused) {
  fs::create_directory(path("real"));
  put(path("real/target.ini"), "old");
  fs::create_symlink("real/target.ini", path("link.ini"));
  // Links::Refuse rejects the link itself and leaves the target untouched.
  EXPECT_EQ(replaceFile(path("link.ini"), "new", Links::Refuse), kNotRegularFile);
  EXPECT_EQ(get(path("real/target.ini")), "old");
  // The default policy follows the link: the link stays a link and its target takes the new
  // contents.
  EXPECT_EQ(replaceFile(path("link.ini"), "new"), 0);
  EXPECT_TRUE(fs::is_symlink(path("link.ini")));
  EXPECT_EQ(get(path("real/target.ini")), "new");
  // The target's own folder holds only the target afterwards.
  EXPECT_EQ(names(path("real")), std::vector<std::string>{"target.ini"});
  // A link to nothing names no file to replace.
  fs::create_symlink("real/gone.ini", path("dangling.ini"));
  // The dangling link gives ENOENT, and the file it names is not created.
  EXPECT_EQ(replaceFile(path("dangling.ini"), "x"), ENOENT);
  EXPECT_FALSE(fs::exists(path("real/gone.ini")));
}

// A file with no name left, reached through /proc, can only be rewritten in
// place.
TEST_F(FilesTest, AFileWithoutANameIsRewrittenInPlace) {
  // memfd_create makes a file with no name in any folder.
  const int fd = ::memfd_create("files_test", 0);
  ASSERT_GE(fd, 0);
  // /proc/self/fd/N reaches the file through this process's descriptor, with no folder entry to
  // put a new file under.
  const std::string file = "/proc/self/fd/" + std::to_string(fd);
  // Longer contents first, then shorter, so reading "second" shows the file was cut to length and
  // not just overwritten from the start.
  ASSERT_EQ(replaceFile(file, "first, longer"), 0);
  ASSERT_EQ(replaceFile(file, "second"), 0);
  std::string bytes;
  EXPECT_EQ(readRegularFile(file, 64, bytes), 0);
  EXPECT_EQ(bytes, "second");
  ::close(fd);
}

TEST_F(FilesTest, AFailedWriteLeavesThePreviousFile) {
  put(path("file"), "previous");
  failNextReplaceWrite(ENOSPC, 3);
  EXPECT_EQ(replaceFile(path("file"), "the new contents"), ENOSPC);
  EXPECT_EQ(get(path("file")), "previous");
  // No partly written copy stays in the folder.
  EXPECT_EQ(names(dir_), std::vector<std::string>{"file"});
  EXPECT_EQ(replaceFile(path("file"), "the new contents"), 0);  // the seam fires once
  EXPECT_EQ(get(path("file")), "the new contents");
}

TEST_F(FilesTest, AFullFileSystemLeavesThePreviousFile) {
  const std::string small = path("small");
  fs::create_directory(small);
  // Mounting needs privilege; without it the test is skipped rather than failed.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs to mount here: " << std::strerror(errno);
  // Recorded only now, so TearDown detaches only a mount that succeeded.
  mounted_ = small;
  const std::string file = small + "/file";
  put(file, std::string(20000, 'o'));
  // 20000 bytes fit in the 64k tmpfs but 200000 do not, so the new contents run out of space
  // partway through.
  EXPECT_EQ(replaceFile(file, std::string(200000, 'n')), ENOSPC);
  EXPECT_EQ(get(file), std::string(20000, 'o'));
  EXPECT_EQ(names(small), std::vector<std::string>{"file"});
}

// An exit code meaning the test could not be set up, kept apart from the errno values that body
// returns.
constexpr int kNoOtherUser = 250;

// Runs `body` where the folder refuses new files: as another user when the
// test runs as root (root passes every permission check), else in place.
int withoutFolderWrites(const fs::path &folder, const std::function<int()> &body) {
  // 0555 takes write permission off the folder for everyone, so no entry can be added or renamed
  // there.
  EXPECT_EQ(::chmod(folder.c_str(), 0555), 0);
  // A user other than root is held to the permission check, so body can run in this process.
  if (::geteuid() != 0) {
    const int rc = body();
    ::chmod(folder.c_str(), 0755);
    return rc;
  }
  // The fork keeps the change of user out of the test process.
  const pid_t child = ::fork();
  if (child == 0) {
    // Group ids are changed first, because a process that has given up root can no longer change
    // them.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(kNoOtherUser);
    // A temporary folder inside one closed to others cannot host the test.
    if (::access(folder.c_str(), X_OK) != 0) ::_exit(kNoOtherUser);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(folder.c_str(), 0755);
  // _exit passes on only the low 8 bits of body's result, enough for the errno values compared
  // here; 251 marks a child that did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 251;
}

TEST_F(FilesTest, AFolderThatTakesNoNewFileGetsTheFileRewrittenInPlace) {
  // The folder must be open to the other user before it is closed to new entries.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  const std::string file = path("settings.ini");
  put(file, "a longer previous version");
  // 0666 lets the other user write the file itself even though it cannot add a name to the folder.
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  const int first = withoutFolderWrites(dir_, [&] { return replaceFile(file, "shorter"); });
  if (first == kNoOtherUser) GTEST_SKIP() << "no other user can reach " << dir_;
  EXPECT_EQ(first, 0);
  EXPECT_EQ(get(file), "shorter");
  // A write that fails half way puts the old contents back.
  EXPECT_EQ(withoutFolderWrites(dir_,
                                [&] {
                                  // Armed inside body, so the failure is set in whichever process
                                  // runs replaceFile, the forked child included.
                                  failNextReplaceWrite(ENOSPC, 4);
                                  return replaceFile(file, "a much longer new version of it");
                                }),
            ENOSPC);
  EXPECT_EQ(get(file), "shorter");
  EXPECT_EQ(names(dir_), std::vector<std::string>{"settings.ini"});
  // A file that cannot be written either stays as it is.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // With the folder and the file both closed to writes, replaceFile reports EACCES.
  EXPECT_EQ(withoutFolderWrites(dir_, [&] { return replaceFile(file, "x"); }), EACCES);
  EXPECT_EQ(get(file), "shorter");
}

}  // namespace
}  // namespace platform
