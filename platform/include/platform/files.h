// Reading and replacing files when the path may name anything: a folder, a
// FIFO, a device, a symbolic link, a file that never ends. Reads take only
// regular files within a bound; a replacement touches only a regular file and
// puts the new copy in place only when it is whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Failures are errno values (0 = success), plus this one: something other
// than a regular file or a folder stands at the path.
constexpr int kNotRegularFile = 4096;

// The reason of a failure in words ("Is a directory", "not a regular file").
std::string fileErrorText(int error);

// Bounds no real file of the kind reaches.
constexpr std::size_t kFormatFileLimit = 64u << 20;
constexpr std::size_t kCommandFileLimit = 64u << 20;
constexpr std::size_t kProfileFileLimit = 1u << 20;

// The whole regular file at `path` (a symbolic link is followed) into
// `bytes` when it holds at most `limit` bytes. Nothing else is opened, so a
// FIFO or a device never blocks the caller or feeds it without end. Returns
// 0, ENOENT when nothing is there, EISDIR, kNotRegularFile, EFBIG when the
// file is larger than `limit`, or the errno of the failing step; `bytes` is
// empty on failure.
int readRegularFile(const std::string &path, std::size_t limit, std::string &bytes);

enum class Links {
  Follow,  // a symbolic link is kept, and its target replaced
  Refuse,  // a symbolic link is not ours to follow: kNotRegularFile
};

enum class Flush {
  ToDisk,  // the new copy is on the disk before it takes the old one's place
  No,      // for outputs made again at will: a crash may leave either copy, or
           // for an instant neither (the old one steps aside, see replaceFile)
};

// Puts `bytes` at `path`, creating the file or replacing a regular file:
// the new copy is written beside it, flushed and renamed over it, so the old
// file stays whole until the new one is. When the folder takes no new file
// but the file itself is writable, the file is rewritten in place after its
// old contents are kept, and they are put back if the write fails. A
// replaced file keeps its permission bits. Anything but a regular file at
// the path is left alone: EISDIR or kNotRegularFile. Returns 0 or the errno
// of the step that failed, the previous file then untouched.
int replaceFile(const std::string &path, std::string_view bytes, Links links = Links::Follow,
                Flush flush = Flush::ToDisk);

// Removes the file at `path` only when it is a regular file (a symbolic
// link is not followed and not removed). 0 also when nothing is there.
int removeRegularFile(const std::string &path);

// What tells one version of a file from another: any change to the file
// changes it, unless two changes fall within one tick of the file system's
// clock (see fileSettled).
struct FileStamp {
  unsigned long long device = 0, inode = 0, size = 0;
  long long modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileStamp &) const = default;
};
// 0 and the stamp of the file at `path` (a symbolic link followed), or the
// errno.
int fileStamp(const std::string &path, FileStamp &stamp);
// Whether the file of that stamp had stood unchanged for `seconds` by now.
bool fileSettled(const FileStamp &stamp, int seconds);

// Test seam: the next write of new contents made by replaceFile fails with
// `error` once `after` bytes are written, as a full disk would. 0 disarms.
void failNextReplaceWrite(int error, std::size_t after = 0);

}  // namespace platform
