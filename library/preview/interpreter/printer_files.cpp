#include "preview/interpreter/printer_files.h"

#include <cctype>

namespace ziva::preview {

int MemoryFiles::create(const std::string &name, int type) {
  if (name.empty() || name.size() > kMaxName || !std::isalnum(static_cast<unsigned char>(name[0]))) return -1;
  Key key{type, name};
  if (files_.count(key) || static_cast<int>(open_.size()) >= kMaxOpen) return -1;
  for (const auto &[h, k] : open_)
    if (k == key) return -1;
  files_[key];
  int h = nextHandle_++;
  open_[h] = key;
  return h;
}

bool MemoryFiles::write(int handle, std::string_view bytes) {
  auto it = open_.find(handle);
  if (it == open_.end()) return false;
  if (static_cast<long>(bytes.size()) > kCapacity - used_) return false;
  files_[it->second].append(bytes);
  used_ += static_cast<long>(bytes.size());
  return true;
}

bool MemoryFiles::close(int handle) { return open_.erase(handle) == 1; }

bool MemoryFiles::remove(const std::string &name, int type) {
  auto it = files_.find({type, name});
  if (it == files_.end()) return false;
  for (auto o = open_.begin(); o != open_.end();) {
    if (o->second == it->first)
      o = open_.erase(o);
    else
      ++o;
  }
  used_ -= static_cast<long>(it->second.size());
  files_.erase(it);
  return true;
}

bool MemoryFiles::exists(const std::string &name, int type) const { return files_.count({type, name}) != 0; }

std::optional<std::string_view> MemoryFiles::read(const std::string &name, int type) const {
  auto it = files_.find({type, name});
  if (it == files_.end()) return std::nullopt;
  return std::string_view(it->second);
}

std::vector<std::pair<std::string, long>> MemoryFiles::list(int type) const {
  std::vector<std::pair<std::string, long>> out;
  for (const auto &[key, bytes] : files_)
    if (key.first == type) out.emplace_back(key.second, static_cast<long>(bytes.size()));
  return out;
}

void MemoryFiles::clear() {
  files_.clear();
  open_.clear();
  used_ = 0;
}

}  // namespace ziva::preview
