#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/module_path.h"

namespace fs = std::filesystem;

namespace {

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = (fs::temp_directory_path() / ("paths_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string &name, const std::string &bytes = "x") const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir_;
};

TEST(Paths, AbsoluteAndSeparators) {
  struct Row {
    const char *path;
    bool absolute;
  };
  const Row rows[] = {
      {"/opt/app", true}, {"relative/name", false}, {"name", false}, {"", false},
#if defined(_WIN32)
      {"C:\\app\\x.ini", true}, {"c:/app/x.ini", true}, {"\\\\server\\share\\x", true}, {"\\x", true},
      {"C:x.ini", false},       {"app\\x.ini", false},
#else
      {"C:\\app\\x.ini", false}, {"\\x", false},
#endif
  };
  for (const Row &r : rows) EXPECT_EQ(platform::isAbsolutePath(r.path), r.absolute) << r.path;

  EXPECT_TRUE(platform::isPathSeparator('/'));
#if defined(_WIN32)
  EXPECT_TRUE(platform::isPathSeparator('\\'));
  EXPECT_EQ(platform::folderOf("C:\\Program Files\\Labels\\Ziva_XDQ.dll"), "C:\\Program Files\\Labels\\");
  EXPECT_EQ(platform::folderOf("C:/mixed\\dir/Ziva_XDQ.dll"), "C:/mixed\\dir/");
#else
  EXPECT_FALSE(platform::isPathSeparator('\\'));
  EXPECT_EQ(platform::folderOf("/a\\b/c\\d"), "/a\\b/");
#endif
}

TEST_F(PathsTest, DirectoriesAndOneFileUnderTwoNames) {
  const std::string a = file("a.bin", "first");
  const std::string b = file("b.bin", "second");
  EXPECT_TRUE(platform::isDirectory(dir_));
  EXPECT_FALSE(platform::isDirectory(a));
  EXPECT_FALSE(platform::isDirectory(dir_ + "/missing"));

  EXPECT_TRUE(platform::sameFile(a, a));
  EXPECT_TRUE(platform::sameFile(a, dir_ + "/./a.bin"));
  EXPECT_FALSE(platform::sameFile(a, b));
  EXPECT_FALSE(platform::sameFile(a, dir_ + "/missing"));
  EXPECT_FALSE(platform::sameFile(dir_ + "/missing", dir_ + "/missing"));
  std::error_code linked;
  fs::create_hard_link(a, dir_ + "/link.bin", linked);
  if (!linked) {
    EXPECT_TRUE(platform::sameFile(a, dir_ + "/link.bin"));
  }
}

TEST_F(PathsTest, CurrentAndTemporaryFolders) {
  EXPECT_TRUE(fs::equivalent(platform::currentDirectory(), fs::current_path()));
  const std::string temporary = platform::temporaryFolder();
  EXPECT_TRUE(platform::isDirectory(temporary)) << temporary;
  EXPECT_FALSE(platform::isPathSeparator(temporary.back())) << temporary;
#if !defined(_WIN32)
  const char *saved = std::getenv("TMPDIR");
  const std::string restore = saved ? saved : "";
  ::setenv("TMPDIR", (dir_ + "//").c_str(), 1);
  EXPECT_EQ(platform::temporaryFolder(), dir_);
  if (saved) ::setenv("TMPDIR", restore.c_str(), 1);
  else ::unsetenv("TMPDIR");
#endif
}

}  // namespace
