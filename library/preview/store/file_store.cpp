/*
 * Implements a FAT-style file store on BlockDevices. Block 0 is a superblock holding the volume
 * name, magic, block count and the start and length of the FAT and directory; after it come FAT
 * blocks of 16-bit little-endian next-block links, directory blocks of fixed-size entries, and
 * data blocks. mount loads the whole FAT and directory into an in-memory Volume, which the other
 * calls change and then write back one FAT or directory block at a time. Files are reached through
 * handle slots that cache a position in the file's block chain, and findFirst and findNext share
 * one search cursor. Most calls record their outcome in error_ through fail and ok, and fail
 * returns -1.
 */
#include "preview/store/file_store.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ziva::preview {

namespace {

// Values of a FAT link: kFree for an unused block, kEndOfChain on a file's last block,
// kSystemBlock on the superblock, FAT and directory blocks; any other value is the next block of
// the chain.
constexpr uint16_t kFree = 0;
constexpr uint16_t kEndOfChain = 0xFFFF;
constexpr uint16_t kSystemBlock = 0xFFFE;
// Keeps every block number below the marker values, so a 16-bit link never reads as one of them.
constexpr uint32_t kMaxBlocks = 0xFFF0;
// Largest value the 24-bit size field of a directory entry can hold.
constexpr uint32_t kMaxFileSize = 0xFFFFFF;
constexpr char kMagic[4] = {'Z', 'V', 'F', '1'};
// 128 two-byte links fit in one 256-byte FAT block.
constexpr int kFatPerBlock = kStoreBlockSize / 2;

using Block = std::array<uint8_t, kStoreBlockSize>;

// Little-endian writers and readers for the integer fields stored on the device.
void put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put24(uint8_t *p, uint32_t v) {
  put16(p, v);
  p[2] = static_cast<uint8_t>(v >> 16);
}
void put32(uint8_t *p, uint32_t v) {
  put24(p, v);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint32_t get16(const uint8_t *p) { return p[0] | (p[1] << 8); }
uint32_t get24(const uint8_t *p) { return get16(p) | (p[2] << 16); }
uint32_t get32(const uint8_t *p) { return get24(p) | (static_cast<uint32_t>(p[3]) << 24); }

// A block moves whole: a missing callback or any count other than kStoreBlockSize counts as
// failure.
bool readBlock(const BlockDevice &d, uint32_t block, Block &b) {
  return d.read && d.read(b.data(), static_cast<uint64_t>(block) * kStoreBlockSize) == kStoreBlockSize;
}
bool writeBlock(const BlockDevice &d, uint32_t block, const Block &b) {
  return d.write && d.write(b.data(), static_cast<uint64_t>(block) * kStoreBlockSize) == kStoreBlockSize;
}

// Rounds up: 129 blocks need two FAT blocks of 128 links.
uint32_t fatBlocksFor(uint32_t blocks) { return (blocks + kFatPerBlock - 1) / kFatPerBlock; }

}  // namespace

// Maps the codes 0 to 18 to their messages; any other code gives "unknown error".
const char *storeErrorText(int code) {
  switch (code) {
    case 0: return "No error";
    case 1: return "No such file";
    case 2: return "Mount structs all used";
    case 3: return "Bad file handle";
    case 4: return "Invalid argument";
    case 5: return "End of file";
    case 6: return "File system full";
    case 7: return "Bad directory";
    case 8: return "No more sectors";
    case 9: return "Card access fail";
    case 10: return "file already exists";
    case 11: return "too many open files";
    case 12: return "File already open";
    case 13: return "Too many write files";
    case 14: return "";
    case 15: return "Failed to write";
    case 16: return "Directory full";
    case 17: return "Trying to write to read only";
    case 18: return "Share fail";
    default: return "unknown error";
  }
}

bool storeNameMatches(std::string_view pattern, std::string_view name) {
  // Iterative glob with one back-track point: linear enough for 15-character names.
  std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch after a '*', that star takes one more name character and matching resumes
      // just past it. For "A*C" against "ABC", 'C' fails on 'B', so the star absorbs 'B' and then
      // 'C' matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match an empty rest, so "AB*" matches "AB".
  return p == pattern.size();
}

// Returns 0 for a usable name. An empty name, or a first character that is neither ASCII
// alphanumeric nor '_', gives kStoreBadName; more than kMaxNameLength characters or an embedded
// NUL gives kStoreInvalidArgument. Later characters are not restricted.
int checkStoreName(std::string_view name) {
  auto alnum = [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  // The printer's own built-in files ("_ZELBARL", "_INT_218", "_GUTMP") begin with "_".
  if (name.empty() || !(alnum(static_cast<unsigned char>(name[0])) || name[0] == '_')) return kStoreBadName;
  if (name.size() > static_cast<std::size_t>(FileStore::kMaxNameLength)) return kStoreInvalidArgument;
  if (name.find('\0') != std::string_view::npos) return kStoreInvalidArgument;
  return kStoreOk;
}

FileStore::FileStore() = default;
// Unmounting closes each open file first, so writing handles get their directory entries written
// back.
FileStore::~FileStore() { unmountAll(); }

// Failing calls record their code here and return -1; ok() clears the code and returns 0.
int FileStore::fail(int code) {
  error_ = code;
  return -1;
}

int FileStore::ok() {
  error_ = kStoreOk;
  return 0;
}

// Null for an index out of range or an empty slot; callers rely on this as the check that a volume
// exists.
FileStore::Volume *FileStore::volumeAt(int volume) {
  if (volume < 0 || volume >= kMaxVolumes || !volumes_[volume]) return nullptr;
  return &*volumes_[volume];
}

FileStore::OpenFile *FileStore::fileAt(int handle) {
  if (handle < 0 || handle >= kMaxOpenFiles || !files_[handle].used) return nullptr;
  return &files_[handle];
}

int FileStore::openFileCount() const {
  return static_cast<int>(
      std::count_if(files_.begin(), files_.end(), [](const OpenFile &f) { return f.used; }));
}

bool FileStore::isOpen(int volume, int entry) const {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const OpenFile &f) { return f.used && f.volume == volume && f.entry == entry; });
}

