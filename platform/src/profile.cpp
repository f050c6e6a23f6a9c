#include "platform/profile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/files.h"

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

using Lines = std::vector<Line>;

std::vector<Line> parseLines(const std::string &content) {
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

// The last files parsed, so that a run of lookups parses each file once.
// An entry is trusted only while the file's stamp is unchanged, and only for
// a file that had been still for a while when it was read: a change within
// the same clock tick could keep every part of the stamp.
class ParsedFiles {
 public:
  // The file's lines, or the error that refused it (ENOENT when missing).
  std::shared_ptr<const Lines> load(const char *file, int &error) {
    FileStamp stamp;
    error = fileStamp(file, stamp);
    if (error) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry &e : entries_)
      if (e.lines && e.path == file && e.stamp == stamp) {
        e.used = ++clock_;
        return e.lines;
      }
    std::string content;
    error = readRegularFile(file, kProfileFileLimit, content);
    if (error) return nullptr;
    auto lines = std::make_shared<const Lines>(parseLines(content));
    // The stamp was taken before the read: a later change shows as another.
    if (fileSettled(stamp, kStillSeconds) && lines->size() <= kMaxCachedLines) {
      Entry *slot = &entries_[0];
      for (Entry &e : entries_)
        if (e.path == file || (slot->path != file && e.used < slot->used)) slot = &e;
      *slot = Entry{file, stamp, lines, ++clock_};
    }
    return lines;
  }

 private:
  static constexpr int kStillSeconds = 2;
  // Keeps what the cache holds small whatever the files: a language file
  // has a few thousand lines.
  static constexpr std::size_t kMaxCachedLines = 20000;
  struct Entry {
    std::string path;
    FileStamp stamp;
    std::shared_ptr<const Lines> lines;
    unsigned long used = 0;
  };
  std::mutex mutex_;
  std::array<Entry, 8> entries_;
  unsigned long clock_ = 0;
};

ParsedFiles &parsedFiles() {
  static ParsedFiles files;
  return files;
}

// The file's lines; a missing or refused file has none.
std::shared_ptr<const Lines> loadLines(const char *file) {
  int error = 0;
  return parsedFiles().load(file, error);
}

// The lines to change for a write: none for a missing file; a file that is
// there but cannot be read is not replaced.
std::optional<Lines> linesToWrite(const char *file) {
  int error = 0;
  auto lines = parsedFiles().load(file, error);
  if (lines) return *lines;
  if (error == ENOENT) return Lines{};
  return std::nullopt;
}

bool saveLines(const char *file, const std::vector<Line> &lines) {
  std::string out;
  for (const Line &l : lines) {
    out += l.raw;
    out += "\r\n";
  }
  return replaceFile(file, out) == 0;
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

// The lines of the first section named `section`: [first, end), empty when none.
std::pair<std::size_t, std::size_t> sectionLines(const Lines *lines, const char *section) {
  if (!lines) return {0, 0};
  const std::size_t header = findSection(*lines, trim(section));
  if (header == lines->size()) return {0, 0};
  return {header + 1, sectionEnd(*lines, header)};
}

// One key's value among a section's lines; null when it is not there.
const std::string *valueOf(const Lines *lines, std::pair<std::size_t, std::size_t> in, const char *key) {
  for (std::size_t i = in.first; i < in.second; ++i)
    if ((*lines)[i].kind == Line::Entry && equalNoCase((*lines)[i].name, trim(key)))
      return &(*lines)[i].value;
  return nullptr;
}

}  // namespace

uint32_t GetPrivateProfileStringA(const char *section, const char *key, const char *def, char *buf,
                                  uint32_t size, const char *file) {
  if (!file) return copyOut(trimmedDefault(def), buf, size);
  if (!section) return copyList(profileSections(file), buf, size);
  if (!key) return copyList(profileKeys(file, section), buf, size);
  const auto lines = loadLines(file);
  const std::string *value = valueOf(lines.get(), sectionLines(lines.get(), section), key);
  if (value) return copyOut(*value, buf, size);
  return copyOut(trimmedDefault(def), buf, size);
}

int WritePrivateProfileStringA(const char *section, const char *key, const char *value, const char *file) {
  if (!section || !file) return 0;
  std::optional<Lines> loaded = linesToWrite(file);
  if (!loaded) return 0;
  Lines &lines = *loaded;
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

int profileFileError(const std::string &file) {
  int error = 0;
  parsedFiles().load(file.c_str(), error);
  return error;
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

uint32_t GetProfileStringA(const char *section, const char *key, const char *def, char *buf, uint32_t size) {
  return GetPrivateProfileStringA(section, key, def, buf, size, userProfilePath().c_str());
}
#endif

std::string readProfileString(const std::string &file, std::string_view section, std::string_view key,
                              std::string_view def, std::size_t maxLength) {
  std::string buf(maxLength + 1, '\0');
  std::string s(section), k(key), d(def);
  uint32_t n = GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buf.data(),
                                        static_cast<uint32_t>(buf.size()), file.c_str());
  buf.resize(n);
  return buf;
}

ProfileSnapshot::ProfileSnapshot(const std::string &file) : lines_(loadLines(file.c_str())) {}

std::string ProfileSnapshot::read(std::string_view section, std::string_view key, std::string_view def,
                                  std::size_t maxLength) const {
  // The names end at a NUL, as the C strings readProfileString passes on do.
  const std::string s(section), k(key), d(def);
  const auto *lines = static_cast<const Lines *>(lines_.get());
  const std::string *value = valueOf(lines, sectionLines(lines, s.c_str()), k.c_str());
  if (value) return value->substr(0, maxLength);
  return trimmedDefault(d.c_str()).substr(0, maxLength);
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
