// The terminal's shipped language list and text files, read through the
// library's lookup exactly as the terminal reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "text/language_file.h"
#include "text_test_support.h"

namespace ziva::text {
namespace {

namespace fs = std::filesystem;

const fs::path kShippedFolder =
    fs::path(ZIVA_TEST_DATA_DIR).parent_path().parent_path() / "terminal" / "lang";

// Every text number the terminal's windows and messages use.
const std::vector<int> kTerminalTextNumbers = {
    300,  307,  308,  309,  353,  400,  401,  402,  403,  405,  406,  409,  411,  412,  413,
    414,  415,  418,  501,  502,  503,  507,  508,  509,  510,  511,  512,  514,  900,  902,
    903,  904,  1703, 1800, 1802, 1803, 1804, 1805, 1806, 1807, 1808, 1809, 1811, 1812, 1824,
    1837, 1900, 2231, 2232, 2233, 2234, 2235, 2236, 2237, 2238, 2407, 2468, 2554,
};

class ShippedLanguageFiles : public testing::ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    for (const auto &entry : fs::directory_iterator(kShippedFolder))
      if (entry.path().extension() == ".ini" || entry.path().extension() == ".lng")
        fs::copy_file(entry.path(), dir_ / entry.path().filename());
  }
  std::string list() const { return path("Xdq_Lang.ini"); }

  std::vector<std::string> languages() const {
    std::vector<std::string> names;
    const std::string all = allLanguageSections(list());
    std::size_t start = 0;
    for (std::size_t comma; (comma = all.find(',', start)) != std::string::npos; start = comma + 1)
      names.push_back(all.substr(start, comma - start));
    return names;
  }
};

TEST_F(ShippedLanguageFiles, OfferEnglishFrenchAndGerman) {
  EXPECT_EQ(allLanguageSections(list()),
            "English,Fran\xE7"
            "ais,Deutsch,");
  EXPECT_EQ(currentLanguageSection(list()), "English");
}

TEST_F(ShippedLanguageFiles, EveryLanguageHoldsEveryTerminalText) {
  const auto names = languages();
  ASSERT_GE(names.size(), 3u);
  for (const std::string &name : names) {
    setLanguageSection(list(), name);
    ASSERT_EQ(currentLanguageSection(list()), name);
    const std::string textFile = currentFileLanguage(list());
    EXPECT_FALSE(textFile.empty()) << name;
    EXPECT_TRUE(fs::exists(dir_ / textFile)) << textFile;
    for (int number : kTerminalTextNumbers) {
      const std::string text = stringInLanguage(list(), name, std::to_string(number), "");
      EXPECT_FALSE(text.empty()) << name << " lacks " << number;
      // The terminal reads a text into 128 bytes, its NUL included.
      EXPECT_LT(text.size(), 128u) << name << " " << number;
    }
  }
}

// Captions are added window by window; a text missing from one language would
// show as "??" only to the users of that language.
TEST_F(ShippedLanguageFiles, EveryLanguageHoldsTheSameTextNumbersAsEnglish) {
  const auto names = languages();
  ASSERT_GE(names.size(), 3u);
  std::vector<std::pair<std::string, std::vector<std::string>>> keysByLanguage;
  for (const std::string &name : names) {
    setLanguageSection(list(), name);
    keysByLanguage.emplace_back(name, platform::profileKeys(path(currentFileLanguage(list())), name));
  }
  const auto &english = keysByLanguage.front().second;
  EXPECT_GT(english.size(), kTerminalTextNumbers.size());
  for (const auto &[name, keys] : keysByLanguage) {
    auto sortedKeys = keys, sortedEnglish = english;
    std::sort(sortedKeys.begin(), sortedKeys.end());
    std::sort(sortedEnglish.begin(), sortedEnglish.end());
    EXPECT_EQ(sortedKeys, sortedEnglish) << name;
  }
}

TEST_F(ShippedLanguageFiles, AreWindowsTextThatLookupsLeaveAsTheyAre) {
  std::vector<std::pair<std::string, std::string>> before;
  for (const auto &entry : fs::directory_iterator(dir_))
    before.emplace_back(entry.path().filename().string(), readFile(entry.path().filename().string()));
  ASSERT_GE(before.size(), 4u);
  for (const auto &[name, bytes] : before) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == '\n') {
        EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << " byte " << i;
      }
      if (c == '\r') {
        EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << name << " byte " << i;
      }
      // Bytes that Windows-1252 leaves undefined, and other control characters.
      EXPECT_TRUE(c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) << name << " byte " << i;
      EXPECT_TRUE(c >= 0x20 || c == '\r' || c == '\n') << name << " byte " << i;
    }
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
  }
  for (const std::string &language : languages())
    for (int number : kTerminalTextNumbers) stringInLanguage(list(), language, std::to_string(number), "");
  for (const auto &[name, bytes] : before) EXPECT_EQ(readFile(name), bytes) << name;
}

}  // namespace
}  // namespace ziva::text
