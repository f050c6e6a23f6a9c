/*
 * Finds the executable's folder and caches it, chooses between that folder and a per-user
 * configuration folder for the terminal's own files, and starts a missing per-user file as a copy
 * of the program folder's. The installed-copy marker steers both: its presence sends files to the
 * per-user folder, and its lines limit which names may be copied. ProgramFolder fills the cache on
 * first use unless setProgramFolder filled it first.
 */
#include "shell/program_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace vastrel {
namespace {

std::string &folderSlot() {
  static std::string folder;
  return folder;
}

std::string executableFolder() {
  char buf[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
  // readlink leaves the buffer unterminated, so its returned length builds the string; a failure
  // falls back to the current directory.
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // An executable directly under root gives "/" rather than an empty folder.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string perUserFolder() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // An empty or relative XDG_CONFIG_HOME is passed over; without HOME the base becomes
  // "/tmp/.config".
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char *home = std::getenv("HOME");
    base = JoinPath(home && home[0] ? home : "/tmp", ".config");
  }
  return JoinPath(base, "Vastrel");
}

bool makeFolders(const std::string &path) {
  // mkdir runs on every prefix that ends before a "/" and on the whole path, so "/a/b" makes "/a"
  // and then "/a/b"; parts that exist already are accepted, and the final stat checks that the
  // whole is a folder.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Settings-sized files only: anything larger is not a copy worth starting from.
constexpr off_t kMaxSeedBytes = 1 << 20;

// Copies a regular file of the program folder as the start of a per-user
// copy; the copy appears whole or not at all.
void seedFrom(const std::string &source, const std::string &target) {
  // O_NONBLOCK keeps the open from waiting on a FIFO; fstat then refuses anything but a regular
  // file of at most 1048576 bytes.
  const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return;
  struct stat st {};
  std::string data;
  bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxSeedBytes;
  while (ok) {
    char buf[8192];
    const ssize_t n = ::read(in, buf, sizeof buf);
    // An interrupted read is retried; only end of file keeps ok, while a read error or growth past
    // the limit drops the copy.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || data.size() + static_cast<std::size_t>(n) > kMaxSeedBytes) {
      ok = n == 0;
      break;
    }
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(in);
  if (!ok) return;
  // The data goes to target plus ".new" and is renamed only after a whole write, fsync and close,
  // so the target never appears half-written; any failure unlinks the aside file.
  const std::string aside = target + ".new";
  const int out = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(out, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool whole = done == data.size() && ::fsync(out) == 0;
  if (::close(out) == 0 && whole && ::rename(aside.c_str(), target.c_str()) == 0) return;
  ::unlink(aside.c_str());
}

// Whether a per-user copy of `name` may start as the program folder's copy:
// of an installed copy only the files the package shipped, as its marker
// lists them, never one written there later.
bool mayStartFrom(const std::string &name) {
  // A build or portable folder may start any file.
  if (!IsInstalledCopy()) return true;
  const int in =
      ::open(JoinPath(ProgramFolder(), kInstalledMarker).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  std::string list;
  if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxSeedBytes) {
    char buf[8192];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0 && list.size() < static_cast<std::size_t>(kMaxSeedBytes))
      list.append(buf, static_cast<std::size_t>(n));
  }
  ::close(in);
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(at, end - at);
    // A CRLF line ending is allowed; the name has to match a whole line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == name) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::string ProgramFolder() {
  auto &folder = folderSlot();
  // Only an empty cache triggers the lookup, so setting "" brings the executable's folder back.
  if (folder.empty()) folder = executableFolder();
  return folder;
}

void setProgramFolder(const std::string &folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  folderSlot() = f;
}

std::string JoinPath(const std::string &folder, const std::string &name) {
  if (!name.empty() && name.front() == '/') return name;
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string InProgramFolder(const std::string &name) {
  // Any "/" marks a path already, relative ones too, so "sub/file" is left unjoined.
  if (name.find('/') != std::string::npos) return name;
  return JoinPath(ProgramFolder(), name);
}

bool IsInstalledCopy() {
  struct stat st {};
  return ::lstat(JoinPath(ProgramFolder(), kInstalledMarker).c_str(), &st) == 0;
}

std::string UserFilesFolder() {
  const std::string program = ProgramFolder();
  // Root can write anywhere: an installed copy is known by its marker, not
  // by the folder's permissions.
  if (!IsInstalledCopy() && ::access(program.c_str(), W_OK) == 0) return program;
  return perUserFolder();
}

std::string InUserFilesFolder(const std::string &name) {
  const std::string folder = UserFilesFolder();
  const std::string path = JoinPath(folder, name);
  // In the program folder itself nothing is created or copied.
  if (folder == ProgramFolder()) return path;
  struct stat st {};
  // Copies only when lstat reports the name absent, so a dangling symlink or any other lstat
  // failure is left alone; the folder is made before the copy.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT && makeFolders(folder) && mayStartFrom(name))
    seedFrom(JoinPath(ProgramFolder(), name), path);
  return path;
}

std::string FindUserFile(const std::string &name) {
  const std::string folder = UserFilesFolder();
  const std::string path = JoinPath(folder, name);
  // Reading creates nothing: the per-user copy wins when present, and the program folder's copy
  // serves only where starting from it is allowed.
  if (folder == ProgramFolder() || FileExists(path)) return path;
  const std::string start = JoinPath(ProgramFolder(), name);
  return FileExists(start) && mayStartFrom(name) ? start : path;
}

bool FileExists(const std::string &path) {
  struct stat st {};
  // stat follows symlinks, so a link to a file counts and a link to a folder does not.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace vastrel
