/*
 * Checks moduleFileName, which maps a code address to the file of the loaded module that holds it,
 * and folderOf, which keeps a path up to its last slash. The addresses tried are one in the
 * program, one in a library opened with dlopen, and two in no module: null and a stack variable.
 */
#include "platform/module_path.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A function of the test program whose address is looked up.
int symbolOfThisProgram() { return 0; }

TEST(ModulePathTest, ProgramSymbolGivesTheProgramFile) {
  const auto path = platform::moduleFileName(reinterpret_cast<const void *>(&symbolOfThisProgram));
  ASSERT_FALSE(path.empty());
  // equivalent compares the files themselves, so a different spelling of the program's path still
  // passes.
  EXPECT_TRUE(std::filesystem::equivalent(path, "/proc/self/exe")) << path;
}

TEST(ModulePathTest, SharedLibrarySymbolGivesTheLibraryFile) {
  // Loaded here so the symbol lies in a library file; it is closed once the checks are done.
  void *handle = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  const void *symbol = dlsym(handle, "cbrt");
  ASSERT_NE(symbol, nullptr);
  const auto path = platform::moduleFileName(symbol);
  EXPECT_EQ(path.front(), '/') << path;
  // Only the file name is compared, since the folder holding the library depends on the system.
  EXPECT_EQ(std::filesystem::path(path).filename(), "libm.so.6") << path;
  dlclose(handle);
}

TEST(ModulePathTest, AddressOutsideEveryModuleGivesNothing) {
  EXPECT_EQ(platform::moduleFileName(nullptr), "");
  int local = 0;
  // A stack variable lies in no module, so nothing comes back.
  EXPECT_EQ(platform::moduleFileName(&local), "");
}

TEST(ModulePathTest, FolderKeepsEverythingUpToTheLastSlash) {
  const std::pair<const char *, const char *> rows[] = {
      {"/opt/app/libZiva_XDQ.so", "/opt/app/"},
      {"/libZiva_XDQ.so", "/"},
      {"/a b/c.d/e", "/a b/c.d/"},
      {"relative.so", ""},
      {"", ""},
  };
  for (const auto &[path, folder] : rows) EXPECT_EQ(platform::folderOf(path), folder) << path;
}

}  // namespace
