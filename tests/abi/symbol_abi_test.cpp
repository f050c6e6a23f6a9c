// The Data Matrix symbol mode of the one-string service, called through the
// library loaded by name as a client loads it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "library_handle.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(SymbolExport, ModesAnswerThroughTheLoadedLibrary) {
  auto oneString = client::bind<decltype(XDQ_GetOneString)>("XDQ_GetOneString");
  ASSERT_NE(oneString, nullptr);
  const int16_t kSymbol = ')';
  // Dot rows, 10x10 at one dot, no quiet zone: 4 + 10 x 2 bytes.
  const std::string rows = std::string("1") +
                           "3"
                           "00"
                           "0"
                           "0"
                           "0"
                           "0"
                           "01"
                           "00"
                           "00"
                           "00" +
                           "123";

  char buffer[256];
  std::strcpy(buffer, "256");
  EXPECT_EQ(oneString(kSymbol, rows.c_str(), buffer), 24);  // "256" starts with a digit but mode 3 measures
  EXPECT_STREQ(buffer, "256");
  EXPECT_EQ(oneString(kSymbol, rows.c_str(), nullptr), 24);

  std::string toBuffer = rows;
  toBuffer[1] = '2';
  EXPECT_EQ(oneString(kSymbol, toBuffer.c_str(), buffer), 24);
  EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 10);
  std::strcpy(buffer, "10");
  EXPECT_EQ(oneString(kSymbol, toBuffer.c_str(), buffer), 2000);
  EXPECT_STREQ(buffer, "[2000,199");  // never more than the 10 bytes offered

  std::strcpy(buffer, "x");
  EXPECT_EQ(oneString(kSymbol, "short", buffer), 2100);
  EXPECT_STREQ(buffer, "[2100,0,0]");
  std::string badMode = rows;
  badMode[1] = '7';
  EXPECT_EQ(oneString(kSymbol, badMode.c_str(), buffer), 24);  // "[" does not begin a destination: measured
  std::strcpy(buffer, "x");
  EXPECT_EQ(oneString(kSymbol, badMode.c_str(), buffer), 1051);
  EXPECT_STREQ(buffer, "[1051,0,2300]");

  testsupport::TempFolder folder;
  fs::path file = folder / "symbol.bin";
  std::string toFile = rows;
  toFile[1] = '1';
  std::strcpy(buffer, file.string().c_str());
  const std::string answer = "[File:" + file.string() + "]";
  EXPECT_EQ(oneString(kSymbol, toFile.c_str(), buffer), static_cast<int16_t>(answer.size()));
  EXPECT_EQ(std::string(buffer), answer);
  EXPECT_EQ(fs::file_size(file), 24u);
}

}  // namespace
