// The text exports, called through the library loaded by name as a client
// loads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "library_handle.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Binds seven exports by name before each test and gives each test its own temporary folder for
// the language and network files.
class TextExports : public ::testing::Test {
 protected:
  void SetUp() override {
    getNames_ = client::bind<decltype(XDQ_GetNetworkNames)>("XDQ_GetNetworkNames");
    oneString_ = client::bind<decltype(XDQ_GetOneString)>("XDQ_GetOneString");
    fileLanguage_ =
        client::bind<decltype(XDQ_Language_GetCurrentFileLanguage)>("XDQ_Language_GetCurrentFileLanguage");
    section_ = client::bind<decltype(XDQ_Language_GetCurrentLanguageSection)>(
        "XDQ_Language_GetCurrentLanguageSection");
    all_ = client::bind<decltype(XDQ_Language_GetAllLanguageSection)>("XDQ_Language_GetAllLanguageSection");
    set_ = client::bind<decltype(XDQ_Language_SetLanguageSection)>("XDQ_Language_SetLanguageSection");
    text_ = client::bind<decltype(XDQ_Language_GetStringInLanguage)>("XDQ_Language_GetStringInLanguage");
    // A fatal failure inside SetUp stops gtest from running the test body, so no test calls a null
    // pointer.
    for (void *f : {(void *)getNames_, (void *)oneString_, (void *)fileLanguage_, (void *)section_,
                    (void *)all_, (void *)set_, (void *)text_})
      ASSERT_NE(f, nullptr);

    dir_ = folder_.path();
  }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }
  // Binary mode keeps the "\r\n" line ends and the high bytes exactly as given.
  void writeFile(const std::string &name, const std::string &bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readFile(const std::string &name) const {
    std::ifstream in(path(name), std::ios::binary);
    // The extra parentheses keep the first iterator from being read as a parameter declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // A text lookup as the terminal makes it: 128 bytes, the default inside.
  std::string lookup(const std::string &list, const std::string &name, const std::string &key,
                     const std::string &def = "") {
    // The buffer starts zeroed, with the default copied in; the returned count must match the
    // length of the text left in the buffer.
    char buffer[1024] = {};
    std::strcpy(buffer, def.c_str());
    const int16_t n = text_(list.c_str(), name.c_str(), key.c_str(), buffer);
    EXPECT_EQ(n, static_cast<int16_t>(std::strlen(buffer)));
    return std::string(buffer, n);
  }

  testsupport::TempFolder folder_;
  fs::path dir_;
  decltype(XDQ_GetNetworkNames) *getNames_ = nullptr;
  decltype(XDQ_GetOneString) *oneString_ = nullptr;
  decltype(XDQ_Language_GetCurrentFileLanguage) *fileLanguage_ = nullptr;
  decltype(XDQ_Language_GetCurrentLanguageSection) *section_ = nullptr;
  decltype(XDQ_Language_GetAllLanguageSection) *all_ = nullptr;
  decltype(XDQ_Language_SetLanguageSection) *set_ = nullptr;
  decltype(XDQ_Language_GetStringInLanguage) *text_ = nullptr;
};

TEST_F(TextExports, LanguageListSelectionAndTexts) {
  // The list file selects Language2 and maps only Language2 to a file of its own; "\xE7" is split
  // from "ais" because "a" is a hex digit.
  writeFile("Xdq_Lang.ini",
            "[AllSettings]\r\nLanguage=Language2\r\n"
            "[Language]\r\nLanguage1=English\r\nLanguage2=Fran\xE7"
            "ais\r\nLanguage3=Deutsch\r\n"
            "[Files]\r\nLanguage2=Fr.ini\r\n");
  writeFile("Fr.ini",
            "[AllSettings]\r\nLanguage=Language2\r\n[Fran\xE7"
            "ais]\r\n300=Erreur\r\n");
  const std::string list = path("Xdq_Lang.ini");

  char buffer[512];
  std::memset(buffer, 'z', sizeof buffer);
  // 8 is the byte count of the section name, in which "\xE7" takes one byte.
  EXPECT_EQ(section_(list.c_str(), buffer), 8);
  EXPECT_STREQ(buffer,
               "Fran\xE7"
               "ais");
  EXPECT_EQ(fileLanguage_(list.c_str(), buffer), 6);
  EXPECT_STREQ(buffer, "Fr.ini");
  // Every name is followed by a comma, including the last: 8 + 9 + 8 = 25 bytes.
  EXPECT_EQ(all_(list.c_str(), buffer), 25);
  EXPECT_STREQ(buffer,
               "English,Fran\xE7"
               "ais,Deutsch,");

  EXPECT_EQ(lookup(list,
                   "Fran\xE7"
                   "ais",
                   "300", "dflt"),
            "Erreur");
  EXPECT_EQ(lookup(list,
                   "Fran\xE7"
                   "ais",
                   "301", "dflt"),
            "dflt");
  // Key 50 is missing from Fr.ini, yet a text comes back instead of the default, so the lookup
  // falls back to texts held inside the library.
  EXPECT_EQ(lookup(list,
                   "Fran\xE7"
                   "ais",
                   "50", "dflt"),
            "Langue");
  EXPECT_EQ(lookup(list, "Deutsch", "43"), "JA");
  // "Polski" is not in the list file, yet it still gives a built-in text.
  EXPECT_EQ(lookup(list, "Polski", "50"), "J\xEAzyk");  // Windows-1250

  // "Deutsch" has no entry under [Files], so the file lookup then returns 0 and an empty string.
  set_(list.c_str(), "Deutsch");
  EXPECT_EQ(section_(list.c_str(), buffer), 7);
  EXPECT_STREQ(buffer, "Deutsch");
  EXPECT_EQ(fileLanguage_(list.c_str(), buffer), 0);
  EXPECT_STREQ(buffer, "");
  // An unknown name is ignored, and the selection stays "Deutsch".
  set_(list.c_str(), "Klingon");
  section_(list.c_str(), buffer);
  EXPECT_STREQ(buffer, "Deutsch");
}

TEST_F(TextExports, MissingListAndNullArguments) {
  const std::string list = path("absent.ini");
  char buffer[128];
  // When the list file is missing, the section defaults to "English", 7 bytes.
  EXPECT_EQ(section_(list.c_str(), buffer), 7);
  EXPECT_STREQ(buffer, "English");
  // Key 1800 has no built-in text, so the default stays; key 195 does have one, which replaces the
  // empty default.
  EXPECT_EQ(lookup(list, "", "1800", "??"), "??");
  EXPECT_EQ(lookup(list, "", "195"), "QUILLMATIC");

  // Null pointers are refused or read as empty texts, never followed.
  EXPECT_EQ(section_(list.c_str(), nullptr), 0);
  EXPECT_EQ(fileLanguage_(list.c_str(), nullptr), 0);
  EXPECT_EQ(all_(list.c_str(), nullptr), 0);
  EXPECT_EQ(text_(list.c_str(), "English", "12", nullptr), 0);
  set_(nullptr, nullptr);
  std::strcpy(buffer, "dflt");
  EXPECT_EQ(text_(list.c_str(), nullptr, nullptr, buffer), 1);  // empty key: index 0
  EXPECT_STREQ(buffer, "m");
  EXPECT_EQ(getNames_(dir_.c_str(), 0, "Net", nullptr), 0);
  EXPECT_EQ(oneString_('(', "", nullptr), 0);
}

TEST_F(TextExports, NetworkNames) {
  // Only printer 5 is named, so every other entry is the 4-byte separator alone, and all 99
  // entries are always present.
  writeFile("PZL2.NWK", "[Line]\r\nPrinterName05=Line 5\r\n");
  std::string expected;
  for (int n = 1; n <= 99; ++n) expected += n == 5 ? "($\xA3)Line 5" : "($\xA3)";
  // The folder is given both with and without a trailing slash, and both must read the same file.
  for (const std::string &folder : {dir_.string(), dir_.string() + "/"}) {
    char names[3466];
    EXPECT_EQ(getNames_(folder.c_str(), 12345, "Line", names), 99);
    EXPECT_EQ(std::string(names), expected);
  }
  char names[3466];
  EXPECT_EQ(getNames_(path("nowhere").c_str(), 0, "Line", names), 99);
  // A missing folder still gives all 99 separators and no names: 99 × 4 = 396 bytes.
  EXPECT_EQ(std::strlen(names), 99u * 4u);
}

TEST_F(TextExports, OneString) {
  // ScopedEnv points XDG_CONFIG_HOME at the test folder, so the '(' mode reads "Ziva_XDQ/win.ini"
  // from there.
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir_.string());

  char buffer[1024];
  // Before the settings file exists, the call returns the key name itself.
  EXPECT_EQ(oneString_('(', "", buffer), 4);
  EXPECT_STREQ(buffer, "PATH");
  fs::create_directories(dir_ / "Ziva_XDQ");
  writeFile("Ziva_XDQ/win.ini", "[CS]\r\nPATH=/opt/labels\r\n");
  EXPECT_EQ(oneString_('(', nullptr, buffer), 11);
  EXPECT_STREQ(buffer, "/opt/labels");
  std::strcpy(buffer, "old");
  // A mode the export does not handle returns 0 and leaves an empty string in the buffer.
  EXPECT_EQ(oneString_('A', "x", buffer), 0);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
