// Per-test scratch space: a fresh folder, and environment variables set for
// one test only, so tests running side by side never share a file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder() {
#if defined(_WIN32)
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate =
          std::filesystem::temp_directory_path() / ("ziva-test-" + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) path_ = candidate;
    }
#else
    std::string tmpl = (std::filesystem::temp_directory_path() / "ziva-test-XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
#endif
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const std::filesystem::path &path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the life of the object, then puts back
// what was there before (or removes it).
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const std::string &value) : name_(name) {
    if (const char *old = ::getenv(name)) saved_ = old;
    set(name, value.c_str());
  }
  ~ScopedEnv() { set(name_.c_str(), saved_ ? saved_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  static void set(const char *name, const char *value) {
#if defined(_WIN32)
    _putenv_s(name, value ? value : "");
#else
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
#endif
  }
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace testsupport
