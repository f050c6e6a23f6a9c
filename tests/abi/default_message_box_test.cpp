// On Windows the library's default message handler is a real message box:
// a helper thread waits for it to appear, reads it and presses OK, so the
// test never waits on a person. Under Wine it needs a display (Xvfb will do).
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "library_handle.h"

namespace {

std::string g_caption, g_text;
void recordMessage(const char *caption, const char *text) {
  g_caption = caption;
  g_text = text;
}

// Wine's own version text when the program runs under Wine.
const char *wineVersion() {
  using Version = const char *(*)();
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  auto version =
      ntdll ? reinterpret_cast<Version>(reinterpret_cast<void *>(GetProcAddress(ntdll, "wine_get_version")))
            : nullptr;
  return version ? version() : nullptr;
}

struct SeenBox {
  std::string caption, text;
};

// Waits for a dialog box of this process with `caption`, reads its text and
// closes it with OK.
SeenBox closeBoxWhenShown(const std::string &caption, std::atomic<bool> &stop) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!stop && std::chrono::steady_clock::now() < deadline) {
    if (HWND box = FindWindowA("#32770", caption.c_str())) {
      SeenBox seen;
      char text[512] = {};
      GetWindowTextA(box, text, sizeof text);
      seen.caption = text;
      // The message is the box's static control (id 0xFFFF).
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      seen.text = text;
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return seen;
    }
    std::this_thread::yield();
  }
  return {};
}

TEST(DefaultMessageBox, IsAWindowsMessageBoxAndAHandlerReplacesIt) {
  // Wine passes the X display on; without one no window can appear.
  if (wineVersion() && !std::getenv("DISPLAY")) GTEST_SKIP() << "Wine without a display shows no message box";
  auto setHandler = XDQ_BIND(XDQ_SetMessageHandler);
  auto deleteRecord = XDQ_BIND(XDQ_DeleteGlobalGraphicsFile);
  // The box a failed delete raises, as a handler receives it.
  setHandler(&recordMessage);
  ASSERT_EQ(deleteRecord("NoSuchGraphic", 1), 0);
  ASSERT_FALSE(g_caption.empty());

  setHandler(nullptr);
  std::atomic<bool> stop{false};
  SeenBox seen;
  std::thread closer([&] { seen = closeBoxWhenShown(g_caption, stop); });
  EXPECT_EQ(deleteRecord("NoSuchGraphic", 1), 0);
  stop = true;
  closer.join();
  EXPECT_EQ(seen.caption, g_caption);
  EXPECT_EQ(seen.text, g_text);
}

}  // namespace

#endif
