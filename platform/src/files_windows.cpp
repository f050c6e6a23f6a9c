// Windows side of the file helpers: the same rules on the system's own calls.
// Paths are in the caller's 8-bit code page, as the library's callers give them.
#if defined(_WIN32)

#include "platform/files.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// failNextReplaceWrite arms these. The next replaceFile swaps seamError for 0, so only one write
// fails, and it writes at most seamAfter bytes before reporting that error.
std::atomic<int> seamError{0};
std::atomic<std::size_t> seamAfter{0};

// Maps Win32 codes to errno values so both sides report alike: ERROR_SHARING_VIOLATION becomes
// EACCES, and any unlisted code becomes EIO.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

// Owns one handle and closes it on scope exit. close() lets the caller see a failing close and
// leaves the destructor nothing to do.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) ::CloseHandle(h_);
  }
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
  HANDLE get() const { return h_; }
  int close() {
    const BOOL ok = ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return ok ? 0 : errnoOf(::GetLastError());
  }

 private:
  HANDLE h_;
};

// 0 for a regular file, EISDIR for a folder, kNotRegularFile for a device or
// a reparse point (a link) when links are refused.
int refusal(DWORD attributes, bool refuseLinks) {
  // The folder test comes first, so a folder that is also a reparse point gives EISDIR.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return kNotRegularFile;
  if (refuseLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return kNotRegularFile;
  return 0;
}

// Either separator counts: "C:\a\b.txt" gives "C:\a", "\x" gives "\", and a bare name gives ".".
std::string folderPart(const std::string &path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string namePart(const std::string &path) {
  const auto slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string fileErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file";
  return std::strerror(error);
}

int readRegularFile(const std::string &path, std::size_t limit, std::string &bytes) {
  bytes.clear();
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return errnoOf(::GetLastError());
  if (const int r = refusal(attributes, false)) return r;
  // Sharing read and write lets other programs keep the file open while it is read.
  Handle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return errnoOf(::GetLastError());
  // Device names ("CON", "COM1") open without being files on a disk.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return kNotRegularFile;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return errnoOf(::GetLastError());
  // The size is checked before any byte is read, and the loop checks it again as bytes arrive.
  if (static_cast<unsigned long long>(size.QuadPart) > limit) return EFBIG;
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char chunk[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), chunk, sizeof chunk, &n, nullptr)) {
      bytes.clear();
      return errnoOf(::GetLastError());
    }
    if (n == 0) return 0;
    // The file may grow while it is read.
    if (bytes.size() + n > limit) {
      bytes.clear();
      return EFBIG;
    }
    bytes.append(chunk, n);
  }
}

int replaceFile(const std::string &path, std::string_view bytes, Links links, Flush flush) {
  if (path.empty()) return ENOENT;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (const int r = refusal(attributes, links == Links::Refuse)) return r;
  } else if (const int e = errnoOf(::GetLastError()); e != ENOENT) {
    return e;
  }

  static std::atomic<unsigned> serial{0};
  const std::string folder = folderPart(path);
  std::string aside;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    aside = folder + "\\~" + namePart(path) + "." + std::to_string(::GetCurrentProcessId()) + "." +
            std::to_string(serial++) + ".new";
    // CREATE_NEW fails when the name exists, and share mode 0 keeps others out while it is
    // written.
    created =
        ::CreateFileA(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (created == INVALID_HANDLE_VALUE) return errnoOf(::GetLastError());
  Handle file(created);
  std::size_t limit = bytes.size();
  int failure = 0;
  // The armed test failure is consumed even when nothing will be written.
  if (const int e = seamError.exchange(0)) {
    failure = e;
    limit = std::min(limit, seamAfter.load());
  }
  std::size_t done = 0;
  while (done < limit) {
    // WriteFile takes a DWORD count, so large contents go out in pieces of at most 1 GiB.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(limit - done, 1u << 30));
    DWORD n = 0;
    if (!::WriteFile(file.get(), bytes.data() + done, piece, &n, nullptr)) {
      failure = errnoOf(::GetLastError());
      break;
    }
    done += n;
  }
  if (!failure && flush == Flush::ToDisk && !::FlushFileBuffers(file.get()))
    failure = errnoOf(::GetLastError());
  // A failing close counts only when nothing failed before it.
  if (const int e = file.close(); !failure) failure = e;
  // The target changes only by this move, so any earlier failure leaves the old file as it was and
  // just deletes the copy.
  if (!failure &&
      !::MoveFileExA(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    failure = errnoOf(::GetLastError());
  if (failure) ::DeleteFileA(aside.c_str());
  return failure;
}

int removeRegularFile(const std::string &path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int e = errnoOf(::GetLastError());
    return e == ENOENT ? 0 : e;
  }
  // Links are refused here, so a reparse point is never deleted.
  if (const int r = refusal(attributes, true)) return r;
  if (::DeleteFileA(path.c_str())) return 0;
  const int e = errnoOf(::GetLastError());
  return e == ENOENT ? 0 : e;
}

int fileStamp(const std::string &path, FileStamp &stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return errnoOf(::GetLastError());
  // Kept in the system's 100 ns ticks: in nanoseconds they would overflow.
  const auto ns = [](const FILETIME &t) {
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                  t.dwLowDateTime);
  };
  // Windows has no device or inode numbers here, so both are 0, and changed holds the creation
  // time.
  stamp = FileStamp{0, 0, (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                    ns(data.ftLastWriteTime), ns(data.ftCreationTime)};
  return 0;
}

bool fileSettled(const FileStamp &stamp, int seconds) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const long long ticks =
      static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  // Seconds become 100 ns ticks: 2 seconds is 20,000,000 ticks before now.
  const long long limit = ticks - static_cast<long long>(seconds) * 10000000LL;
  return stamp.modified < limit && stamp.changed < limit;
}

// The count is stored before the error because replaceFile tests the error first.
void failNextReplaceWrite(int error, std::size_t after) {
  seamAfter = after;
  seamError = error;
}

}  // namespace platform

#endif  // _WIN32
