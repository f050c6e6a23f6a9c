// The library shows exactly the functions its public header declares.
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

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

TEST(ExportList, EqualsHeaderDeclarations) {
  const std::set<std::string> declared = headerExports();
  ASSERT_GT(declared.size(), 50u) << "header not read: " << ZIVA_PUBLIC_HEADER;
  const std::set<std::string> visible = libraryExports();
  ASSERT_FALSE(visible.empty()) << "nm found nothing in " << ZIVA_LIBRARY_FILE;
  for (const std::string &name : declared) EXPECT_TRUE(visible.count(name)) << "not exported: " << name;
  for (const std::string &name : visible) EXPECT_TRUE(declared.count(name)) << "not declared: " << name;
}

}  // namespace
