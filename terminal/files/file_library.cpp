/*
 * Calls the library's file services by binding each function by name on every call and calling it
 * through a cast pointer. When a name cannot be bound, the result is std::nullopt, so callers can
 * tell a missing function from one that ran and failed. Paths cross in the local 8-bit encoding.
 */
#include "files/file_library.h"

#include <vector>

#include "shell/ziva_library.h"

namespace vastrel::files {

namespace {
// Paths cross as the file system's own bytes.
QByteArray pathBytes(const QString &path) { return path.toLocal8Bit(); }
}  // namespace

std::optional<int32_t> ZivaFileLibrary::versionOld() {
  auto *f = reinterpret_cast<int32_t (*)()>(library_.bind("GetPrinterVersionOLD"));
  if (!f) return std::nullopt;
  return f();
}

std::optional<int32_t> ZivaFileLibrary::versionNew() {
  auto *f = reinterpret_cast<int32_t (*)()>(library_.bind("GetPrinterVersionNEW"));
  if (!f) return std::nullopt;
  return f();
}

std::optional<int16_t> ZivaFileLibrary::convertBitmap(const QString &source, const QString &destination,
                                                      int32_t version) {
  auto *f = reinterpret_cast<int16_t (*)(const char *, const char *, int32_t)>(
      library_.bind("BMP_TO_XDQCommandFile"));
  if (!f) return std::nullopt;
  // The temporary QByteArrays live until the end of the full expression, so their pointers stay
  // valid for the whole call.
  return f(pathBytes(source).constData(), pathBytes(destination).constData(), version);
}

std::optional<QByteArray> ZivaFileLibrary::code128Data(const QByteArray &typed) {
  auto *f = reinterpret_cast<int32_t (*)(const char *, char *, int32_t)>(library_.bind("XDQ_GetBC128Data"));
  if (!f) return std::nullopt;
  // The result is never longer than the text; a barcode field holds 255.
  std::vector<char> out(std::max<qsizetype>(typed.size() + 1, 256), '\0');
  const int32_t n = f(typed.constData(), out.data(), 0);
  // A non-positive count gives an empty array, which differs from the nullopt of a missing
  // function.
  if (n <= 0) return QByteArray();
  // The count is clamped to one below the buffer size, so a larger reported length never reads
  // past it.
  const auto used = std::min<qsizetype>(n, static_cast<qsizetype>(out.size()) - 1);
  return QByteArray(out.data(), used);
}

}  // namespace vastrel::files