// Lays out a fresh volume on size bytes of the device, truncated to whole blocks. Example: size
// 65536 gives 256 blocks and 2 FAT blocks, so the directory starts at block 3 and data at 3 plus
// kDirectoryBlocks.
int FileStore::format(const BlockDevice &device, uint64_t size, std::string_view volumeName) {
  if (volumeName.empty() || volumeName.size() > static_cast<std::size_t>(kMaxNameLength))
    return fail(kStoreInvalidArgument);
  if (!device.read || device.read(nullptr, 0) != kStoreBlockSize) return fail(kStoreAccessFail);
  if (!device.write) return fail(kStoreReadOnly);
  uint64_t blocks64 = size / kStoreBlockSize;
  if (blocks64 > kMaxBlocks) return fail(kStoreInvalidArgument);
  auto blocks = static_cast<uint32_t>(blocks64);
  uint32_t fatBlocks = fatBlocksFor(blocks);
  uint32_t dataStart = 1 + fatBlocks + kDirectoryBlocks;
  // A volume with no room for even one data block is refused.
  if (blocks <= dataStart) return fail(kStoreInvalidArgument);
  Block probe{};
  // Reading the last block shows the device holds the whole size before anything is written.
  if (!readBlock(device, blocks - 1, probe)) return fail(kStoreNoMoreSectors);

  Block b{};
  std::memcpy(b.data(), volumeName.data(), volumeName.size());
  std::memcpy(b.data() + 16, kMagic, 4);
  put32(b.data() + 20, blocks);
  put16(b.data() + 24, 1);
  put16(b.data() + 26, fatBlocks);
  put16(b.data() + 28, 1 + fatBlocks);
  put16(b.data() + 30, kDirectoryBlocks);
  put16(b.data() + 32, dataStart);
  if (!writeBlock(device, 0, b)) return fail(kStoreWriteFailed);
  // Superblock, FAT and directory blocks are marked kSystemBlock so that allocation never hands
  // them out; links past the data area's end in the last FAT block stay zero.
  for (uint32_t fb = 0; fb < fatBlocks; ++fb) {
    b.fill(0);
    for (int i = 0; i < kFatPerBlock; ++i) {
      uint32_t block = fb * kFatPerBlock + i;
      if (block < dataStart) put16(b.data() + 2 * i, kSystemBlock);
    }
    if (!writeBlock(device, 1 + fb, b)) return fail(kStoreWriteFailed);
  }
  b.fill(0);
  // A zeroed directory block has an empty name in every slot, which mount reads as no entry.
  for (uint32_t db = 0; db < kDirectoryBlocks; ++db)
    if (!writeBlock(device, 1 + fatBlocks + db, b)) return fail(kStoreWriteFailed);
  return ok();
}

