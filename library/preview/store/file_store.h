// The emulated printer's file store: named, typed files on volumes of
// 256-byte blocks, as the printer keeps fonts, formats and graphics on its card.
//
// Volume layout (all numbers little-endian):
//   block 0          volume name (16 bytes, NUL padded), magic "ZVF1", block
//                    count (32 bits), then start and length in blocks of the
//                    allocation table and of the directory, and the first data block
//   allocation table one 16-bit entry per block: 0 free, 0xFFFF last block of
//                    a file, 0xFFFE the volume's own blocks, else the next block
//   directory        12 entries of 21 bytes per block: name (15 bytes, NUL
//                    padded, empty = free), type, first block (16 bits), size (24 bits)
//   data blocks
// Every file owns at least one block from its creation on, so a full store is
// seen when the file is made, not half-way through writing it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "preview/store/block_device.h"

namespace ziva::preview {

enum StoreError : int {
  kStoreOk = 0,
  kStoreNoSuchFile = 1,
  kStoreMountsUsed = 2,
  kStoreBadHandle = 3,
  kStoreInvalidArgument = 4,
  kStoreEndOfFile = 5,
  kStoreFull = 6,
  kStoreBadDirectory = 7,
  kStoreNoMoreSectors = 8,
  kStoreAccessFail = 9,
  kStoreFileExists = 10,
  kStoreTooManyOpen = 11,
  kStoreAlreadyOpen = 12,
  kStoreTooManyWriters = 13,
  kStoreWriteFailed = 15,
  kStoreDirectoryFull = 16,
  kStoreReadOnly = 17,
  kStoreShareFail = 18,
  kStoreBadName = 19,
};

const char *storeErrorText(int code);

// kAppend writes on at the end of a file that exists.
enum class OpenMode : int { kRead = 0, kWrite = 1, kAppend = 2 };

inline constexpr int kFontFileType = 3;
inline constexpr int kFormatFileType = 4;
inline constexpr int kGraphicFileType = 6;
// Find and the other searches take this for "any type".
inline constexpr int kAnyFileType = -1;
// Operations take this for "the first mounted volume that fits".
inline constexpr int kAnyVolume = -1;

struct StoreFileInfo {
  std::string name;
  int type = 0;
  uint64_t size = 0;
  int volume = 0;
};

struct VolumeInfo {
  std::string name;
  bool readOnly = false;
  uint64_t totalBytes = 0;  // data blocks only
  uint64_t freeBytes = 0;
  int files = 0;
  int directoryCapacity = 0;
};

class FileStore {
 public:
  static constexpr int kMaxVolumes = 4;
  static constexpr int kMaxOpenFiles = 7;
  static constexpr int kMaxNameLength = 15;
  static constexpr int kDirectoryBlocks = 8;
  static constexpr int kEntriesPerBlock = 12;
  static constexpr int kEntrySize = 21;

  FileStore();
  ~FileStore();
  FileStore(const FileStore &) = delete;
  FileStore &operator=(const FileStore &) = delete;

  // Every operation sets the code; a failing one returns -1.
  int error() const { return error_; }

  // Writes an empty volume of size bytes over an unmounted device.
  int format(const BlockDevice &device, uint64_t size, std::string_view volumeName);
  // Returns the volume number (0..kMaxVolumes-1).
  int mount(const BlockDevice &device);
  // Closes the volume's open files first.
  int unmount(int volume);
  void unmountAll();
  std::optional<VolumeInfo> volumeInfo(int volume);
  // Lowers the volume's block count to its last used block; returns the new
  // size in bytes. The image tool uses it to cut the read-only image.
  int64_t trimToUsed(int volume);

  // Reading searches the volumes in mount order; writing creates the file on
  // the given volume, or on the first mounted one.
  int open(std::string_view name, OpenMode mode, int type, int volume = kAnyVolume);
  int64_t read(int handle, void *buffer, int64_t length);
  int64_t write(int handle, const void *bytes, int64_t length);
  int close(int handle);
  int seek(int handle, int64_t position);
  int64_t tell(int handle);
  int64_t size(int handle);

