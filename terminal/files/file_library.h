// The library services the command-file senders call: the printer
// generation tokens, the bitmap conversion and the Code 128 data.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vastrel {
class ZivaLibrary;
}

namespace vastrel::files {

class FileLibrary {
 public:
  virtual ~FileLibrary() = default;
  virtual std::optional<int32_t> versionOld() = 0;
  virtual std::optional<int32_t> versionNew() = 0;
  // 1 on success; anything else (or nothing, when the library is
  // missing) is a failure the library has already shown.
  virtual std::optional<int16_t> convertBitmap(const QString &source, const QString &destination,
                                               int32_t version) = 0;
  // The Code 128 bytes of typed data (backslash tokens); nothing when the
  // library cannot be called.
  virtual std::optional<QByteArray> code128Data(const QByteArray &typed) = 0;
};

// Through libZiva_XDQ.so, bound by name.
class ZivaFileLibrary final : public FileLibrary {
 public:
  explicit ZivaFileLibrary(ZivaLibrary &library) : library_(library) {}
  std::optional<int32_t> versionOld() override;
  std::optional<int32_t> versionNew() override;
  std::optional<int16_t> convertBitmap(const QString &source, const QString &destination,
                                       int32_t version) override;
  std::optional<QByteArray> code128Data(const QByteArray &typed) override;

 private:
  ZivaLibrary &library_;
};

}  // namespace vastrel::files