// Checks the superblock, then loads the whole FAT and directory into memory. The volume goes into
// the first empty slot only after every check passes, so a failed mount leaves the slots
// unchanged. Returns the slot index.
int FileStore::mount(const BlockDevice &device) {
  auto slot = std::find_if(volumes_.begin(), volumes_.end(), [](const auto &v) { return !v.has_value(); });
  if (slot == volumes_.end()) return fail(kStoreMountsUsed);
  if (!device.read || device.read(nullptr, 0) != kStoreBlockSize) return fail(kStoreAccessFail);
  Block b{};
  if (!readBlock(device, 0, b)) return fail(kStoreAccessFail);
  Volume v;
  v.device = device;
  // A device without a write callback mounts read-only.
  v.readOnly = !device.write;
  if (std::memcmp(b.data() + 16, kMagic, 4) != 0) return fail(kStoreBadDirectory);
  std::size_t nameLength = 0;
  while (nameLength < 16 && b[nameLength]) ++nameLength;
  if (nameLength == 0 || nameLength > static_cast<std::size_t>(kMaxNameLength))
    return fail(kStoreBadDirectory);
  v.name.assign(reinterpret_cast<const char *>(b.data()), nameLength);
  v.blockCount = get32(b.data() + 20);
  v.fatStart = static_cast<uint16_t>(get16(b.data() + 24));
  v.fatBlocks = static_cast<uint16_t>(get16(b.data() + 26));
  v.dirStart = static_cast<uint16_t>(get16(b.data() + 28));
  v.dirBlocks = static_cast<uint16_t>(get16(b.data() + 30));
  v.dataStart = static_cast<uint16_t>(get16(b.data() + 32));
  // The layout must be contiguous in the order format writes it, with enough FAT blocks to cover
  // every block and at least one data block.
  if (v.blockCount > kMaxBlocks || v.fatStart != 1 || v.fatBlocks < fatBlocksFor(v.blockCount) ||
      v.dirStart != v.fatStart + v.fatBlocks || v.dirBlocks == 0 || v.dataStart != v.dirStart + v.dirBlocks ||
      v.dataStart >= v.blockCount)
    return fail(kStoreBadDirectory);
  // The device must really hold every block that the volume claims.
  if (!readBlock(device, v.blockCount - 1, b)) return fail(kStoreNoMoreSectors);

  // Links in the last FAT block that lie beyond blockCount are ignored.
  v.fat.assign(v.blockCount, kFree);
  for (uint32_t fb = 0; fb < v.fatBlocks; ++fb) {
    if (!readBlock(device, v.fatStart + fb, b)) return fail(kStoreAccessFail);
    for (int i = 0; i < kFatPerBlock; ++i) {
      uint32_t block = fb * kFatPerBlock + i;
      if (block < v.blockCount) v.fat[block] = static_cast<uint16_t>(get16(b.data() + 2 * i));
    }
  }
  // Counts the free data blocks and rejects any link that points outside the data area.
  for (uint32_t block = v.dataStart; block < v.blockCount; ++block) {
    uint16_t next = v.fat[block];
    if (next == kFree)
      ++v.freeBlocks;
    else if (next != kEndOfChain && (next < v.dataStart || next >= v.blockCount))
      return fail(kStoreBadDirectory);
  }
  // Every directory slot keeps its index, empty or not, since writeEntry rebuilds a whole block
  // from the entries that share it.
  v.entries.assign(static_cast<std::size_t>(v.dirBlocks) * kEntriesPerBlock, Entry{});
  for (uint32_t db = 0; db < v.dirBlocks; ++db) {
    if (!readBlock(device, v.dirStart + db, b)) return fail(kStoreAccessFail);
    for (int i = 0; i < kEntriesPerBlock; ++i) {
      const uint8_t *p = b.data() + i * kEntrySize;
      Entry &e = v.entries[db * kEntriesPerBlock + i];
      std::size_t n = 0;
      while (n < static_cast<std::size_t>(kMaxNameLength) && p[n]) ++n;
      // An entry whose first byte is 0 is an empty slot.
      if (n == 0) continue;
      e.name.assign(reinterpret_cast<const char *>(p), n);
      e.type = p[15];
      e.first = static_cast<uint16_t>(get16(p + 16));
      e.size = get24(p + 18);
      // Each entry must start on an allocated data block.
      if (e.first < v.dataStart || e.first >= v.blockCount || v.fat[e.first] == kFree)
        return fail(kStoreBadDirectory);
      touch(e);
    }
  }
  *slot = std::move(v);
  // Any search in progress is cancelled, since its cursor indexes volume slots.
  search_.active = false;
  error_ = kStoreOk;
  return static_cast<int>(slot - volumes_.begin());
}

