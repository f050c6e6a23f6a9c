// Language lookups over arbitrary list and text files. The input is four
// parts separated by NUL bytes: the list file, the text file, the display
// name and the text key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "text/language_file.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, gone when the process ends.
struct Scratch {
  fs::path dir = fs::temp_directory_path() / ("language_lookup_" + std::to_string(::getpid()));
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const fs::path &scratch() {
  static const Scratch folder;
  return folder.dir;
}

void writeFile(const fs::path &file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view input(reinterpret_cast<const char *>(data), size);
  // A list may name its text files relative to its folder; keep every file
  // the lookup opens (and may write) inside the scratch folder.
  if (input.find("..") != std::string_view::npos) return 0;

  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t nul = input.find('\0', start);
    if (nul == std::string_view::npos) break;
    parts.push_back(input.substr(start, nul - start));
    start = nul + 1;
  }
  parts.push_back(input.substr(std::min(start, input.size())));
  parts.resize(4);

  const fs::path list = scratch() / "Xdq_Lang.ini";
  writeFile(list, parts[0]);
  // Whatever name the list gives its text files, a few likely ones exist.
  for (const char *name : {"Fr.ini", "text.lng", "x"}) writeFile(scratch() / name, parts[1]);

  using namespace ziva::text;
  const std::string name(parts[2]), key(parts[3]);
  const std::string listPath = list.string();

  const std::string all = allLanguageSections(listPath);
  if (all.size() > 32767) std::abort();
  const std::string section = currentLanguageSection(listPath);
  (void)currentFileLanguage(listPath);
  const std::string text = stringInLanguage(listPath, name, key, "default");
  if (const auto index = frontPanelIndex(key)) {
    if (*index < 0 || *index >= kFrontPanelEntryCount) std::abort();
  } else if (text.size() > kLanguageValueMax) {
    std::abort();
  }
  setLanguageSection(listPath, name);
  (void)stringInLanguage(listPath, {}, key, {});
  return 0;
}
