// Helpers for the thin C skin of the library: no exception may leave an
// export, and text leaves only through one copy into the caller's buffer.
#pragma once

#include <cstring>
#include <mutex>
#include <string_view>

namespace ziva {

// Held by every export for the whole call. The emulated printer, the graphics
// services' last-error code and the message handler are library-wide, so
// calls from several threads must run one after another; recursive, so that a
// message handler may call back into the library.
class ExportLock {
 public:
  ExportLock() : hold_(mutex()) {}
  ExportLock(const ExportLock &) = delete;
  ExportLock &operator=(const ExportLock &) = delete;

 private:
  static std::recursive_mutex &mutex() noexcept {
    static std::recursive_mutex m;
    return m;
  }
  std::lock_guard<std::recursive_mutex> hold_;
};

// Runs `body`; any exception becomes `onFailure`.
template <typename Result, typename Body>
Result guarded(Result onFailure, Body &&body) noexcept {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

// Copies `text` and a NUL into the caller's buffer, which the caller has
// sized for it. Returns the number of text bytes written.
inline std::size_t copyOut(std::string_view text, char *out) noexcept {
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return text.size();
}

}  // namespace ziva
