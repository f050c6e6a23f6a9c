// Profile files ("ini" files) with the semantics of the Windows private
// profile functions: section and key names compare case-insensitively, blanks
// around names and values are trimmed, a value in matching quotes loses them,
// the first matching section and key win, and a write changes only the line
// it must. Files are 8-bit text with CR LF line ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// GetPrivateProfileStringA: copies the value (or `def` when missing) into
// `buf`, cut to size - 1 characters, and returns the number copied. With a
// null `key` it lists the keys of `section`, with a null `section` the section
// names, each NUL-terminated and the list ended by a second NUL.
uint32_t GetPrivateProfileStringA(const char *section, const char *key, const char *def, char *buf,
                                  uint32_t size, const char *file);

// WritePrivateProfileStringA: sets `key` in `section`, creating the file and
// the section when missing. A null `value` deletes the key, a null `key`
// deletes the section. Returns nonzero on success.
int WritePrivateProfileStringA(const char *section, const char *key, const char *value, const char *file);

// GetProfileStringA: the same on the user's own profile, win.ini in
// $XDG_CONFIG_HOME/Ziva_XDQ (default ~/.config/Ziva_XDQ); on Windows the
// system's own GetProfileStringA and win.ini.
uint32_t GetProfileStringA(const char *section, const char *key, const char *def, char *buf, uint32_t size);
std::string userProfilePath();

// Files are read only when they are regular files of at most
// kProfileFileLimit bytes; anything else reads as a missing file, and a write
// to it fails without touching it. A file is parsed once for a run of
// lookups and read again when it changes. Writes replace the file whole (a
// symbolic link keeps pointing at the new copy).
// 0 when `file` can be read, else why not (platform/files.h; ENOENT when
// missing).
int profileFileError(const std::string &file);

// Convenience forms for C++ callers.
std::string readProfileString(const std::string &file, std::string_view section, std::string_view key,
                              std::string_view def = {}, std::size_t maxLength = 1023);
// One reading of a file for many lookups: each gives what readProfileString
// would, as long as nothing writes the file meanwhile.
class ProfileSnapshot {
 public:
  explicit ProfileSnapshot(const std::string &file);
  std::string read(std::string_view section, std::string_view key, std::string_view def = {},
                   std::size_t maxLength = 1023) const;

 private:
  std::shared_ptr<const void> lines_;  // none: a missing or refused file
};
bool writeProfileString(const std::string &file, std::string_view section, std::string_view key,
                        std::string_view value);
std::vector<std::string> profileKeys(const std::string &file, std::string_view section);
std::vector<std::string> profileSections(const std::string &file);

}  // namespace platform
