// Profile files are edited by hand: any bytes. Each input becomes the file,
// which is read every way the readers offer and then written once.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/profile.h"

namespace {

// An anonymous in-memory file, reached by path: nothing is left behind
// however the run ends.
const std::string &profilePath() {
  static const std::string path = [] {
    const int fd = memfd_create("fuzz_profile", 0);
    if (fd < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = profilePath();
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  char buf[64];
  for (const char *section : {"Main", "main", "", " S "}) {
    for (const char *key : {"Key", "KEY", "", "k"}) {
      const uint32_t n =
          platform::GetPrivateProfileStringA(section, key, "dflt", buf, sizeof buf, path.c_str());
      if (n >= sizeof buf || buf[n] != '\0') std::abort();
    }
    const uint32_t n =
        platform::GetPrivateProfileStringA(section, nullptr, "", buf, sizeof buf, path.c_str());
    if (n >= sizeof buf) std::abort();
  }
  const uint32_t n = platform::GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
  if (n >= sizeof buf) std::abort();
  for (const std::string &section : platform::profileSections(path)) platform::profileKeys(path, section);

  platform::writeProfileString(path, "Main", "Key", "value");
  if (platform::readProfileString(path, "Main", "Key") != "value") std::abort();
  return 0;
}
