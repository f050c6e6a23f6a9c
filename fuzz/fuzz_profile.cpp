// Profile files are edited by hand: any bytes. Each input becomes the file,
// which is read every way the readers offer and then written once.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/profile.h"

namespace {

const std::string &profilePath() {
  static const std::string path = [] {
    // Memory-backed when there is such a folder: the file is rewritten on every input.
    char name[] = "/dev/shm/fuzz_profile_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
      std::strcpy(name, "/tmp/fuzz_profile_XXXXXX");
      fd = mkstemp(name);
    }
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { std::remove(profilePath().c_str()); });
    return std::string(name);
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
      const uint32_t n = platform::GetPrivateProfileStringA(section, key, "dflt", buf, sizeof buf, path.c_str());
      if (n >= sizeof buf || buf[n] != '\0') std::abort();
    }
    const uint32_t n = platform::GetPrivateProfileStringA(section, nullptr, "", buf, sizeof buf, path.c_str());
    if (n >= sizeof buf) std::abort();
  }
  const uint32_t n = platform::GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, path.c_str());
  if (n >= sizeof buf) std::abort();
  for (const std::string &section : platform::profileSections(path)) platform::profileKeys(path, section);

  platform::writeProfileString(path, "Main", "Key", "value");
  if (platform::readProfileString(path, "Main", "Key") != "value") std::abort();
  return 0;
}
