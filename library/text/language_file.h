// Language texts: the list of languages a client offers, the current choice
// kept in that list file, and the numbered texts of each language. Numeric
// keys 0..195 select the built-in front-panel table instead of a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/front_panel_table.h"

namespace ziva::text {

// Profile values are read up to this many characters.
inline constexpr std::size_t kLanguageValueMax = 1023;
// Numbered list keys run from Language1 to this one.
inline constexpr int kLanguageKeyLast = 98;

// One open list (or text) file; every operation opens its own.
class LanguageFile {
 public:
  // Opens `path` for the language `displayName`; an empty name takes the
  // current language's name from the list. Makes sure the file records a
  // current key, writing Language1 when it records none.
  LanguageFile(std::string_view path, std::string_view displayName);

  const std::string &profilePath() const { return profilePath_; }
  const std::string &languageName() const { return languageName_; }
  const std::string &textFileName() const { return textFileName_; }

  // The key (Language<N>) of the current language.
  std::string currentKey() const;

  std::string read(std::string_view section, std::string_view key, std::string_view def = {}) const;
  void write(std::string_view section, std::string_view key, std::string_view value) const;

 private:
  std::string profilePath_;
  std::string languageName_;
  std::string textFileName_;
};

// "Language" followed by the number.
std::string languageKey(int number);

// The text file name of the current language (empty when the list names none).
std::string currentFileLanguage(std::string_view listPath);
// The display name of the current language.
std::string currentLanguageSection(std::string_view listPath);
// Display names in list order up to the first gap, each followed by a comma.
std::string allLanguageSections(std::string_view listPath);
// Makes the language of `displayName` current; no list entry, no change.
void setLanguageSection(std::string_view listPath, std::string_view displayName);
// The text `key` of language `displayName`, `def` when a file lacks it.
std::string stringInLanguage(std::string_view listPath, std::string_view displayName, std::string_view key,
                             std::string_view def);

// The table index a key names: no letters, and its leading integer in 0..195.
std::optional<int> frontPanelIndex(std::string_view key);
// The table column for a display name, by fragments of its upper-case form.
FrontPanelLanguage frontPanelColumn(std::string_view displayName);

}  // namespace ziva::text
