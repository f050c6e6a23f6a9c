// The module path on Windows: GetModuleFileNameW, given in the 8-bit code page.
#if defined(_WIN32)

#include "platform/module_path.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

namespace {

int symbolOfThisProgram() { return 0; }

TEST(ModulePathWindows, ProgramAndSystemLibraryFiles) {
  char expected[MAX_PATH] = {};
  // A null module gives the program's own file, the answer expected for a symbol of this program.
  ASSERT_GT(GetModuleFileNameA(nullptr, expected, sizeof expected), 0u);
  EXPECT_EQ(platform::moduleFileName(reinterpret_cast<const void *>(&symbolOfThisProgram)), expected);

  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  const std::string path =
      platform::moduleFileName(reinterpret_cast<const void *>(GetProcAddress(kernel, "GetTickCount")));
  // More than 12 characters, so the last 12 can be compared to kernel32.dll.
  ASSERT_GT(path.size(), 12u);
  // Compared ignoring case, as Windows file names do not distinguish it.
  EXPECT_EQ(_stricmp(path.substr(path.size() - 12).c_str(), "kernel32.dll"), 0) << path;
  // On Windows folderOf keeps the trailing backslash.
  EXPECT_EQ(platform::folderOf(path).back(), '\\') << path;
}

TEST(ModulePathWindows, AddressOutsideEveryModuleGivesNothing) {
  EXPECT_EQ(platform::moduleFileName(nullptr), "");
  int local = 0;
  EXPECT_EQ(platform::moduleFileName(&local), "");
}

}  // namespace

#endif
