// What the command interpreter needs of the emulated printer's file store:
// files named by (name, type), written as bytes arrive, read whole.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ziva::preview {

enum FileType : int { kFileFont = 3, kFileFormat = 4, kFileGraphic = 6 };

class PrinterFiles {
 public:
  virtual ~PrinterFiles() = default;
  // Opens a new file for writing; refuses an existing one. Returns a handle or -1.
  virtual int create(const std::string &name, int type) = 0;
  virtual bool write(int handle, std::string_view bytes) = 0;
  virtual bool close(int handle) = 0;
  virtual bool remove(const std::string &name, int type) = 0;
  virtual bool exists(const std::string &name, int type) const = 0;
  // The file's bytes; a view that stays valid until the file changes.
  virtual std::optional<std::string_view> read(const std::string &name, int type) const = 0;
  // Names and sizes of the files of one type, in name order.
  virtual std::vector<std::pair<std::string, long>> list(int type) const = 0;
  virtual long bytesUsed() const = 0;
  virtual long bytesFree() const = 0;
};

// The writable volume held in memory, with the capacity of the printer's
// memory card.
class MemoryFiles : public PrinterFiles {
 public:
  static constexpr long kCapacity = 640000;
  static constexpr std::size_t kMaxName = 15;
  static constexpr int kMaxOpen = 7;

  int create(const std::string &name, int type) override;
  bool write(int handle, std::string_view bytes) override;
  bool close(int handle) override;
  bool remove(const std::string &name, int type) override;
  bool exists(const std::string &name, int type) const override;
  std::optional<std::string_view> read(const std::string &name, int type) const override;
  std::vector<std::pair<std::string, long>> list(int type) const override;
  long bytesUsed() const override { return used_; }
  long bytesFree() const override { return kCapacity - used_; }
  void clear();

 private:
  using Key = std::pair<int, std::string>;
  std::map<Key, std::string> files_;
  std::map<int, Key> open_;
  int nextHandle_ = 1;
  long used_ = 0;
};

}  // namespace ziva::preview
