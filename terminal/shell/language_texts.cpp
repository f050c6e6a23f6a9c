#include "shell/language_texts.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "shell/ini_reader.h"
#include "shell/program_folder.h"
#include "shell/ziva_library.h"

namespace vastrel {
namespace {

std::string missingText(const std::string &id) { return "??" + id; }

// A charset is a whole 16-bit number; anything else configures none.
int16_t charsetOf(const std::string &value) {
  const char *begin = value.c_str();
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(begin, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == begin || *end != '\0' || errno == ERANGE || n < INT16_MIN || n > INT16_MAX) return -1;
  return static_cast<int16_t>(n);
}

}  // namespace

LanguageTexts::LanguageTexts(ZivaLibrary &library) : library_(library) {}

// The list holds the language chosen, so it is one of the files we write.
std::string LanguageTexts::listFile() const { return InUserFilesFolder(kListFileName); }

void LanguageTexts::Reset() {
  section_.clear();
  stringsFile_.clear();
  charset_ = -1;
}

int LanguageTexts::Initialise() {
  if (!section_.empty()) return 0;
  const std::string list = listFile();
  const auto section = library_.LanguageCurrentSection(list);
  if (!section) return 3;
  // A name with "?" is no language: keep asking on later lookups.
  if (section->find('?') != std::string::npos) return 2;
  const auto file = library_.LanguageCurrentFile(list);
  if (!file) return 3;
  const std::string strings = file->empty() ? list : JoinPath(ProgramFolder(), *file);

  int16_t charset = -1;
  // The charset reader may itself report a missing file with texts; the
  // guard keeps that report from initialising again.
  initialising_ = true;
  if (FileExists(strings)) {
    const std::string key = ReadIniValue(list, "AllSettings", "Language");
    if (!key.empty()) {
      const std::string value = ReadIniValue(list, "Charset", key);
      if (!value.empty()) charset = charsetOf(value);
    }
  }
  initialising_ = false;
  section_ = *section;
  stringsFile_ = strings;
  charset_ = charset;
  return 1;
}

std::string LanguageTexts::GetLanguageText(const std::string &id) {
  if (initialising_) return missingText(id);
  const int status = Initialise();
  if (status == 2 || status == 3) return missingText(id);
  const auto text = library_.LanguageString(stringsFile_, section_, id);
  if (!text || text->empty()) return missingText(id);
  return *text;
}

LanguageTexts &Language() {
  static LanguageTexts texts(ZivaLibrary::instance());
  return texts;
}

std::string GetLanguageText(const std::string &id) { return Language().GetLanguageText(id); }
std::string GetLanguageText(int id) { return GetLanguageText(std::to_string(id)); }

}  // namespace vastrel
