// Paths reach the library as 8-bit text in the caller's code page and are
// opened as such (on Windows through the "A" functions): names with bytes
// above 127 work, and the library finds files beside itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library_handle.h"

namespace {

std::string g_messages;
void recordMessage(const char *caption, const char *text) {
  g_messages += std::string(caption) + ": " + text + "\n";
}

bool exists(const std::string &path) { return std::ifstream(path, std::ios::binary).good(); }

std::string readBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A name of its own in the temporary folder, with "É" and "é" of code page 1252 in it.
std::string temporaryName(const std::string &stem, const std::string &extension) {
  return std::filesystem::temp_directory_path().string() + "/ziva_" + stem + "_" +
         std::to_string(::getpid()) + "_\xc9t\xe9" + extension;
}

class CodePagePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    XDQ_BIND(XDQ_SetMessageHandler)(&recordMessage);
    g_messages.clear();
  }
  void TearDown() override {
    for (const std::string &path : made_) std::remove(path.c_str());
    XDQ_BIND(XDQ_SetMessageHandler)(nullptr);
  }
  std::string made(const std::string &path) {
    made_.push_back(path);
    return path;
  }
  std::vector<std::string> made_;
};

TEST_F(CodePagePaths, BitmapConvertsBetweenNamesOutsideAscii) {
  const std::string source = made(temporaryName("source", ".bmp"));
  const std::string destination = made(temporaryName("destination", ".bin"));
  std::ofstream(source, std::ios::binary) << readBytes(ZIVA_TEST_DATA_DIR "/graphics/pattern_plain.bmp");
  ASSERT_TRUE(exists(source));

  EXPECT_EQ(
      XDQ_BIND(BMP_TO_XDQCommandFile)(source.c_str(), destination.c_str(), XDQ_BIND(GetPrinterVersionNEW)()),
      1)
      << g_messages;
  EXPECT_GT(readBytes(destination).size(), 20u);
  // The same name both ways is still one file: refused, the source kept whole.
  const std::string before = readBytes(source);
  EXPECT_EQ(XDQ_BIND(BMP_TO_XDQCommandFile)(source.c_str(), source.c_str(), XDQ_BIND(GetPrinterVersionNEW)()),
            0);
  EXPECT_EQ(readBytes(source), before);
}

TEST_F(CodePagePaths, PreviewReadsAndWritesNamesOutsideAscii) {
  const std::string format = made(temporaryName("format", ".txt"));
  const std::string picture = made(temporaryName("picture", ".bmp"));
  std::ofstream(format, std::ios::binary) << "\x1b"
                                             "0FCP\r\n"
                                             "\x1b"
                                             "0L003203000064002000020000\r\n"
                                             "\x1b"
                                             "0K\r\n";
  EXPECT_EQ(XDQ_BIND(XDQ_GetPreviewFromFormat)(format.c_str(), picture.c_str(), 1), 1000);
  EXPECT_EQ(readBytes(picture).substr(0, 2), "BM");
}

TEST_F(CodePagePaths, GraphicsRecordIsDeletedBesideTheLibrary) {
  const std::string library = ZIVA_LIBRARY_PATH;
  const std::string folder = library.substr(0, library.find_last_of("/\\") + 1);
  const std::string name = "T" + std::to_string(::getpid());
  const std::string record = made(folder + "ZL_" + name + "_07.LGL");
  std::ofstream(record, std::ios::binary) << "record";
  ASSERT_TRUE(exists(record));
  EXPECT_EQ(XDQ_BIND(XDQ_DeleteGlobalGraphicsFile)(name.c_str(), 7), 1) << g_messages;
  EXPECT_FALSE(exists(record));
  // Gone now: the second delete fails through a message box.
  EXPECT_EQ(XDQ_BIND(XDQ_DeleteGlobalGraphicsFile)(name.c_str(), 7), 0);
  EXPECT_FALSE(g_messages.empty());
}

}  // namespace
