// The library shows exactly the functions its public header declares, by
// their plain names.
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "abi/client_loader.h"

namespace {

std::set<std::string> headerExports() {
  std::ifstream in(ZIVA_PUBLIC_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  // Comments first, so that words in them never count.
  const std::string all = std::regex_replace(text.str(), std::regex(R"(/\*[^*]*\*+([^/*][^*]*\*+)*/)"), " ");
  // A declaration starts a line (the macro's own #define does not) and may
  // wrap; the name is the word right before the first "(".
  const std::regex declaration(R"((^|\n)[ \t]*XDQ_API\s+[^;(]*?\b(\w+)\s*\()");
  std::set<std::string> names;
  for (std::sregex_iterator it(all.begin(), all.end(), declaration), end; it != end; ++it) {
    names.insert((*it)[2]);
  }
  return names;
}

#if defined(_WIN32)
// The names in the export directory of the DLL as the loader mapped it.
std::set<std::string> libraryExports() {
  std::set<std::string> names;
  HMODULE module = static_cast<HMODULE>(client_load(ZIVA_LIBRARY_FILE));
  if (module == nullptr) return names;
  const auto *base = reinterpret_cast<const unsigned char *>(module);
  const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
  const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (entry.Size != 0) {
    const auto *exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY *>(base + entry.VirtualAddress);
    const auto *nameOffsets = reinterpret_cast<const DWORD *>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
      names.insert(reinterpret_cast<const char *>(base + nameOffsets[i]));
  }
  client_unload(module);
  return names;
}
#else
std::set<std::string> libraryExports() {
  std::set<std::string> names;
  const std::string command = std::string("nm -D --defined-only '") + ZIVA_LIBRARY_FILE + "'";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (!(fields >> address >> type >> name)) continue;
    // Version nodes (type A) are bookkeeping of the export list, not symbols.
    if (type == "A") continue;
    names.insert(name.substr(0, name.find('@')));
  }
  pclose(pipe);
  return names;
}
#endif

TEST(ExportList, EqualsHeaderDeclarations) {
  const std::set<std::string> declared = headerExports();
  ASSERT_GT(declared.size(), 50u) << "header not read: " << ZIVA_PUBLIC_HEADER;
  const std::set<std::string> visible = libraryExports();
  ASSERT_FALSE(visible.empty()) << "no exports found in " << ZIVA_LIBRARY_FILE;
  for (const std::string &name : declared) EXPECT_TRUE(visible.count(name)) << "not exported: " << name;
  for (const std::string &name : visible) EXPECT_TRUE(declared.count(name)) << "not declared: " << name;
}

}  // namespace