// Closes the volume's open files first, so their directory entries reach the device before the
// slot is emptied.
int FileStore::unmount(int volume) {
  if (!volumeAt(volume)) return fail(kStoreInvalidArgument);
  for (int h = 0; h < kMaxOpenFiles; ++h)
    if (files_[h].used && files_[h].volume == volume) close(h);
  volumes_[volume].reset();
  search_.active = false;
  return ok();
}

void FileStore::unmountAll() {
  for (int v = 0; v < kMaxVolumes; ++v)
    if (volumes_[v]) unmount(v);
  error_ = kStoreOk;
}

// Returns 0 for an invalid or absent name; otherwise the version of the first match over all
// volumes, in slot order.
uint64_t FileStore::version(std::string_view name, int type) {
  int fv = 0, fe = 0;
  if (checkStoreName(name) != kStoreOk || !findEntry(name, type, kAnyVolume, fv, fe)) return 0;
  return volumes_[fv]->entries[fe].version;
}

// A snapshot is only taken with no files open, since handles refer to volume slots and cached
// chain positions; the Volume values, FAT and directory included, are copied into it.
std::optional<FileStore::MountState> FileStore::mountState() const {
  if (openFileCount() > 0) return std::nullopt;
  MountState state;
  state.volumes_ = volumes_;
  return state;
}

// Unmounts the current volumes, which closes their files, then puts the saved in-memory volumes
// back without reading the devices.
void FileStore::restoreMountState(const MountState &state) {
  unmountAll();
  volumes_ = state.volumes_;
  search_.active = false;
  error_ = kStoreOk;
}

// Bytes up to the last allocated block, system blocks included. Example: if the last non-free link
// is at block 6, the result is 7 x 256 = 1792 bytes.
uint64_t FileStore::usedBytes(const MountState &state, int volume) {
  if (volume < 0 || volume >= kMaxVolumes || !state.volumes_[volume]) return 0;
  const std::vector<uint16_t> &fat = state.volumes_[volume]->fat;
  std::size_t last = fat.size();
  while (last > 0 && fat[last - 1] == kFree) --last;
  return static_cast<uint64_t>(last) * kStoreBlockSize;
}

std::optional<VolumeInfo> FileStore::volumeInfo(int volume) {
  Volume *v = volumeAt(volume);
  if (!v) {
    fail(kStoreInvalidArgument);
    return std::nullopt;
  }
  VolumeInfo info;
  info.name = v->name;
  info.readOnly = v->readOnly;
  // totalBytes counts data blocks only; freeBytes comes from the running freeBlocks count.
  info.totalBytes = static_cast<uint64_t>(v->blockCount - v->dataStart) * kStoreBlockSize;
  info.freeBytes = static_cast<uint64_t>(v->freeBlocks) * kStoreBlockSize;
  info.files = static_cast<int>(
      std::count_if(v->entries.begin(), v->entries.end(), [](const Entry &e) { return !e.name.empty(); }));
  info.directoryCapacity = static_cast<int>(v->entries.size());
  ok();
  return info;
}

// Cuts the block count so the volume ends after its last allocated block, keeping at least one
// data block, and returns the new size in bytes. Example: dataStart 10 and highest used block 14
// give 15 blocks, 3840 bytes. Only the superblock's count is rewritten.
int64_t FileStore::trimToUsed(int volume) {
  Volume *v = volumeAt(volume);
  if (!v) return fail(kStoreInvalidArgument);
  if (v->readOnly) return fail(kStoreReadOnly);
  uint32_t last = v->dataStart;  // keep one data block so that the volume stays valid
  for (uint32_t block = v->dataStart; block < v->blockCount; ++block)
    if (v->fat[block] != kFree) last = block;
  // The blocks cut off are all free.
  v->freeBlocks -= v->blockCount - (last + 1);
  v->blockCount = last + 1;
  v->fat.resize(v->blockCount);
  if (!writeSuperblock(*v)) return fail(kStoreWriteFailed);
  ok();
  return static_cast<int64_t>(v->blockCount) * kStoreBlockSize;
}

// Rewrites only the block count; the superblock's other fields are kept as read from the device.
bool FileStore::writeSuperblock(Volume &v) {
  Block b{};
  if (!readBlock(v.device, 0, b)) return false;
  put32(b.data() + 20, v.blockCount);
  return writeBlock(v.device, 0, b);
}

