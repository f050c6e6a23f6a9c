/*
 * Checks isAbsolutePath, isPathSeparator and folderOf under each platform's rules, and
 * currentDirectory against std::filesystem. On Windows, drive paths, UNC names and a leading
 * backslash count as absolute and either slash separates, while elsewhere only '/' does.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/module_path.h"

namespace fs = std::filesystem;

namespace {

TEST(Paths, AbsoluteAndSeparators) {
  struct Row {
    const char *path;
    bool absolute;
  };
  // C:x.ini names a file relative to the current folder of drive C, so it is not absolute.
  const Row rows[] = {
    {"/opt/app", true},
    {"relative/name", false},
    {"name", false},
    {"", false},
#if defined(_WIN32)
    {"C:\\app\\x.ini", true},
    {"c:/app/x.ini", true},
    {"\\\\server\\share\\x", true},
    {"\\x", true},
    {"C:x.ini", false},
    {"app\\x.ini", false},
#else
    {"C:\\app\\x.ini", false},
    {"\\x", false},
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
  // Outside Windows a backslash is an ordinary character, so only the last '/' ends the folder.
  EXPECT_EQ(platform::folderOf("/a\\b/c\\d"), "/a\\b/");
#endif
}

TEST(Paths, CurrentDirectory) {
  // equivalent compares the folders themselves, so a different spelling still passes.
  EXPECT_TRUE(fs::equivalent(platform::currentDirectory(), fs::current_path()));
}

}  // namespace
