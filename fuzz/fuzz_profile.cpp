// Profile files are edited by hand: any bytes. Each input becomes the file,
// which is read by each of the readers and then written once.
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

  // One keyed lookup an input, picked by its size: every pick parses the
  // whole file again, so more per input only slows the search down.
  static const char *const kSections[] = {"Main", "main", "", " S "};
  static const char *const kKeys[] = {"Key", "KEY", "", "k"};
  const char *section = kSections[size % 4];
  const char *key = kKeys[(size / 4) % 4];
  char buf[64];
  uint32_t n = platform::GetPrivateProfileStringA(section, key, "dflt", buf, sizeof buf, path.c_str());
  if (n >= sizeof buf || buf[n] != '\0') std::abort();
  n = platform::GetPrivateProfileStringA(section, nullptr, "", buf, sizeof buf, path.c_str());
  if (n >= sizeof buf) std::abort();
  n = platform::GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
  if (n >= sizeof buf) std::abort();
  int listed = 0;
  for (const std::string &section : platform::profileSections(path))
    if (listed++ < 4) platform::profileKeys(path, section);

  platform::writeProfileString(path, "Main", "Key", "value");
  if (platform::readProfileString(path, "Main", "Key") != "value") std::abort();
  return 0;
}
