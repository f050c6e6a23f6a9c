// The terminal's door to libZiva_XDQ.so. The library is never linked: it is
// opened by name from the program folder and each export is bound at its
// first call. When the file is missing or an export cannot be bound, that one
// call fails (an empty optional) and the terminal goes on.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vastrel {

class ZivaLibrary {
 public:
  static constexpr const char *kFileName = "libZiva_XDQ.so";

  // The instance the terminal uses, looking in the program folder.
  static ZivaLibrary &instance();

  explicit ZivaLibrary(std::string path);
  ~ZivaLibrary();
  ZivaLibrary(const ZivaLibrary &) = delete;
  ZivaLibrary &operator=(const ZivaLibrary &) = delete;

  const std::string &path() const { return path_; }
  // Points the loader at another file; closes what was open.
  void setPath(std::string path);
  bool fileExists() const;

  // Version text of the library (GetTheVersionString).
  std::optional<std::string> GetTheVersionString();

  // Language exports.
  std::optional<std::string> LanguageCurrentSection(const std::string &listFile);
  std::optional<std::string> LanguageCurrentFile(const std::string &listFile);
  std::optional<std::string> LanguageAllSections(const std::string &listFile);
  bool LanguageSetSection(const std::string &listFile, const std::string &name);
  // The text of `key`, or `def` when the library has no such text.
  std::optional<std::string> LanguageString(const std::string &stringsFile, const std::string &section,
                                            const std::string &key, const std::string &def = {});

  // Separated strings and network names.
  std::optional<std::string> GetSeparatedStrings();
  std::optional<std::string> GetNetworkNames(const std::string &folder, const std::string &section);
  std::optional<int16_t> FirstNetworkPrinter();

  // The status code the key words of a status reply name (XDQ_CONST_All_ZS).
  std::optional<int16_t> StatusOfReply(const std::string &reply);

  // Graphics record.
  std::optional<int16_t> DeleteGlobalGraphicsFile(const std::string &name, uint16_t number);

  // Preview: the picture of a format file and the used area
  // (XDQ_GetPreviewFromFormat_XY), then where its fields came from.
  struct PreviewArea {
    int16_t width = 0, height = 0, left = 0, right = 0, top = 0, bottom = 0;
  };
  std::optional<int16_t> GetPreviewFromFormat(const std::string &format, const std::string &picture,
                                              bool reset, PreviewArea *area = nullptr);
  std::optional<std::string> GetPreviewReport();
  // The moment previews print dates at (XDQ_SetPreviewClock); all zero: the
  // library's fixed moment.
  std::optional<int16_t> SetPreviewClock(int year, int month, int day, int hour, int minute, int second);

  // Installs the receiver of the library's message boxes.
  using MessageHandler = void (*)(const char *caption, const char *text);
  bool SetMessageHandler(MessageHandler handler);

  // The address of export `name`, bound on first use; nullptr when the
  // library or the export is missing.
  void *bind(const char *name);

 private:
  bool open();

  std::string path_;
  void *handle_ = nullptr;
  std::map<std::string, void *> bound_;
};

}  // namespace vastrel
