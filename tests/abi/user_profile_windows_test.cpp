// On Windows the one-string service's configured path comes from the user's
// win.ini through the system's own profile call.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <string>

#include "library_handle.h"

namespace {

TEST(UserProfileWindows, ConfiguredPathIsReadFromWinIni) {
  auto oneString = XDQ_BIND(XDQ_GetOneString);
  char saved[1024] = {};
  const bool had = GetProfileStringA("CS", "PATH", "", saved, sizeof saved) > 0;

  char buffer[1024] = {};
  ASSERT_TRUE(WriteProfileStringA("CS", "PATH", "C:\\Labels \xe9t\xe9"));
  EXPECT_EQ(oneString('(', "", buffer), 13);
  EXPECT_STREQ(buffer, "C:\\Labels \xe9t\xe9");
  ASSERT_TRUE(WriteProfileStringA("CS", "PATH", nullptr));
  EXPECT_EQ(oneString('(', "", buffer), 4);
  EXPECT_STREQ(buffer, "PATH");

  if (had) WriteProfileStringA("CS", "PATH", saved);
}

}  // namespace

#endif
