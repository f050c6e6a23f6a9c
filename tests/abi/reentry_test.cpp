// The library-wide lock is recursive: a message handler that calls back into
// the library while the call that raised the message still holds the lock
// runs through instead of hanging.
#include <gtest/gtest.h>

#include <string>

#include "library_handle.h"
#include "support/temp_folder.h"

namespace {

std::string g_seen;

void callBackIn(const char *caption, const char *text) {
  char version[16] = {0};
  XDQ_BIND(GetTheVersionString)(version);
  g_seen = std::string(caption) + ": " + text + " / " + version;
}

TEST(Reentry, MessageHandlerMayCallTheLibrary) {
  testsupport::TempFolder folder;
  const std::string missing = (folder.path() / "missing.bmp").string();
  const std::string destination = (folder.path() / "out.bin").string();
  XDQ_BIND(XDQ_SetMessageHandler)(&callBackIn);
  g_seen.clear();
  EXPECT_EQ(
      XDQ_BIND(BMP_TO_XDQCommandFile)(missing.c_str(), destination.c_str(), XDQ_BIND(GetPrinterVersionNEW)()),
      0);
  XDQ_BIND(XDQ_SetMessageHandler)(nullptr);
  EXPECT_NE(g_seen.find(" / 6.00.03"), std::string::npos) << g_seen;
}

}  // namespace
