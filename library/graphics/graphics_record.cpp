#include "graphics/graphics_record.h"

#include <filesystem>

#include <cstdio>

#include "common/last_error.h"
#include "common/messages.h"
#include "platform/files.h"
#include "platform/module_path.h"

namespace ziva::graphics {
namespace {

constexpr std::uint16_t kAllGraphicsNumber = 9999;

bool isAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string graphicsRecordName(std::string_view graphicName, std::uint16_t number) {
  std::string name = "ZL_";
  for (const char c : graphicName)
    if (isAsciiLetterOrDigit(c)) name += c;
  char suffix[16];
  if (number == kAllGraphicsNumber)
    std::snprintf(suffix, sizeof suffix, "_%d.LGL", int{number});
  else
    std::snprintf(suffix, sizeof suffix, "_%02d.LGL", number >= 100 ? 0 : int{number});
  return name + suffix;
}

std::int16_t deleteGlobalGraphicsFile(const char *graphicName, std::uint16_t number) {
  // The folder of the file this code was loaded from: for clients, the
  // shared library's own folder.
  const std::string folder =
      platform::folderOf(platform::moduleFileName(reinterpret_cast<const void *>(&deleteGlobalGraphicsFile)));
  // Without that folder nothing is deleted, since a bare name would reach into
  // the working folder; only a regular file of the record's name is removed.
  const std::string path = folder + graphicsRecordName(graphicName ? graphicName : "", number);
  std::error_code ec;
  if (!folder.empty() &&
      std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular &&
      platform::removeRegularFile(path) == 0)
    return 1;
  setLastError(kGraphicsFileMissing);
  showMessage(errorText(kErrorCaption), errorText(kGraphicsFileMissing));
  return 0;
}

}  // namespace ziva::graphics
