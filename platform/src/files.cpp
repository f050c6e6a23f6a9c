// POSIX side; Windows has its own (files_windows.cpp).
#if !defined(_WIN32)

#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The test seam's armed failure; error 0 = none.
std::atomic<int> seamError{0};
std::atomic<std::size_t> seamAfter{0};

int refusal(const struct stat &st) {
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }
  // Closes now, so a failure of the close is seen.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int writeAllAt(int fd, std::string_view bytes, off_t at, bool seam) {
  std::size_t limit = bytes.size();
  int failure = 0;
  if (seam) {
    if (const int e = seamError.exchange(0)) {
      failure = e;
      limit = std::min(limit, seamAfter.load());
    }
  }
  std::size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, limit - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return failure;
}

// Reads from an open regular file, at most `limit` bytes (EFBIG beyond).
int readAll(int fd, std::size_t limit, std::string &bytes) {
  bytes.clear();
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return errno;
    }
    if (n == 0) return 0;
    // The file may have grown since it was measured.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      bytes.clear();
      return EFBIG;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string folderPart(const std::string &path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string namePart(const std::string &path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void syncFolder(const std::string &folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// The folder refuses a new file but the file may be written: keep the old
// contents, rewrite, and put them back when the rewrite fails.
int rewriteInPlace(const std::string &target, const struct stat &expected, std::string_view bytes,
                   Flush flush, bool throughLink = false) {
  Descriptor fd(
      ::open(target.c_str(), O_RDWR | (throughLink ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (const int r = refusal(st)) return r;
  if (st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) return EAGAIN;
  std::string old;
  if (const int e = readAll(fd.get(), kCommandFileLimit, old)) return e;

  int failure = writeAllAt(fd.get(), bytes, 0, true);
  if (!failure && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) failure = errno;
  if (!failure && flush == Flush::ToDisk && ::fsync(fd.get()) != 0) failure = errno;
  if (failure) {
    // The old contents fit where they stood before.
    (void)writeAllAt(fd.get(), old, 0, false);
    (void)::ftruncate(fd.get(), static_cast<off_t>(old.size()));
    (void)::fsync(fd.get());
    return failure;
  }
  return fd.close();
}

}  // namespace

std::string fileErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  return std::strerror(error);
}

int readRegularFile(const std::string &path, std::size_t limit, std::string &bytes) {
  bytes.clear();
  // Looked at before opening: opening a device or a FIFO can block or act.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (const int r = refusal(st)) return r;
  if (static_cast<unsigned long long>(st.st_size) > limit) return EFBIG;
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return errno;
  // What was opened may not be what was looked at.
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (const int r = refusal(st)) return r;
  if (static_cast<unsigned long long>(st.st_size) > limit) return EFBIG;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  return readAll(fd.get(), limit, bytes);
}

int replaceFile(const std::string &path, std::string_view bytes, Links links, Flush flush) {
  if (path.empty()) return ENOENT;
  std::string target = path;
  struct stat st {};
  bool exists = false;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      if (links == Links::Refuse) return kNotRegularFile;
      char *real = ::realpath(path.c_str(), nullptr);
      if (!real) {
        // A link that names no path (an open file under /proc whose name is
        // gone) still reaches its file: only in place.
        const int e = errno;
        if (::stat(path.c_str(), &st) != 0) return e;
        if (const int r = refusal(st)) return r;
        return rewriteInPlace(path, st, bytes, flush, true);
      }
      target = real;
      std::free(real);
      if (::stat(target.c_str(), &st) != 0) return errno;
    }
    if (const int r = refusal(st)) return r;
    exists = true;
  } else if (errno != ENOENT) {
    return errno;
  }

  const std::string folder = folderPart(target);
  static std::atomic<unsigned> serial{0};
  std::string aside;
  int created = -1;
  for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
    aside = folder + "/." + namePart(target) + "." + std::to_string(::getpid()) + "." +
            std::to_string(serial++) + ".new";
    created =
        ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? (st.st_mode & 07777) : 0666);
    if (created < 0 && errno != EEXIST) break;
  }
  if (created < 0) {
    const int e = errno;
    if (exists && (e == EACCES || e == EPERM)) return rewriteInPlace(target, st, bytes, flush);
    return e;
  }
  Descriptor fd(created);
  // The creation mask may have narrowed the old file's bits.
  if (exists) (void)::fchmod(fd.get(), st.st_mode & 07777);
  int failure = writeAllAt(fd.get(), bytes, 0, true);
  if (!failure && flush == Flush::ToDisk && ::fsync(fd.get()) != 0) failure = errno;
  if (const int e = fd.close(); !failure) failure = e;
  // Renamed over a file, the new copy is written out to the disk at once
  // (ext4's auto_da_alloc), far dearer than the write itself. An output that
  // is made again at will steps the old copy aside first, so the new one
  // takes a free name, and drops it after.
  std::string older;
  if (!failure && exists && flush == Flush::No) {
    for (int attempt = 0; attempt < 100 && older.empty(); ++attempt) {
      std::string name = folder + "/." + namePart(target) + "." + std::to_string(::getpid()) + "." +
                         std::to_string(serial++) + ".old";
      if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        older = std::move(name);
      else if (errno != EEXIST)
        break;  // renamed over, as it always was
    }
  }
  if (!failure && ::rename(aside.c_str(), target.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(aside.c_str());
    if (!older.empty()) (void)::rename(older.c_str(), target.c_str());
    return failure;
  }
  if (!older.empty()) ::unlink(older.c_str());
  if (flush == Flush::ToDisk) syncFolder(folder);
  return 0;
}

int removeRegularFile(const std::string &path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISLNK(st.st_mode)) return kNotRegularFile;
  if (const int r = refusal(st)) return r;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

int fileStamp(const std::string &path, FileStamp &stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  const auto ns = [](const timespec &t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
  };
  stamp = FileStamp{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                    static_cast<unsigned long long>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
  return 0;
}

bool fileSettled(const FileStamp &stamp, int seconds) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long limit = (static_cast<long long>(now.tv_sec) - seconds) * 1000000000LL;
  return stamp.modified < limit && stamp.changed < limit;
}

void failNextReplaceWrite(int error, std::size_t after) {
  seamAfter = after;
  seamError = error;
}

}  // namespace platform

#endif  // !_WIN32
