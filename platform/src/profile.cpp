#include "platform/profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace platform {
namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

std::string unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// One line of a profile file, kept with its original bytes so that a write
// can leave every other line exactly as it was.
struct Line {
  std::string raw;  // without its line end
  enum Kind { Other, Section, Entry } kind = Other;
  std::string name;   // section name or key, trimmed
  std::string value;  // entry value, trimmed and unquoted
};

Line parseLine(std::string raw) {
  Line line;
  line.raw = std::move(raw);
  std::string_view t = trim(line.raw);
  if (!t.empty() && t.front() == '[') {
    auto close = t.find(']');
    line.kind = Line::Section;
    line.name = std::string(trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1)));
    return line;
  }
  auto eq = t.find('=');
  if (eq != std::string_view::npos) {
    line.kind = Line::Entry;
    line.name = std::string(trim(t.substr(0, eq)));
    line.value = unquote(trim(t.substr(eq + 1)));
  }
  return line;
}

std::optional<std::vector<Line>> loadLines(const char *file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    std::size_t next = end == std::string::npos ? content.size() : end + 1;
    if (end == std::string::npos) end = content.size();
    std::size_t stop = end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.push_back(parseLine(content.substr(start, stop - start)));
    start = next;
  }
  return lines;
}

bool saveLines(const char *file, const std::vector<Line> &lines) {
  std::string out;
  for (const Line &l : lines) {
    out += l.raw;
    out += "\r\n";
  }
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

// Index of the first section header named `section`, or lines.size().
std::size_t findSection(const std::vector<Line> &lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Section && equalNoCase(lines[i].name, section)) return i;
  return lines.size();
}

// One past the last line that belongs to the section starting at `header`.
std::size_t sectionEnd(const std::vector<Line> &lines, std::size_t header) {
  std::size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Line::Section) ++i;
  return i;
}

uint32_t copyOut(const std::string &text, char *buf, uint32_t size) {
  if (!buf || size == 0) return 0;
  uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(text.size(), size - 1));
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return n;
}

// Copies a list of names as NUL-separated items ended by a second NUL.
uint32_t copyList(const std::vector<std::string> &items, char *buf, uint32_t size) {
  if (!buf || size == 0) return 0;
  if (size == 1) {
    buf[0] = '\0';
    return 0;
  }
  uint32_t pos = 0;
  for (const std::string &item : items) {
    if (pos + item.size() + 2 > size) {  // this item, its NUL and the list's
      // Cut: what fits of the item, then the two NULs in the last two bytes.
      const uint32_t room = pos < size - 2 ? size - 2 - pos : 0;
      std::memcpy(buf + pos, item.data(), std::min<std::size_t>(room, item.size()));
      buf[size - 2] = '\0';
      buf[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buf + pos, item.data(), item.size());
    pos += static_cast<uint32_t>(item.size());
    buf[pos++] = '\0';
  }
  buf[pos] = '\0';
  return pos;
}

std::string trimmedDefault(const char *def) {
  if (!def) return {};
  std::string_view d(def);
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
  return std::string(d);
}

}  // namespace

uint32_t GetPrivateProfileStringA(const char *section, const char *key, const char *def, char *buf,
                                  uint32_t size, const char *file) {
  if (!file) return copyOut(trimmedDefault(def), buf, size);
  auto lines = loadLines(file);
  if (!section) return copyList(lines ? profileSections(file) : std::vector<std::string>{}, buf, size);
  if (!key) return copyList(lines ? profileKeys(file, section) : std::vector<std::string>{}, buf, size);
  if (lines) {
    std::size_t header = findSection(*lines, trim(section));
    if (header < lines->size()) {
      std::size_t end = sectionEnd(*lines, header);
      for (std::size_t i = header + 1; i < end; ++i)
        if ((*lines)[i].kind == Line::Entry && equalNoCase((*lines)[i].name, trim(key)))
          return copyOut((*lines)[i].value, buf, size);
    }
  }
  return copyOut(trimmedDefault(def), buf, size);
}

int WritePrivateProfileStringA(const char *section, const char *key, const char *value,
                               const char *file) {
  if (!section || !file) return 0;
  std::vector<Line> lines = loadLines(file).value_or(std::vector<Line>{});
  std::string_view sec = trim(section);
  std::size_t header = findSection(lines, sec);

  if (!key) {  // delete the whole section
    if (header < lines.size())
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                  lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd(lines, header)));
    return saveLines(file, lines) ? 1 : 0;
  }
  std::string_view k = trim(key);
  if (header == lines.size()) {
    if (!value) return 1;  // nothing to delete
    lines.push_back(parseLine("[" + std::string(sec) + "]"));
    lines.push_back(parseLine(std::string(k) + "=" + value));
    return saveLines(file, lines) ? 1 : 0;
  }
  std::size_t end = sectionEnd(lines, header);
  for (std::size_t i = header + 1; i < end; ++i) {
    if (lines[i].kind == Line::Entry && equalNoCase(lines[i].name, k)) {
      if (value)
        lines[i] = parseLine(lines[i].name + "=" + value);
      else
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
      return saveLines(file, lines) ? 1 : 0;
    }
  }
  if (!value) return 1;
  // A new key goes after the section's last non-blank line.
  std::size_t at = end;
  while (at > header + 1 && trim(lines[at - 1].raw).empty()) --at;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), parseLine(std::string(k) + "=" + value));
  return saveLines(file, lines) ? 1 : 0;
}

#if !defined(_WIN32)  // Windows keeps the user's profile itself (user_profile_windows.cpp).
std::string userProfilePath() {
  std::string dir;
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    dir = xdg;
  else if (const char *home = std::getenv("HOME"); home && *home)
    dir = std::string(home) + "/.config";
  else
    dir = ".config";
  return dir + "/Ziva_XDQ/win.ini";
}

uint32_t GetProfileStringA(const char *section, const char *key, const char *def, char *buf,
                           uint32_t size) {
  return GetPrivateProfileStringA(section, key, def, buf, size, userProfilePath().c_str());
}
#endif

std::string readProfileString(const std::string &file, std::string_view section,
                              std::string_view key, std::string_view def, std::size_t maxLength) {
  std::string buf(maxLength + 1, '\0');
  std::string s(section), k(key), d(def);
  uint32_t n = GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buf.data(),
                                        static_cast<uint32_t>(buf.size()), file.c_str());
  buf.resize(n);
  return buf;
}

bool writeProfileString(const std::string &file, std::string_view section, std::string_view key,
                        std::string_view value) {
  std::string s(section), k(key), v(value);
  return WritePrivateProfileStringA(s.c_str(), k.c_str(), v.c_str(), file.c_str()) != 0;
}

std::vector<std::string> profileKeys(const std::string &file, std::string_view section) {
  std::vector<std::string> keys;
  auto lines = loadLines(file.c_str());
  if (!lines) return keys;
  std::size_t header = findSection(*lines, trim(section));
  if (header == lines->size()) return keys;
  std::size_t end = sectionEnd(*lines, header);
  for (std::size_t i = header + 1; i < end; ++i)
    if ((*lines)[i].kind == Line::Entry) keys.push_back((*lines)[i].name);
  return keys;
}

std::vector<std::string> profileSections(const std::string &file) {
  std::vector<std::string> names;
  auto lines = loadLines(file.c_str());
  if (!lines) return names;
  for (const Line &l : *lines)
    if (l.kind == Line::Section) names.push_back(l.name);
  return names;
}

}  // namespace platform