// Rewrites the one FAT block holding the link of block; its slots past blockCount are written as
// zero. Example: block 300 lies in FAT block 2, which holds links 256 to 383.
bool FileStore::writeFat(Volume &v, uint32_t block) {
  uint32_t fb = block / kFatPerBlock;
  Block b{};
  const uint32_t from = fb * kFatPerBlock;
  const uint32_t count = from < v.blockCount ? std::min<uint32_t>(kFatPerBlock, v.blockCount - from) : 0;
  // The block holds the entries little-endian, as this machine does: one copy.
  if constexpr (std::endian::native == std::endian::little) {
    if (count) std::memcpy(b.data(), v.fat.data() + from, count * sizeof(uint16_t));
  } else {
    for (uint32_t i = 0; i < count; ++i) put16(b.data() + 2 * i, v.fat[from + i]);
  }
  return writeBlock(v.device, v.fatStart + fb, b);
}

// Rebuilds the whole directory block containing entry from memory, since slots share a block;
// empty entries are written as zeros.
bool FileStore::writeEntry(Volume &v, int entry) {
  uint32_t db = static_cast<uint32_t>(entry) / kEntriesPerBlock;
  Block b{};
  for (int i = 0; i < kEntriesPerBlock; ++i) {
    const Entry &e = v.entries[db * kEntriesPerBlock + i];
    if (e.name.empty()) continue;
    uint8_t *p = b.data() + i * kEntrySize;
    std::memcpy(p, e.name.data(), e.name.size());
    p[15] = static_cast<uint8_t>(e.type);
    put16(p + 16, e.first);
    put24(p + 18, e.size);
  }
  return writeBlock(v.device, v.dirStart + db, b);
}

// Keeps freeBlocks in step with each link change: it rises when a data block becomes free and
// falls when a free one is taken; blocks below dataStart are not counted.
void FileStore::setFat(Volume &v, uint32_t block, uint16_t next) {
  uint16_t &entry = v.fat[block];
  if (block >= v.dataStart) v.freeBlocks = v.freeBlocks + (next == kFree) - (entry == kFree);
  entry = next;
}

int FileStore::allocateBlock(Volume &v) {
  // The lowest free block, as a scan from the start finds it; a block freed
  // anywhere without lowering freeFrom is still found by the second pass.
  const uint32_t from = std::clamp<uint32_t>(v.freeFrom, v.dataStart, v.blockCount);
  // Two passes: from freeFrom to the end, then from dataStart up to freeFrom; -1 when neither
  // finds a free block. The block is marked end-of-chain in memory only, so callers must write its
  // FAT entry.
  for (const auto &[first, last] : {std::pair{from, v.blockCount}, std::pair{uint32_t{v.dataStart}, from}})
    for (uint32_t block = first; block < last; ++block)
      if (v.fat[block] == kFree) {
        setFat(v, block, kEndOfChain);
        v.freeFrom = block + 1;
        return static_cast<int>(block);
      }
  return -1;
}

// Frees each block of the chain in memory and on the device, lowering freeFrom so that the next
// allocation can reuse it.
void FileStore::freeChain(Volume &v, uint16_t first) {
  uint32_t block = first;
  // The bound guards against a damaged chain that loops.
  for (uint32_t steps = 0; block >= v.dataStart && block < v.blockCount && steps < v.blockCount; ++steps) {
    uint16_t next = v.fat[block];
    setFat(v, block, kFree);
    v.freeFrom = std::min(v.freeFrom, block);
    writeFat(v, block);
    if (next == kEndOfChain || next == kFree) break;
    block = next;
  }
}

// First match in volume slot order, then in directory order; kAnyFileType matches any type and
// kAnyVolume any volume.
bool FileStore::findEntry(std::string_view name, int type, int volume, int &foundVolume, int &foundEntry) {
  for (int vi = 0; vi < kMaxVolumes; ++vi) {
    if (volume != kAnyVolume && vi != volume) continue;
    Volume *v = volumeAt(vi);
    if (!v) continue;
    for (std::size_t i = 0; i < v->entries.size(); ++i) {
      const Entry &e = v->entries[i];
      if (!e.name.empty() && e.name == name && (type == kAnyFileType || e.type == type)) {
        foundVolume = vi;
        foundEntry = static_cast<int>(i);
        return true;
      }
    }
  }
  return false;
}

bool FileStore::exists(std::string_view name, int type, int volume) {
  int fv = 0, fe = 0;
  return findEntry(name, type, volume, fv, fe);
}

