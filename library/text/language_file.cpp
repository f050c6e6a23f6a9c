#include "text/language_file.h"

#include <array>
#include <climits>

#include "platform/profile.h"
#include "text/path_rule.h"

namespace ziva::text {

namespace {

constexpr std::string_view kSettingsSection = "AllSettings";
constexpr std::string_view kLanguageSection = "Language";
constexpr std::string_view kFilesSection = "Files";
constexpr std::string_view kKeyWord = "Language";
constexpr std::string_view kDefaultLanguageName = "English";

// The listing's length travels back as a 16-bit count.
constexpr std::size_t kListingMax = 32767;

// Letters of Windows-1252 that have an upper- or lower-case partner.
bool hasCaseForm(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F: return true;
    default: break;
  }
  return (c >= 0xC0 && c <= 0xFE && c != 0xD7 && c != 0xDF && c != 0xF7) || c == 0xFF;
}

// The C library's text-to-integer rule: blanks, a sign, digits; no digits
// gives 0. Saturates instead of overflowing.
long leadingInteger(std::string_view text) {
  std::size_t i = 0;
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (i < text.size() && space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < INT_MAX) value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

struct ColumnFragment {
  std::string_view fragment;
  FrontPanelLanguage language;
};

// Tested in this order; the first fragment found in the name wins.
constexpr std::array<ColumnFragment, 16> kColumnFragments{{
    {"FRAN", FrontPanelLanguage::French},
    {"FREN", FrontPanelLanguage::French},
    {"DEU", FrontPanelLanguage::German},
    {"ALLE", FrontPanelLanguage::German},
    {"GERM", FrontPanelLanguage::German},
    {"SPA", FrontPanelLanguage::Spanish},
    {"ESP", FrontPanelLanguage::Spanish},
    {"DUT", FrontPanelLanguage::Dutch},
    {"HOL", FrontPanelLanguage::Dutch},
    {"NED", FrontPanelLanguage::Dutch},
    {"NET", FrontPanelLanguage::Dutch},
    {"ITA", FrontPanelLanguage::Italian},
    {"DAN", FrontPanelLanguage::Danish},
    {"DEN", FrontPanelLanguage::Danish},
    {"DK", FrontPanelLanguage::Danish},
    {"POL", FrontPanelLanguage::Polish},
}};

}  // namespace

std::string languageKey(int number) { return std::string(kKeyWord) + std::to_string(number); }

LanguageFile::LanguageFile(std::string_view path, std::string_view displayName)
    : profilePath_(resolvePath(path)), languageName_(displayName) {
  // A file that records its current key is read once for all three lookups.
  const platform::ProfileSnapshot file(profilePath_);
  const std::string recorded = file.read(kSettingsSection, kKeyWord, {}, kLanguageValueMax);
  if (recorded.find(kKeyWord) != std::string::npos) {
    if (languageName_.empty())
      languageName_ = file.read(kLanguageSection, recorded, kDefaultLanguageName, kLanguageValueMax);
    textFileName_ = file.read(kFilesSection, recorded, {}, kLanguageValueMax);
    return;
  }
  // Else the key is written first, and the file read again after it.
  std::string key = currentKey();
  if (languageName_.empty()) languageName_ = read(kLanguageSection, key, kDefaultLanguageName);
  key = currentKey();
  textFileName_ = read(kFilesSection, key);
}

std::string LanguageFile::currentKey() const {
  std::string key = read(kSettingsSection, kKeyWord);
  if (key.find(kKeyWord) != std::string::npos) return key;
  key = languageKey(1);
  write(kSettingsSection, kKeyWord, key);
  return key;
}

std::string LanguageFile::read(std::string_view section, std::string_view key, std::string_view def) const {
  return platform::readProfileString(profilePath_, section, key, def, kLanguageValueMax);
}

void LanguageFile::write(std::string_view section, std::string_view key, std::string_view value) const {
  // A list in a missing or read-only folder keeps no choice; reads go on.
  (void)platform::writeProfileString(profilePath_, section, key, value);
}

std::string currentFileLanguage(std::string_view listPath) {
  return LanguageFile(listPath, {}).textFileName();
}

std::string currentLanguageSection(std::string_view listPath) {
  return LanguageFile(listPath, {}).languageName();
}

std::string allLanguageSections(std::string_view listPath) {
  const LanguageFile list(listPath, {});
  // One reading for every key: a list too fresh to stay parsed would
  // otherwise be read again for each.
  const platform::ProfileSnapshot file(list.profilePath());
  std::string names;
  for (int n = 1; n <= kLanguageKeyLast; ++n) {
    const std::string name = file.read(kLanguageSection, languageKey(n), {}, kLanguageValueMax);
    if (name.empty()) break;
    if (names.size() + name.size() + 1 > kListingMax) break;
    names += name;
    names += ',';
  }
  return names;
}

void setLanguageSection(std::string_view listPath, std::string_view displayName) {
  const LanguageFile list(listPath, {});
  // An empty name names no language; it must not pick a gap in the list.
  if (displayName.empty()) return;
  const platform::ProfileSnapshot file(list.profilePath());
  for (int n = 1; n <= kLanguageKeyLast; ++n) {
    if (file.read(kLanguageSection, languageKey(n), {}, kLanguageValueMax) == displayName) {
      list.write(kSettingsSection, kKeyWord, languageKey(n));
      return;
    }
  }
}

std::string stringInLanguage(std::string_view listPath, std::string_view displayName, std::string_view key,
                             std::string_view def) {
  LanguageFile file(listPath, displayName);
  if (!file.textFileName().empty()) {
    const std::string textPath = joinFolder(folderOf(file.profilePath()), file.textFileName());
    // The name the list resolved, so that an empty name still finds the
    // current language's section in its text file.
    file = LanguageFile(textPath, file.languageName());
  }
  if (const auto index = frontPanelIndex(key))
    return std::string(frontPanelText(*index, frontPanelColumn(file.languageName())));
  return file.read(file.languageName(), key, def);
}

std::optional<int> frontPanelIndex(std::string_view key) {
  for (char c : key)
    if (hasCaseForm(static_cast<unsigned char>(c))) return std::nullopt;
  const long value = leadingInteger(key);
  if (value < 0 || value >= kFrontPanelEntryCount) return std::nullopt;
  return static_cast<int>(value);
}

FrontPanelLanguage frontPanelColumn(std::string_view displayName) {
  std::string upper(displayName);
  for (char &c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const ColumnFragment &f : kColumnFragments)
    if (upper.find(f.fragment) != std::string::npos) return f.language;
  return FrontPanelLanguage::English;
}

}  // namespace ziva::text
