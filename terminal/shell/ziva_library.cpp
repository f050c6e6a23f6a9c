/*
 * Wraps a shared library loaded at run time: one process-wide instance points at the file in the
 * program folder, open() loads it on demand and bind() caches each export's address by name. Each
 * wrapper casts a bound address to the export's C signature, passes zero-filled buffers and turns
 * the reported length into a string; an export that cannot be bound gives an empty optional.
 * setPath() drops handle and cache so the next call loads the new file.
 */
#include "shell/ziva_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "shell/program_folder.h"

namespace vastrel {
namespace {

// The library writes into caller buffers without knowing their size, so
// ours are sized well beyond the longest text it produces (a profile text
// is cut at 1023 characters; the network list needs 3466 bytes).
constexpr std::size_t kTextBuffer = 4096;
constexpr std::size_t kNetworkBuffer = 8192;

// Takes the first n characters the export reported, never more than the
// buffer holds.
std::string firstChars(const std::vector<char> &buf, long n) {
  // A zero or negative count gives an empty string; otherwise the count is capped at the first NUL
  // before the last byte, so a reported 500 over 20 written bytes keeps those 20.
  if (n <= 0) return {};
  const auto cap = static_cast<long>(::strnlen(buf.data(), buf.size() - 1));
  return std::string(buf.data(), static_cast<std::size_t>(std::min(n, cap)));
}

}  // namespace

ZivaLibrary &ZivaLibrary::instance() {
  // Constructed on the first call only; the file is not loaded until the first bind.
  static ZivaLibrary library(JoinPath(ProgramFolder(), kFileName));
  return library;
}

ZivaLibrary::ZivaLibrary(std::string path) : path_(std::move(path)) {}

ZivaLibrary::~ZivaLibrary() {
  if (handle_) ::dlclose(handle_);
}

void ZivaLibrary::setPath(std::string path) {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
  // Cached addresses belong to the closed handle, so they must go with it or later calls would
  // jump into unloaded code.
  bound_.clear();
  path_ = std::move(path);
}

bool ZivaLibrary::fileExists() const { return FileExists(path_); }

bool ZivaLibrary::open() {
  if (handle_) return true;
  // A missing file fails without calling dlopen; a failed open leaves the handle null, so each
  // later call tries again.
  if (!fileExists()) return false;
  // RTLD_NOW resolves the library's symbols here, so unresolved ones fail the open rather than a
  // later call.
  handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void *ZivaLibrary::bind(const char *name) {
  if (auto it = bound_.find(name); it != bound_.end()) return it->second;
  if (!open()) return nullptr;
  void *address = ::dlsym(handle_, name);
  // Only found addresses are cached; a missing export is looked up again on each call.
  if (address) bound_.emplace(name, address);
  return address;
}

std::optional<std::string> ZivaLibrary::GetTheVersionString() {
  using Fn = int32_t (*)(char *);
  auto fn = reinterpret_cast<Fn>(bind("GetTheVersionString"));
  if (!fn) return std::nullopt;
  // Zero-filled so written text is followed by a NUL, and firstChars never reads past the last
  // byte.
  std::vector<char> buf(kTextBuffer, '\0');
  return firstChars(buf, fn(buf.data()));
}

std::optional<std::string> ZivaLibrary::LanguageCurrentSection(const std::string &listFile) {
  using Fn = int16_t (*)(const char *, char *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_Language_GetCurrentLanguageSection"));
  if (!fn) return std::nullopt;
  std::vector<char> buf(kTextBuffer, '\0');
  return firstChars(buf, fn(listFile.c_str(), buf.data()));
}

std::optional<std::string> ZivaLibrary::LanguageCurrentFile(const std::string &listFile) {
  using Fn = int16_t (*)(const char *, char *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_Language_GetCurrentFileLanguage"));
  if (!fn) return std::nullopt;
  std::vector<char> buf(kTextBuffer, '\0');
  return firstChars(buf, fn(listFile.c_str(), buf.data()));
}

std::optional<std::string> ZivaLibrary::LanguageAllSections(const std::string &listFile) {
  using Fn = int16_t (*)(const char *, char *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_Language_GetAllLanguageSection"));
  if (!fn) return std::nullopt;
  // The list of all sections gets the larger network-sized buffer.
  std::vector<char> buf(kNetworkBuffer, '\0');
  return firstChars(buf, fn(listFile.c_str(), buf.data()));
}

bool ZivaLibrary::LanguageSetSection(const std::string &listFile, const std::string &name) {
  using Fn = void (*)(const char *, const char *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_Language_SetLanguageSection"));
  if (!fn) return false;
  fn(listFile.c_str(), name.c_str());
  // True says only that the export was found; it returns nothing to check.
  return true;
}

std::optional<std::string> ZivaLibrary::LanguageString(const std::string &stringsFile,
                                                       const std::string &section, const std::string &key,
                                                       const std::string &def) {
  using Fn = int16_t (*)(const char *, const char *, const char *, char *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_Language_GetStringInLanguage"));
  if (!fn) return std::nullopt;
  std::vector<char> buf(kTextBuffer, '\0');
  // The default is copied in first, cut to 4095 bytes so the final NUL stays; what comes back
  // still follows the count the export returns.
  std::memcpy(buf.data(), def.data(), std::min(def.size(), buf.size() - 1));
  return firstChars(buf, fn(stringsFile.c_str(), section.c_str(), key.c_str(), buf.data()));
}

std::optional<std::string> ZivaLibrary::GetSeparatedStrings() {
  using Fn = int32_t (*)(char *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_GetSeparatedStringsVC_VB"));
  if (!fn) return std::nullopt;
  std::vector<char> buf(kTextBuffer, '\0');
  return firstChars(buf, fn(buf.data()));
}

std::optional<std::string> ZivaLibrary::GetNetworkNames(const std::string &folder,
                                                        const std::string &section) {
  using Fn = int16_t (*)(const char *, int32_t, const char *, char *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_GetNetworkNames"));
  if (!fn) return std::nullopt;
  std::vector<char> buf(kNetworkBuffer, '\0');
  fn(folder.c_str(), 0, section.c_str(), buf.data());
  // The result counts items, not bytes: the list ends at its NUL.
  return std::string(buf.data(), ::strnlen(buf.data(), buf.size() - 1));
}

std::optional<int16_t> ZivaLibrary::FirstNetworkPrinter() {
  using Fn = int16_t (*)();
  auto fn = reinterpret_cast<Fn>(bind("XDQ_CONST_FirstNetworkPrinter_0"));
  if (!fn) return std::nullopt;
  return fn();
}

std::optional<int16_t> ZivaLibrary::StatusOfReply(const std::string &reply) {
  using Fn = int16_t (*)(const char *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_CONST_All_ZS"));
  if (!fn) return std::nullopt;
  // The export reads up to a NUL: a NUL inside the reply ends it there too.
  return fn(reply.c_str());
}

std::optional<int16_t> ZivaLibrary::DeleteGlobalGraphicsFile(const std::string &name, uint16_t number) {
  using Fn = int16_t (*)(const char *, uint16_t);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_DeleteGlobalGraphicsFile"));
  if (!fn) return std::nullopt;
  return fn(name.c_str(), number);
}

std::optional<int16_t> ZivaLibrary::GetPreviewFromFormat(const std::string &format,
                                                         const std::string &picture, bool reset,
                                                         PreviewArea *area) {
  using Fn = int16_t (*)(const char *, const char *, int16_t, int16_t *, int16_t *, int16_t *, int16_t *,
                         int16_t *, int16_t *);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_GetPreviewFromFormat_XY"));
  if (!fn) return std::nullopt;
  // Zero-initialized, so any coordinate the export leaves unwritten reads as 0.
  PreviewArea a;
  const int16_t r = fn(format.c_str(), picture.c_str(), reset ? 1 : 0, &a.width, &a.height, &a.left, &a.right,
                       &a.top, &a.bottom);
  // The caller may pass nullptr to get only the status code.
  if (area) *area = a;
  return r;
}

std::optional<std::string> ZivaLibrary::GetPreviewReport() {
  using Fn = int32_t (*)(char *, int32_t);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_GetPreviewReport"));
  if (!fn) return std::nullopt;
  // A format holds at most a few hundred fields; the bound keeps a broken
  // library from asking for more than that.
  constexpr int32_t kLimit = 1 << 20;
  // The first call, with no buffer and size 0, asks for the needed length.
  const int32_t n = fn(nullptr, 0);
  // Nothing to report gives an empty string, not an empty optional.
  if (n <= 0) return std::string();
  // One byte more for the terminator: a reported 300 gives 301 bytes, and a count over the limit
  // is cut to it.
  std::string text(static_cast<std::size_t>(std::min(n, kLimit)) + 1, '\0');
  const int32_t got = fn(text.data(), static_cast<int32_t>(text.size()));
  // The second count is clamped to the text before its terminator: -1 keeps nothing, and 500 in a
  // 301-byte string keeps 300.
  text.resize(static_cast<std::size_t>(std::clamp(got, 0, static_cast<int32_t>(text.size()) - 1)));
  return text;
}

std::optional<int16_t> ZivaLibrary::SetPreviewClock(int year, int month, int day, int hour, int minute,
                                                    int second) {
  using Fn = int16_t (*)(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_SetPreviewClock"));
  if (!fn) return std::nullopt;
  // Each argument is narrowed to 16 bits, so a value outside int16_t range does not reach the
  // export as given.
  return fn(int16_t(year), int16_t(month), int16_t(day), int16_t(hour), int16_t(minute), int16_t(second));
}

bool ZivaLibrary::SetMessageHandler(MessageHandler handler) {
  using Fn = void (*)(MessageHandler);
  auto fn = reinterpret_cast<Fn>(bind("XDQ_SetMessageHandler"));
  if (!fn) return false;
  fn(handler);
  return true;
}

}  // namespace vastrel