// Opens a handle in read, append or write mode. Readers may share a file but not with a writer of
// it; append and write need a writable volume and no other writing handle in the whole store.
// Returns the handle index, or -1 with error_ set.
int FileStore::open(std::string_view name, OpenMode mode, int type, int volume) {
  if (int code = checkStoreName(name)) return fail(code);
  if (type < 0 || type > 255 ||
      (mode != OpenMode::kRead && mode != OpenMode::kWrite && mode != OpenMode::kAppend))
    return fail(kStoreInvalidArgument);
  auto slot = std::find_if(files_.begin(), files_.end(), [](const OpenFile &f) { return !f.used; });
  if (slot == files_.end()) return fail(kStoreTooManyOpen);
  OpenFile f;
  f.used = true;
  f.mode = mode;
  if (mode == OpenMode::kRead) {
    if (!findEntry(name, type, volume, f.volume, f.entry)) return fail(kStoreNoSuchFile);
    for (const OpenFile &o : files_)
      if (o.used && o.volume == f.volume && o.entry == f.entry && o.mode != OpenMode::kRead)
        return fail(kStoreAlreadyOpen);
  } else if (mode == OpenMode::kAppend) {
    if (!findEntry(name, type, volume, f.volume, f.entry)) return fail(kStoreNoSuchFile);
    if (volumes_[f.volume]->readOnly) return fail(kStoreReadOnly);
    if (isOpen(f.volume, f.entry)) return fail(kStoreAlreadyOpen);
    // Only one handle in the store may write at a time.
    if (std::any_of(files_.begin(), files_.end(),
                    [](const OpenFile &o) { return o.used && o.mode != OpenMode::kRead; }))
      return fail(kStoreTooManyWriters);
    // Append starts at the file's current end.
    f.position = volumes_[f.volume]->entries[f.entry].size;
  } else {
    // With kAnyVolume a new file goes to the first mounted slot.
    int target = volume;
    if (target == kAnyVolume)
      for (int vi = 0; vi < kMaxVolumes && target == kAnyVolume; ++vi)
        if (volumes_[vi]) target = vi;
    Volume *v = volumeAt(target);
    if (!v) return fail(kStoreInvalidArgument);
    if (v->readOnly) return fail(kStoreReadOnly);
    int fv = 0, fe = 0;
    if (findEntry(name, type, target, fv, fe)) return fail(kStoreFileExists);
    if (std::any_of(files_.begin(), files_.end(),
                    [](const OpenFile &o) { return o.used && o.mode != OpenMode::kRead; }))
      return fail(kStoreTooManyWriters);
    auto free =
        std::find_if(v->entries.begin(), v->entries.end(), [](const Entry &e) { return e.name.empty(); });
    if (free == v->entries.end()) return fail(kStoreDirectoryFull);
    // A new file owns one block from the start, so every entry has a valid first block, as mount
    // requires.
    int block = allocateBlock(*v);
    if (block < 0) return fail(kStoreFull);
    free->name.assign(name);
    free->type = type;
    free->first = static_cast<uint16_t>(block);
    free->size = 0;
    touch(*free);
    f.volume = target;
    f.entry = static_cast<int>(free - v->entries.begin());
    // If either write fails, the block and entry are released in memory again before failing.
    if (!writeFat(*v, static_cast<uint32_t>(block)) || !writeEntry(*v, f.entry)) {
      setFat(*v, static_cast<uint32_t>(block), kFree);
      v->freeFrom = std::min<uint32_t>(v->freeFrom, static_cast<uint32_t>(block));
      *free = Entry{};
      return fail(kStoreWriteFailed);
    }
  }
  // Each handle starts its chain cache at the file's first block.
  f.cachedBlock = volumes_[f.volume]->entries[f.entry].first;
  *slot = f;
  ok();
  return static_cast<int>(slot - files_.begin());
}

// Walks the file's chain to the block at index, continuing from the handle's cached position
// unless index lies behind it, else from the first block. With allocate, a missing block is
// appended and both changed links are written; returns -1 on a link outside the data area, on a
// missing block without allocate, or when the volume is full.
int FileStore::blockOf(OpenFile &f, uint64_t index, bool allocate) {
  Volume &v = *volumes_[f.volume];
  if (index < f.cachedIndex) {
    f.cachedIndex = 0;
    f.cachedBlock = v.entries[f.entry].first;
  }
  while (f.cachedIndex < index) {
    uint16_t next = v.fat[f.cachedBlock];
    // A free link also ends the chain.
    if (next == kEndOfChain || next == kFree) {
      if (!allocate) return -1;
      int fresh = allocateBlock(v);
      if (fresh < 0) return -1;
      setFat(v, f.cachedBlock, static_cast<uint16_t>(fresh));
      writeFat(v, f.cachedBlock);
      writeFat(v, static_cast<uint32_t>(fresh));
      next = static_cast<uint16_t>(fresh);
    } else if (next < v.dataStart || next >= v.blockCount) {
      return -1;
    }
    f.cachedBlock = next;
    ++f.cachedIndex;
  }
  return f.cachedBlock;
}

