/*
 * Tests the text library's language handling. It covers the fixed front-panel table of rows 0..195
 * in eight language columns, the choice of a column from a language name, and the INI-style
 * language list whose AllSettings/Language value names the current LanguageN entry.
 * stringInLanguage answers a key that parses as a table index from the table. Any other key comes
 * from the list's own section, or from a text file named for the current language under [Files].
 * Fixture tests work on files in a scratch folder and check when reading a list rewrites it and
 * when an unreadable list is left untouched.
 */
#include "text/language_file.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "text/path_rule.h"
#include "text_test_support.h"

namespace ziva::text {
namespace {

using testing::CurrentDirectory;

// Adds nothing of its own; the tests use path, writeFile, readFile and dir_ from ScratchFolder, so
// each test works in a separate folder.
class LanguageFileTest : public testing::ScratchFolder {};

// Per the cases, a key parses like a leading integer: leading spaces, zeros and a '+' are
// accepted, the number ends at the first non-digit, and a following letter makes the key no index.
// "12.7" stops at '.' and gives 12, while "12a" fails on 'a'. An empty, blank or digit-less key
// such as "/" gives 0, and negative values, overflow and anything past 195 give no index.
TEST(FrontPanelIndex, ClassifiesKeys) {
  struct Case {
    const char *key;
    std::optional<int> index;
  } cases[] = {
      {"12", 12},
      {" 12", 12},
      {"012", 12},
      {"+12", 12},
      {"", 0},
      {" ", 0},
      {"0", 0},
      {"195", 195},
      {"12 3", 12},
      {"-0", 0},
      {"12.7", 12},
      {"12a", {}},
      {"196", {}},
      {"-3", {}},
      {"a12", {}},
      {"Z", {}},
      {"99999999999999999999", {}},
      {"1\xE9", {}},  // e acute is a letter
      {"1\xD7", 1},   // the multiplication sign is not
      {"/", 0},
  };
  // The key is quoted in failure output so that empty and blank keys stay visible.
  for (const Case &c : cases) EXPECT_EQ(frontPanelIndex(c.key), c.index) << '"' << c.key << '"';
}

// As the cases show, a column is picked by finding a known fragment anywhere in the name, ignoring
// case ("french", "DK"), with English for any name that matches nothing, including "Svenska" and
// the empty name.
TEST(FrontPanelColumn, ChoosesByFragments) {
  struct Case {
    const char *name;
    FrontPanelLanguage column;
  } cases[] = {
      {"English", FrontPanelLanguage::English},
      {"Fran\xE7"
       "ais",
       FrontPanelLanguage::French},
      {"french", FrontPanelLanguage::French},
      {"Deutsch", FrontPanelLanguage::German},
      {"Allemand", FrontPanelLanguage::German},
      {"german", FrontPanelLanguage::German},
      {"Espa\xF1ol", FrontPanelLanguage::Spanish},
      {"Spanish", FrontPanelLanguage::Spanish},
      {"Nederlands", FrontPanelLanguage::Dutch},
      {"Hollands", FrontPanelLanguage::Dutch},
      {"Dutch", FrontPanelLanguage::Dutch},
      {"Italiano", FrontPanelLanguage::Italian},
      {"Dansk", FrontPanelLanguage::Danish},
      {"Denmark", FrontPanelLanguage::Danish},
      {"DK", FrontPanelLanguage::Danish},
      {"Polski", FrontPanelLanguage::Polish},
      {"Svenska", FrontPanelLanguage::English},
      {"", FrontPanelLanguage::English},
      // Fragments are tried in order, not by position: GERM before NET.
      {"Netherlands-German", FrontPanelLanguage::German},
  };
  for (const Case &c : cases) EXPECT_EQ(frontPanelColumn(c.name), c.column) << c.name;
}

// Columns follow the enum order used below: English, French, German, Spanish, Dutch, Italian,
// Danish, Polish. Rows 58, 38 and 138 give only the English text; their other array slots are null
// and are skipped.
TEST(FrontPanelTable, RowsGivenInAllLanguages) {
  struct Case {
    int index;
    const char *texts[8];
  } cases[] = {
      {10, {"[S]", "[S]", "[S]", "[E]", "[S]", "[S]", "[S]", "[S]"}},
      {11, {"[F]", "[F]", "[F]", "[F]", "[T]", "[F]", "[E]", "[F]"}},
      {12,
       {"Pause:(Y/N)", "Mise en pause:(O/N)", "Pause:(J/N)", "Pausa:(S/N)", "Stop printen:(J/N)",
        "Pausa:(S/N)", "Pause:(J/N)", "Tryb pauza:(T/N)"}},
      {43, {"YES", "OUI", "JA", "SI", "JA", "SI", "JA", "TAK"}},
      {47, {"NO", "NON", "NEIN", "NO", "NEE", "NO", "NEJ", "NIE"}},
      {50, {"Language", "Langue", "Sprache", "Idioma", "Taal", "Lingua", "Sprog", "J\xEAzyk"}},
      {51,
       {"Select the LANGUAGE", "S\xE9lection LANGUE", "SPRACHE W\xC4HLEN", "Seleccione el IDIOMA",
        "Selecteer de TAAL", "Selez. la LINGUA", "Vaelg sprog", "Wybierz j\xEAzyk"}},
      {112, {"Y", "O", "J", "S", "J", "S", "J", "T"}},
      {113, {"N", "N", "N", "N", "N", "N", "N", "N"}},
      {185,
       {"(on line)", "(en ligne)", "(on line)", "(listo)", "(on line)", "(in linea)", "(Aktiveret)",
        "(gotowa)"}},
      {195,
       {"QUILLMATIC", "QUILLMATIC", "QUILLMATIC", "QUILLMATIC", "QUILLMATIC", "QUILLMATIC", "QUILLMATIC",
        "QUILLMATIC"}},
      {58, {"NO FORMAT \r\nin memory"}},
      {38, {"0-%2.2d Range"}},
      {138, {"Ready "}},
  };
  for (const Case &c : cases)
    for (std::size_t col = 0; col < kFrontPanelLanguageCount; ++col)
      if (c.texts[col]) {
        // The column index is cast straight to the enum, so this test relies on the enum values
        // being 0..7 in that order.
        EXPECT_EQ(frontPanelText(c.index, static_cast<FrontPanelLanguage>(col)), c.texts[col])
            << "row " << c.index << " column " << col;
      }
}

TEST(FrontPanelTable, EveryLanguageFilledWhereEnglishIs) {
  for (int i = 0; i < kFrontPanelEntryCount; ++i) {
    const auto english = frontPanelText(i, FrontPanelLanguage::English);
    // These eight rows are the only ones left empty in English.
    const bool emptyRow = (i >= 6 && i <= 9) || (i >= 166 && i <= 169);
    EXPECT_EQ(english.empty(), emptyRow) << "row " << i;
    const bool englishBreaks = english.find("\r\n") != std::string_view::npos;
    const bool englishFormats = english.find('%') != std::string_view::npos;
    // Column 0 is English, the reference that each other column is compared with.
    for (std::size_t col = 1; col < kFrontPanelLanguageCount; ++col) {
      const auto text = frontPanelText(i, static_cast<FrontPanelLanguage>(col));
      // A translation is empty exactly where English is, and has a CRLF break exactly where
      // English has one.
      EXPECT_EQ(text.empty(), english.empty()) << "row " << i << " column " << col;
      EXPECT_EQ(text.find("\r\n") != std::string_view::npos, englishBreaks)
          << "row " << i << " column " << col;
      // Where English carries a printf format, each translation must keep "%2.2d" so that the same
      // argument still formats.
      if (englishFormats) {
        EXPECT_NE(text.find("%2.2d"), std::string_view::npos) << "row " << i << " column " << col;
      }
      // Front-panel texts stay short in every language.
      EXPECT_LE(text.size(), 40u) << "row " << i << " column " << col;
    }
  }
  EXPECT_TRUE(frontPanelText(-1, FrontPanelLanguage::English).empty());
  EXPECT_TRUE(frontPanelText(196, FrontPanelLanguage::English).empty());
}

// Language=Language2 selects the second name under [Language], and that name is returned as the
// current section.
TEST_F(LanguageFileTest, CurrentLanguageAndTableTexts) {
  const std::string list = path("Xdq_Lang.ini");
  writeFile("Xdq_Lang.ini",
            "[AllSettings]\r\nLanguage=Language2\r\n"
            "[Language]\r\nLanguage1=English\r\nLanguage2=Fran\xE7"
            "ais\r\n");
  EXPECT_EQ(currentLanguageSection(list),
            "Fran\xE7"
            "ais");
  // The list has no [Files] section, so no separate text file is named and the result is empty.
  EXPECT_EQ(currentFileLanguage(list), "");
  EXPECT_EQ(stringInLanguage(list,
                             "Fran\xE7"
                             "ais",
                             "50", "dflt"),
            "Langue");
  // Table keys do not depend on the list's languages: "Deutsch" still picks the German column, and
  // "Svenska" falls back to English, so row 11 gives "[F]".
  EXPECT_EQ(stringInLanguage(list, "Deutsch", "43", "dflt"), "JA");
  EXPECT_EQ(stringInLanguage(list, "Nederlands", "11", "dflt"), "[T]");
  EXPECT_EQ(stringInLanguage(list, "Svenska", "11", "dflt"), "[F]");
  // An empty name is the current language's.
  EXPECT_EQ(stringInLanguage(list, "", "43", "dflt"), "OUI");
}

// The [English] section defines keys that collide with table indexes, to show which source wins
// for each key form.
TEST_F(LanguageFileTest, KeysOutsideTheTableComeFromTheFile) {
  const std::string list = path("Xdq_Lang.ini");
  writeFile("Xdq_Lang.ini",
            "[AllSettings]\r\nLanguage=Language1\r\n"
            "[Language]\r\nLanguage1=English\r\n"
            "[English]\r\n12=file twelve\r\n12a=twelve a\r\n196=one nine six\r\n-3=minus three\r\n"
            "Empty=\r\n400=Cannot open the file\r\n");
  struct Case {
    const char *key, *def, *expected;
  } cases[] = {
      {"12", "dflt", "Pause:(Y/N)"},  // a table index ignores the file and the default
      {" 12", "dflt", "Pause:(Y/N)"},
      {"012", "dflt", "Pause:(Y/N)"},
      {"12a", "dflt", "twelve a"},
      {"196", "dflt", "one nine six"},
      {"-3", "dflt", "minus three"},
      {"400", "dflt", "Cannot open the file"},
      {"Missing", "dflt", "dflt"},
      {"Empty", "dflt", ""},  // present but empty is not missing
      {"", "dflt", "m"},      // an empty key is index 0
  };
  // The default is returned only when the key is absent from the section, not when its value is
  // empty.
  for (const Case &c : cases) EXPECT_EQ(stringInLanguage(list, "English", c.key, c.def), c.expected) << c.key;
}

// Opening the list keeps Language only when its value contains "Language" with that exact case.
// Otherwise the value becomes Language1, and a missing [AllSettings] section is appended after the
// existing text. The returned section is then Language1's name, English. In the third case,
// MyLanguage7 has no matching entry, so the name falls back to English while the file is left
// unchanged.
TEST_F(LanguageFileTest, OpeningRewritesAKeyThatIsNoLanguageKey) {
  struct Case {
    const char *before, *after;
  } cases[] = {
      {"[AllSettings]\r\nLanguage=French\r\n[Language]\r\nLanguage1=English\r\n",
       "[AllSettings]\r\nLanguage=Language1\r\n[Language]\r\nLanguage1=English\r\n"},
      {"[Language]\r\nLanguage1=English\r\n",
       "[Language]\r\nLanguage1=English\r\n[AllSettings]\r\nLanguage=Language1\r\n"},
      // Any value holding the word is a key and stays as it is.
      {"[AllSettings]\r\nLanguage=MyLanguage7\r\n", "[AllSettings]\r\nLanguage=MyLanguage7\r\n"},
      // The word is matched with its case.
      {"[AllSettings]\r\nLanguage=language2\r\n", "[AllSettings]\r\nLanguage=Language1\r\n"},
  };
  // Each case rewrites list.ini from scratch, so no case sees an earlier case's rewrite.
  for (const Case &c : cases) {
    writeFile("list.ini", c.before);
    EXPECT_EQ(currentLanguageSection(path("list.ini")), "English");
    EXPECT_EQ(readFile("list.ini"), c.after);
  }
}

// A list that does not exist reads as empty. The current section is English, there is no text file
// and no languages are listed. Table keys still answer, and other keys get the default.
TEST_F(LanguageFileTest, MissingListBehavesAsEmpty) {
  const std::string list = path("none.ini");
  EXPECT_EQ(currentLanguageSection(list), "English");
  EXPECT_EQ(currentFileLanguage(list), "");
  EXPECT_EQ(allLanguageSections(list), "");
  EXPECT_EQ(stringInLanguage(list, "", "1800", "dflt"), "dflt");
  EXPECT_EQ(stringInLanguage(list, "", "43", "dflt"), "YES");
  // The library records Language1, which creates the file.
  EXPECT_EQ(readFile("none.ini"), "[AllSettings]\r\nLanguage=Language1\r\n");
  // A list in a missing folder is read as empty and nothing is created.
  EXPECT_EQ(currentLanguageSection(path("no/such/list.ini")), "English");
  EXPECT_FALSE(std::filesystem::exists(path("no")));
}

// Language2 has an empty value, so listing stops there and gives only "English,". Selection
// searches Language1..Language98 past that gap: Italiano is Language3 and is saved as
// Language=Language3.
TEST_F(LanguageFileTest, ListingStopsAtAGapWhileSelectionDoesNot) {
  const std::string list = path("Xdq_Lang.ini");
  writeFile("Xdq_Lang.ini",
            "[AllSettings]\r\nLanguage=Language1\r\n"
            "[Language]\r\nLanguage1=English\r\nLanguage2=\r\nLanguage3=Italiano\r\n"
            "Language98=Last\r\nLanguage99=Beyond\r\n");
  EXPECT_EQ(allLanguageSections(list), "English,");

  setLanguageSection(list, "Italiano");
  EXPECT_EQ(currentLanguageSection(list), "Italiano");
  EXPECT_NE(readFile("Xdq_Lang.ini").find("Language=Language3\r\n"), std::string::npos);

  setLanguageSection(list, "Last");
  EXPECT_EQ(currentLanguageSection(list), "Last");

  // Only Language1..Language98 are offered; exact, case-sensitive names.
  for (const char *name : {"Beyond", "italiano", "Italiano ", "Nobody", ""}) {
    setLanguageSection(list, name);
    EXPECT_EQ(currentLanguageSection(list), "Last") << name;
  }
}

// Names are listed in the order of N (Language1, Language2, Language3), not in the order they
// appear in the file, and each name is followed by a comma.
TEST_F(LanguageFileTest, ListingInOrder) {
  const std::string list = path("Xdq_Lang.ini");
  writeFile("Xdq_Lang.ini", "[Language]\r\nLanguage1=English\r\nLanguage3=Three\r\nLanguage2=Deutsch\r\n");
  EXPECT_EQ(allLanguageSections(list), "English,Deutsch,Three,");
}

// The current Language2 is mapped under [Files] to Fr.ini, so non-table keys are read from that
// file. The list's own section of the same name is then ignored for them.
TEST_F(LanguageFileTest, TextsFromTheFileNamedByFiles) {
  writeFile("Xdq_Lang.ini",
            "[AllSettings]\r\nLanguage=Language2\r\n"
            "[Language]\r\nLanguage1=English\r\nLanguage2=Fran\xE7"
            "ais\r\n"
            "[Files]\r\nLanguage1=\r\nLanguage2=Fr.ini\r\n"
            "[Fran\xE7"
            "ais]\r\n1800=from the list\r\n");
  writeFile("Fr.ini",
            "[AllSettings]\r\nLanguage=Language2\r\n"
            "[Fran\xE7"
            "ais]\r\n1800=Erreur pendant l'envoi\r\n");
  const std::string list = path("Xdq_Lang.ini");
  EXPECT_EQ(currentFileLanguage(list), "Fr.ini");
  EXPECT_EQ(stringInLanguage(list,
                             "Fran\xE7"
                             "ais",
                             "1800", "dflt"),
            "Erreur pendant l'envoi");
  EXPECT_EQ(stringInLanguage(list, "", "1800", "dflt"), "Erreur pendant l'envoi");
  // A key missing from the text file gives the default; there is no fallback to the list's own
  // "from the list" value.
  EXPECT_EQ(stringInLanguage(list,
                             "Fran\xE7"
                             "ais",
                             "1801", "dflt"),
            "dflt");
  // Table keys still come from the table even when a text file is in use.
  EXPECT_EQ(stringInLanguage(list,
                             "Fran\xE7"
                             "ais",
                             "47", "dflt"),
            "NON");

  // The text file, opened like a list, gets a current key when it has none.
  writeFile("Fr.ini",
            "[Fran\xE7"
            "ais]\r\n1800=x\r\n");
  EXPECT_EQ(stringInLanguage(list,
                             "Fran\xE7"
                             "ais",
                             "1800", "dflt"),
            "x");
  // Fr.ini had no [AllSettings], so reading it appended one selecting Language1 after its own
  // text.
  EXPECT_EQ(readFile("Fr.ini"),
            "[Fran\xE7"
            "ais]\r\n1800=x\r\n[AllSettings]\r\nLanguage=Language1\r\n");

  // The list without a Files entry for the current language reads itself.
  setLanguageSection(list, "English");
  // Language1's [Files] value is empty, so no separate text file is named.
  EXPECT_EQ(currentFileLanguage(list), "");
}

// A relative list path is taken from the current directory. The text file named under [Files] is
// looked up beside the list, so sub/De.lng answers for the sub list and En.lng for the top one.
// Neither list has [AllSettings], so Language1 is current in each.
TEST_F(LanguageFileTest, RelativeListPathsUseTheCurrentDirectory) {
  std::filesystem::create_directories(dir_ / "sub");
  writeFile("sub/Xdq_Lang.ini", "[Language]\r\nLanguage1=Deutsch\r\n[Files]\r\nLanguage1=De.lng\r\n");
  writeFile("sub/De.lng", "[Deutsch]\r\n300=Fehler\r\n");
  writeFile("Xdq_Lang.ini", "[Language]\r\nLanguage1=English\r\n[Files]\r\nLanguage1=En.lng\r\n");
  writeFile("En.lng", "[English]\r\n300=Error\r\n");
  // The relative paths below are resolved against dir_ while cd is in scope.
  CurrentDirectory cd(dir_);
  EXPECT_EQ(stringInLanguage("sub/Xdq_Lang.ini", "", "300", "dflt"), "Fehler");
  EXPECT_EQ(stringInLanguage("Xdq_Lang.ini", "", "300", "dflt"), "Error");
  EXPECT_EQ(currentLanguageSection("sub/Xdq_Lang.ini"), "Deutsch");
}

// A list that cannot be read as one is an empty list to every export, and
// is never written over.
TEST_F(LanguageFileTest, HostileListsReadAsEmptyAndAreKept) {
  ASSERT_EQ(::mkfifo(path("fifo.ini").c_str(), 0666), 0);  // no writer: a blocking open would hang
  std::filesystem::create_directory(path("folder.ini"));
  // A symlink to /dev/zero gives content that never ends.
  std::filesystem::create_symlink("/dev/zero", path("zero.ini"));
  // The header is 31 bytes, so with the padding the file is just over 1 MB; the size check below
  // shows that it is not rewritten.
  writeFile("big.ini", "[Language]\r\nLanguage1=Deutsch\r\n" + std::string(1 << 20, ';'));
  for (const char *name : {"fifo.ini", "folder.ini", "zero.ini", "big.ini"}) {
    const std::string list = path(name);
    // The entry's type is recorded first so that the check after the calls catches any replacement
    // of the fifo, folder or link by a regular file.
    const auto type = std::filesystem::symlink_status(list).type();
    EXPECT_EQ(currentLanguageSection(list), "English") << name;
    EXPECT_EQ(allLanguageSections(list), "") << name;
    // This call would change a readable list, so the checks after it show that none of these lists
    // is written.
    setLanguageSection(list, "Deutsch");
    EXPECT_EQ(stringInLanguage(list, "", "43", "dflt"), "YES") << name;
    EXPECT_EQ(std::filesystem::symlink_status(list).type(), type) << name;
  }
  // The big list has no [AllSettings] section, yet it keeps its exact size, so it was not
  // rewritten.
  EXPECT_EQ(std::filesystem::file_size(path("big.ini")), 31u + (1u << 20));
  EXPECT_TRUE(std::filesystem::is_empty(path("folder.ini")));
}

// The list is rewritten aside and put in place whole: a disk that fills up
// part way leaves the previous list as it was.
TEST_F(LanguageFileTest, AFullDiskLeavesTheListWhole) {
  const std::string before =
      "[AllSettings]\r\nLanguage=Language1\r\n[Language]\r\n"
      "Language1=English\r\nLanguage2=Deutsch\r\n" +
      std::string(6000, ';') + "\r\n";
  writeFile("Xdq_Lang.ini", before);
  // Makes the next replacing write fail with ENOSPC; after the failed selection, the list must
  // read back byte for byte.
  platform::failNextReplaceWrite(ENOSPC, 4096);
  setLanguageSection(path("Xdq_Lang.ini"), "Deutsch");
  EXPECT_EQ(readFile("Xdq_Lang.ini"), before);

  // A real full file system where the test may mount one.
  const std::string small = path("small");
  std::filesystem::create_directory(small);
  // Mounting needs privileges, so without them only the simulated failure above is tested.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "no tmpfs to mount here: " << std::strerror(errno);
  // The guard detaches the tmpfs when the test leaves this scope, including after a failed
  // expectation.
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  writeFile("small/Xdq_Lang.ini", before);
  // Room for the list once, not twice.
  writeFile("small/filler", std::string(16 * 1024 - 2 * 4096 - before.size() + 1, 'f'));
  setLanguageSection(path("small/Xdq_Lang.ini"), "Deutsch");
  EXPECT_EQ(readFile("small/Xdq_Lang.ini"), before);
  // With the filler gone the same selection succeeds, so the failure above left the file system
  // usable.
  std::filesystem::remove(path("small/filler"));
  setLanguageSection(path("small/Xdq_Lang.ini"), "Deutsch");
  EXPECT_EQ(currentLanguageSection(path("small/Xdq_Lang.ini")), "Deutsch");
}

// joinFolder leaves exactly one '/' between folder and name, returns a name unchanged when the
// folder is empty, and ends in '/' when the name is empty. folderOf keeps everything before the
// last '/', "/" for a file at the root and "" when there is no '/'. resolvePath prefixes the
// current directory only to relative paths.
TEST(PathRule, JoinsWithOneSeparator) {
  struct Case {
    const char *folder, *name, *joined;
  } cases[] = {
      {"/app", "Fr.ini", "/app/Fr.ini"},
      {"/app/", "Fr.ini", "/app/Fr.ini"},
      {"/app", "/Fr.ini", "/app/Fr.ini"},
      {"/app/", "/Fr.ini", "/app/Fr.ini"},
      {"", "Fr.ini", "Fr.ini"},
      {"/", "Fr.ini", "/Fr.ini"},
      {"/app", "", "/app/"},
  };
  for (const Case &c : cases) EXPECT_EQ(joinFolder(c.folder, c.name), c.joined);
  EXPECT_EQ(folderOf("/app/Xdq_Lang.ini"), "/app");
  EXPECT_EQ(folderOf("/Xdq_Lang.ini"), "/");
  EXPECT_EQ(folderOf("Xdq_Lang.ini"), "");
  EXPECT_EQ(resolvePath("/abs/x.ini"), "/abs/x.ini");
  EXPECT_EQ(resolvePath("x.ini"), (std::filesystem::current_path() / "x.ini").string());
}

}  // namespace
}  // namespace ziva::text