  int remove(std::string_view name, int type, int volume = kAnyVolume);
  int rename(std::string_view oldName, std::string_view newName, int type, int volume = kAnyVolume);
  bool exists(std::string_view name, int type, int volume = kAnyVolume);

  // "*" matches any run of characters and "?" any one; the type may be kAnyFileType.
  int findFirst(std::string_view pattern, int type, StoreFileInfo &found);
  int findNext(StoreFileInfo &found);

  int openFileCount() const;

  // A number for the file's present bytes, from the volumes in reading
  // order: it changes whenever the file is written, made or renamed, and
  // never names other bytes later. 0: no such file.
  uint64_t version(std::string_view name, int type);

 private:
  struct Entry {
    std::string name;  // empty: free slot
    int type = 0;
    uint16_t first = 0;
    uint32_t size = 0;
    uint64_t version = 0;  // see version()
  };
  struct Volume {
    BlockDevice device;
    std::string name;
    bool readOnly = false;
    uint32_t blockCount = 0;
    uint16_t fatStart = 0, fatBlocks = 0, dirStart = 0, dirBlocks = 0, dataStart = 0;
    std::vector<uint16_t> fat;
    std::vector<Entry> entries;
    // Every data block below this one is in use: allocation resumes here.
    uint32_t freeFrom = 0;
    // Free data blocks, kept as the table changes: volumeInfo needs no count.
    uint32_t freeBlocks = 0;
  };
  struct OpenFile {
    bool used = false;
    int volume = 0;
    int entry = 0;
    OpenMode mode = OpenMode::kRead;
    uint64_t position = 0;
    // The last block reached, so that sequential access walks no chain.
    uint64_t cachedIndex = 0;
    uint16_t cachedBlock = 0;
  };
  struct Search {
    bool active = false;
    std::string pattern;
    int type = kAnyFileType;
    int volume = 0;
    int entry = 0;
  };

  int fail(int code);
  int ok();
  Volume *volumeAt(int volume);
  OpenFile *fileAt(int handle);
  bool findEntry(std::string_view name, int type, int volume, int &foundVolume, int &foundEntry);
  bool isOpen(int volume, int entry) const;
  // Every change to a mounted volume's table goes through here.
  static void setFat(Volume &v, uint32_t block, uint16_t next);
  int allocateBlock(Volume &v);
  bool writeFat(Volume &v, uint32_t block);
  bool writeEntry(Volume &v, int entry);
  bool writeSuperblock(Volume &v);
  void freeChain(Volume &v, uint16_t first);
  // The block holding byte index*256 of the file; allocates when asked.
  int blockOf(OpenFile &f, uint64_t index, bool allocate);
  bool nextMatch(StoreFileInfo &found);

  std::array<std::optional<Volume>, kMaxVolumes> volumes_;
  std::array<OpenFile, kMaxOpenFiles> files_;
  Search search_;
  int error_ = kStoreOk;
  // The last version given out; a MountState put back never lowers it.
  uint64_t versions_ = 0;
  void touch(Entry &e) { e.version = ++versions_; }

 public:
  // The state of every mounted volume as the store holds it in memory, so
  // that a store can be put back as it was without formatting, writing and
  // mounting again.
  class MountState {
    friend class FileStore;
    std::array<std::optional<Volume>, kMaxVolumes> volumes_;
  };
  // None while a file is open.
  std::optional<MountState> mountState() const;
  // Unmounts every volume, then mounts them as they were when the state was
  // taken; their devices must hold again the blocks they held then (see
  // usedBytes).
  void restoreMountState(const MountState &state);
  // The bytes from the volume's start through its last block in use: the
  // part of its device that a MountState of it depends on. 0: not mounted.
  static uint64_t usedBytes(const MountState &state, int volume);
};

// "*" any run, "?" any one character.
bool storeNameMatches(std::string_view pattern, std::string_view name);
// 1..15 characters, the first a letter or digit: 0, else the store error.
int checkStoreName(std::string_view name);

}  // namespace ziva::preview