// Copies from the current position up to length bytes or the end of the file, a block at a time,
// advancing position. Example: position 250 and length 10 read 6 bytes at offset 250 of chain
// index 0, then 4 from index 1.
int64_t FileStore::read(int handle, void *buffer, int64_t length) {
  OpenFile *f = fileAt(handle);
  if (!f) return fail(kStoreBadHandle);
  if (length < 0 || (!buffer && length > 0)) return fail(kStoreInvalidArgument);
  Volume &v = *volumes_[f->volume];
  const Entry &e = v.entries[f->entry];
  auto *out = static_cast<uint8_t *>(buffer);
  int64_t done = 0;
  Block b{};
  while (done < length && f->position < e.size) {
    uint64_t index = f->position / kStoreBlockSize;
    auto within = static_cast<int64_t>(f->position % kStoreBlockSize);
    int block = blockOf(*f, index, false);
    if (block < 0) return fail(kStoreBadDirectory);
    if (!readBlock(v.device, static_cast<uint32_t>(block), b)) return fail(kStoreAccessFail);
    int64_t n = std::min<int64_t>(
        {length - done, kStoreBlockSize - within, static_cast<int64_t>(e.size - f->position)});
    std::memcpy(out + done, b.data() + within, static_cast<std::size_t>(n));
    done += n;
    f->position += static_cast<uint64_t>(n);
  }
  // EndOfFile is set only when nothing was read for a non-zero request; a short read reports
  // success.
  error_ = (done == 0 && length > 0) ? kStoreEndOfFile : kStoreOk;
  return done;
}

// Writes at the current position, growing the chain as needed; the new size is kept in memory and
// reaches the directory at close. A failure part-way returns -1, though earlier blocks are already
// on the device and position has advanced.
int64_t FileStore::write(int handle, const void *bytes, int64_t length) {
  OpenFile *f = fileAt(handle);
  if (!f || f->mode == OpenMode::kRead) return fail(kStoreBadHandle);
  if (length < 0 || (!bytes && length > 0)) return fail(kStoreInvalidArgument);
  // Position plus length above 0xFFFFFF fails before anything is written.
  if (f->position + static_cast<uint64_t>(length) > kMaxFileSize) return fail(kStoreFull);
  Volume &v = *volumes_[f->volume];
  Entry &e = v.entries[f->entry];
  // Changed even when the write fails part-way.
  if (length > 0) touch(e);
  const auto *in = static_cast<const uint8_t *>(bytes);
  int64_t done = 0;
  Block b{};
  while (done < length) {
    uint64_t index = f->position / kStoreBlockSize;
    auto within = static_cast<int64_t>(f->position % kStoreBlockSize);
    int block = blockOf(*f, index, true);
    if (block < 0) return fail(kStoreFull);
    int64_t n = std::min<int64_t>(length - done, kStoreBlockSize - within);
    // Only a write that fills the whole block skips reading it; a 10-byte write at offset 250
    // reads the block for its first 6 bytes, then the next block for the last 4.
    if (n < kStoreBlockSize) {
      // Keep what the block already holds around the written part.
      if (!readBlock(v.device, static_cast<uint32_t>(block), b)) return fail(kStoreAccessFail);
    }
    std::memcpy(b.data() + within, in + done, static_cast<std::size_t>(n));
    if (!writeBlock(v.device, static_cast<uint32_t>(block), b)) return fail(kStoreWriteFailed);
    done += n;
    f->position += static_cast<uint64_t>(n);
    // Size grows only when writing past the end; overwriting inside the file keeps it.
    if (f->position > e.size) e.size = static_cast<uint32_t>(f->position);
  }
  ok();
  return done;
}

// Writing handles write their directory entry back here, which is where sizes grown by write reach
// the device; the slot is freed even when that write fails.
int FileStore::close(int handle) {
  OpenFile *f = fileAt(handle);
  if (!f) return fail(kStoreBadHandle);
  bool written = true;
  if (f->mode != OpenMode::kRead) {
    touch(volumes_[f->volume]->entries[f->entry]);
    written = writeEntry(*volumes_[f->volume], f->entry);
  }
  *f = OpenFile{};
  return written ? ok() : fail(kStoreWriteFailed);
}

