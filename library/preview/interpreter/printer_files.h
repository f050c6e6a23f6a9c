// What the command interpreter needs of the emulated printer's file store:
// files named by (name, type), written as bytes arrive, read whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "preview/store/block_device.h"
#include "preview/store/file_store.h"

namespace ziva::preview {

enum FileType : int {
  kFileFont = kFontFileType,
  kFileFormat = kFormatFileType,
  kFileGraphic = kGraphicFileType
};

class PrinterFiles {
 public:
  virtual ~PrinterFiles() = default;
  // Opens a new file for writing; refuses an existing one. Returns a handle or -1.
  virtual int create(const std::string &name, int type) = 0;
  virtual bool write(int handle, std::string_view bytes) = 0;
  virtual bool close(int handle) = 0;
  virtual bool remove(const std::string &name, int type) = 0;
  // Renames a closed file; refuses when a file of the new name exists.
  virtual bool rename(const std::string &from, const std::string &to, int type) = 0;
  virtual bool exists(const std::string &name, int type) = 0;
  virtual std::optional<std::string> read(const std::string &name, int type) = 0;
  // Names and sizes of the files of one type.
  virtual std::vector<std::pair<std::string, long>> list(int type) = 0;
  virtual long bytesUsed() = 0;
  virtual long bytesFree() = 0;
  // A number for the file's present bytes that changes whenever they may
  // have (see FileStore::version); 0: unknown, or no such file.
  virtual uint64_t version(const std::string &name, int type) { return 0; }
  // The block store underneath, where the variables and global elements keep
  // their files; null when there is none.
  virtual FileStore *fileStore() { return nullptr; }
};

// The printer's two volumes: the writable "ROOT" in memory and the read-only
// image built into the library. New files go to "ROOT"; reads search both.
class StoreFiles : public PrinterFiles {
 public:
  static constexpr std::size_t kCapacity = 640000;

  StoreFiles();
  // Allocates the writable volume when there is none, formats and mounts it,
  // then mounts the read-only image.
  void formatAndMount();
  // Drops the writable volume; the next formatAndMount starts empty (its
  // memory is kept and formatted again). Until then the store has no
  // writable volume (creating fails).
  void release();

  int create(const std::string &name, int type) override;
  bool write(int handle, std::string_view bytes) override;
  bool close(int handle) override;
  bool remove(const std::string &name, int type) override;
  bool rename(const std::string &from, const std::string &to, int type) override;
  bool exists(const std::string &name, int type) override;
  std::optional<std::string> read(const std::string &name, int type) override;
  std::vector<std::pair<std::string, long>> list(int type) override;
  long bytesUsed() override;
  long bytesFree() override;
  uint64_t version(const std::string &name, int type) override { return store_.version(name, type); }

  // The store as it stands: the writable volume's blocks in use and the
  // state of every mounted volume. None while a file is open.
  struct Snapshot {
    std::vector<uint8_t> bytes;
    FileStore::MountState mounts;
    int writable = -1;
  };
  std::optional<Snapshot> snapshot() const;
  // Puts back a snapshot taken of this store: what it held then is what it
  // holds and shows again (free blocks aside, which no file shows).
  void restore(const Snapshot &snapshot);
  // Off, every formatAndMount formats and mounts; on (the default), the
  // first keeps the fresh store for the later ones to put back.
  void setKeepFresh(bool on);

  bool writable() const { return writable_ >= 0; }
  FileStore *fileStore() override { return &store_; }
  FileStore &store() { return store_; }

 private:
  // Declared before the store: the store closes its open files into the
  // volume when it goes, so the volume must outlive it.
  std::unique_ptr<MemoryDevice> memory_;
  FileStore store_;
  int writable_ = -1;
  bool keepFresh_ = true;
  std::optional<Snapshot> fresh_;
};

}  // namespace ziva::preview
