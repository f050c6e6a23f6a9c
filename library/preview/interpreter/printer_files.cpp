#include "preview/interpreter/printer_files.h"

#include <algorithm>

#include "preview/store/builtin_image.h"

namespace ziva::preview {

StoreFiles::StoreFiles() { formatAndMount(); }

void StoreFiles::formatAndMount() {
  // A fresh store is the same every time: put back, it costs one copy of
  // the blocks that formatting writes.
  if (keepFresh_ && fresh_) {
    restore(*fresh_);
    return;
  }
  store_.unmountAll();
  writable_ = -1;
  if (!memory_) memory_ = std::make_unique<MemoryDevice>(kCapacity);
  // Mount and format failures leave the preview running with fewer files.
  if (store_.format(memory_->device(), kCapacity, "ROOT") == 0) writable_ = store_.mount(memory_->device());
  store_.mount(imageDevice(builtinStoreImage()));
  if (keepFresh_ && writable_ >= 0) fresh_ = snapshot();
}

std::optional<StoreFiles::Snapshot> StoreFiles::snapshot() const {
  auto mounts = store_.mountState();
  if (!mounts || !memory_) return std::nullopt;
  Snapshot s;
  s.mounts = std::move(*mounts);
  s.writable = writable_;
  const auto used = static_cast<std::size_t>(FileStore::usedBytes(s.mounts, writable_));
  const auto bytes = memory_->bytes();
  s.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(used, bytes.size())));
  return s;
}

void StoreFiles::restore(const Snapshot &snapshot) {
  // Files still open are closed into their volume first, or they would
  // write over the copy.
  store_.unmountAll();
  std::copy(snapshot.bytes.begin(), snapshot.bytes.end(), memory_->bytes().begin());
  store_.restoreMountState(snapshot.mounts);
  writable_ = snapshot.writable;
}

void StoreFiles::setKeepFresh(bool on) {
  keepFresh_ = on;
  if (!on) fresh_.reset();
}

void StoreFiles::release() {
  store_.unmountAll();
  writable_ = -1;
  // The memory stays for the next preview: formatting empties it again, at a
  // fraction of the cost of a fresh 640,000 bytes.
}

int StoreFiles::create(const std::string &name, int type) {
  if (writable_ < 0) return -1;
  return store_.open(name, OpenMode::kWrite, type, writable_);
}

bool StoreFiles::write(int handle, std::string_view bytes) {
  return store_.write(handle, bytes.data(), static_cast<int64_t>(bytes.size())) ==
         static_cast<int64_t>(bytes.size());
}

bool StoreFiles::close(int handle) { return store_.close(handle) == 0; }

bool StoreFiles::remove(const std::string &name, int type) {
  if (writable_ < 0) return false;
  return store_.remove(name, type, writable_) == 0;
}

bool StoreFiles::rename(const std::string &from, const std::string &to, int type) {
  if (writable_ < 0) return false;
  return store_.rename(from, to, type, writable_) == 0;
}

bool StoreFiles::exists(const std::string &name, int type) { return store_.exists(name, type); }

std::optional<std::string> StoreFiles::read(const std::string &name, int type) {
  int h = store_.open(name, OpenMode::kRead, type);
  if (h < 0) return std::nullopt;
  int64_t size = store_.size(h);
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  int64_t got = size > 0 ? store_.read(h, bytes.data(), size) : 0;
  store_.close(h);
  if (got < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

std::vector<std::pair<std::string, long>> StoreFiles::list(int type) {
  std::vector<std::pair<std::string, long>> out;
  StoreFileInfo info;
  for (int r = store_.findFirst("*", type, info); r >= 0; r = store_.findNext(info))
    out.emplace_back(info.name, static_cast<long>(info.size));
  return out;
}

long StoreFiles::bytesUsed() {
  auto v = writable_ >= 0 ? store_.volumeInfo(writable_) : std::nullopt;
  return v ? static_cast<long>(v->totalBytes - v->freeBytes) : 0;
}

long StoreFiles::bytesFree() {
  auto v = writable_ >= 0 ? store_.volumeInfo(writable_) : std::nullopt;
  return v ? static_cast<long>(v->freeBytes) : 0;
}

}  // namespace ziva::preview