// Positions past the current size are refused, so writes never leave gaps; seeking to the size
// itself is allowed.
int FileStore::seek(int handle, int64_t position) {
  OpenFile *f = fileAt(handle);
  if (!f) return fail(kStoreBadHandle);
  if (position < 0 || static_cast<uint64_t>(position) > volumes_[f->volume]->entries[f->entry].size)
    return fail(kStoreInvalidArgument);
  f->position = static_cast<uint64_t>(position);
  return ok();
}

int64_t FileStore::tell(int handle) {
  OpenFile *f = fileAt(handle);
  if (!f) return fail(kStoreBadHandle);
  ok();
  return static_cast<int64_t>(f->position);
}

int64_t FileStore::size(int handle) {
  OpenFile *f = fileAt(handle);
  if (!f) return fail(kStoreBadHandle);
  ok();
  return volumes_[f->volume]->entries[f->entry].size;
}

// The entry is cleared on the device before its chain is freed; a file with any open handle can't
// be removed.
int FileStore::remove(std::string_view name, int type, int volume) {
  if (int code = checkStoreName(name)) return fail(code);
  int fv = 0, fe = 0;
  if (!findEntry(name, type, volume, fv, fe)) return fail(kStoreNoSuchFile);
  Volume &v = *volumes_[fv];
  if (v.readOnly) return fail(kStoreReadOnly);
  if (isOpen(fv, fe)) return fail(kStoreAlreadyOpen);
  uint16_t first = v.entries[fe].first;
  v.entries[fe] = Entry{};
  if (!writeEntry(v, fe)) return fail(kStoreWriteFailed);
  freeChain(v, first);
  return ok();
}

// The new name must not exist with the same type on the same volume, though renaming to the same
// name is allowed. A failed write restores the old name in memory.
int FileStore::rename(std::string_view oldName, std::string_view newName, int type, int volume) {
  if (int code = checkStoreName(oldName)) return fail(code);
  if (int code = checkStoreName(newName)) return fail(code);
  int fv = 0, fe = 0;
  if (!findEntry(oldName, type, volume, fv, fe)) return fail(kStoreNoSuchFile);
  Volume &v = *volumes_[fv];
  if (v.readOnly) return fail(kStoreReadOnly);
  if (isOpen(fv, fe)) return fail(kStoreAlreadyOpen);
  int ov = 0, oe = 0;
  if (oldName != newName && findEntry(newName, v.entries[fe].type, fv, ov, oe)) return fail(kStoreFileExists);
  std::string previous = v.entries[fe].name;
  v.entries[fe].name.assign(newName);
  touch(v.entries[fe]);
  if (!writeEntry(v, fe)) {
    v.entries[fe].name = previous;
    return fail(kStoreWriteFailed);
  }
  return ok();
}

// Resumes the shared cursor, moving past each entry it looks at so the next call starts after the
// last match; once all volumes are scanned the search becomes inactive.
bool FileStore::nextMatch(StoreFileInfo &found) {
  for (; search_.volume < kMaxVolumes; ++search_.volume, search_.entry = 0) {
    Volume *v = volumeAt(search_.volume);
    if (!v) continue;
    while (search_.entry < static_cast<int>(v->entries.size())) {
      const Entry &e = v->entries[search_.entry++];
      if (e.name.empty() || (search_.type != kAnyFileType && e.type != search_.type)) continue;
      if (!storeNameMatches(search_.pattern, e.name)) continue;
      found.name = e.name;
      found.type = e.type;
      found.size = e.size;
      found.volume = search_.volume;
      return true;
    }
  }
  search_.active = false;
  return false;
}

int FileStore::findFirst(std::string_view pattern, int type, StoreFileInfo &found) {
  // An empty pattern means "*"; starting a search replaces any current one.
  search_ = Search{true, std::string(pattern.empty() ? "*" : pattern), type, 0, 0};
  if (!nextMatch(found)) return fail(kStoreNoSuchFile);
  return ok();
}

int FileStore::findNext(StoreFileInfo &found) {
  // Fails when no search is active, as after mount, unmount, restoreMountState or the end of the
  // previous search.
  if (!search_.active || !nextMatch(found)) return fail(kStoreNoSuchFile);
  return ok();
}

}  // namespace ziva::preview
