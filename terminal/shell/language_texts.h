// Numbered texts of the terminal, looked up through the library in the
// current language. A text that cannot be found reads "??" and its number.
#pragma once

#include <cstdint>
#include <string>

namespace vastrel {

class ZivaLibrary;

class LanguageTexts {
 public:
  static constexpr const char *kListFileName = "Xdq_Lang.ini";

  explicit LanguageTexts(ZivaLibrary &library);

  // 0 was ready, 1 initialised now, 2 the library names no language
  // (the section holds "?"), 3 the initialisation failed.
  int Initialise();
  std::string GetLanguageText(const std::string &id);

  // Forgets the current language so the next lookup initialises again
  // (after the user picks another language).
  void Reset();

  const std::string &section() const { return section_; }
  const std::string &stringsFile() const { return stringsFile_; }
  std::string listFile() const;
  // Windows character set number of the language; -1 when none.
  int16_t charset() const { return charset_; }

 private:
  ZivaLibrary &library_;
  std::string section_;
  std::string stringsFile_;
  int16_t charset_ = -1;
  bool initialising_ = false;
};

// The terminal's texts, from the library in the program folder.
LanguageTexts &Language();
std::string GetLanguageText(const std::string &id);
std::string GetLanguageText(int id);

}  // namespace vastrel
