// mkstoreimage OUTPUT VOLUME [HOSTFILE STORENAME TYPE]...
// Makes a read-only store volume holding the given files, cut after its last
// used block, with the same store code that reads it inside the library.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "preview/store/block_device.h"
#include "preview/store/file_store.h"

using namespace ziva::preview;

namespace {

// Returns 2 when the argument count is wrong; every other failure in main returns 1.
int usage() {
  std::cerr << "usage: mkstoreimage OUTPUT VOLUME [HOSTFILE STORENAME TYPE]...\n";
  return 2;
}

// Reads the whole host file in binary mode into bytes. An empty file gives an empty vector and
// true; false only when the file cannot be opened or the stream goes bad while reading.
bool readHostFile(const std::string &path, std::vector<char> &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char **argv) {
  // After OUTPUT and VOLUME the arguments come in threes: argc 3 makes an empty volume, argc 6
  // stores one file, and argc 5 is refused.
  if (argc < 3 || (argc - 3) % 3 != 0) return usage();
  const std::string output = argv[1];
  const std::string volumeName = argv[2];

  struct Input {
    std::string host, name;
    int type;
    std::vector<char> bytes;
  };
  std::vector<Input> inputs;
  uint64_t dataBytes = 0;
  for (int i = 3; i < argc; i += 3) {
    // atoi turns a TYPE that is not a number into 0 without an error.
    Input in{argv[i], argv[i + 1], std::atoi(argv[i + 2]), {}};
    if (!readHostFile(in.host, in.bytes)) {
      std::cerr << "mkstoreimage: cannot read " << in.host << "\n";
      return 1;
    }
    // Each file is given its whole blocks plus one more. With a block size of B, a file of 2.5B
    // bytes reserves 3B, and a file of exactly 2B also reserves 3B.
    dataBytes += (in.bytes.size() / kStoreBlockSize + 1) * kStoreBlockSize;
    inputs.push_back(std::move(in));
  }

  // Room for the files and the volume's own blocks; trimmed afterwards.
  uint64_t size = dataBytes + 64 * kStoreBlockSize;
  // Adds one block for every 128 blocks already counted, plus one. For example, 256 blocks grow to
  // 256 + 2 + 1 = 259.
  size += (size / kStoreBlockSize / 128 + 1) * kStoreBlockSize;
  // The volume is built entirely in memory, and the image file is later cut from these bytes.
  MemoryDevice memory(size);
  FileStore store;
  // The volume must be formatted and then mounted before any file can be opened on it.
  if (store.format(memory.device(), size, volumeName) < 0) {
    std::cerr << "mkstoreimage: format failed: " << storeErrorText(store.error()) << "\n";
    return 1;
  }
  int volume = store.mount(memory.device());
  if (volume < 0) {
    std::cerr << "mkstoreimage: mount failed: " << storeErrorText(store.error()) << "\n";
    return 1;
  }
  for (const Input &in : inputs) {
    int h = store.open(in.name, OpenMode::kWrite, in.type, volume);
    if (h < 0 || store.write(h, in.bytes.data(), static_cast<int64_t>(in.bytes.size())) < 0 ||
        store.close(h) < 0) {
      std::cerr << "mkstoreimage: cannot store " << in.host << " as " << in.name << ": "
                << storeErrorText(store.error()) << "\n";
      return 1;
    }
  }
  // Returns the volume's length in bytes after trimming, or a negative value on failure. Only that
  // many bytes are written out.
  int64_t used = store.trimToUsed(volume);
  if (used < 0) {
    std::cerr << "mkstoreimage: trim failed: " << storeErrorText(store.error()) << "\n";
    return 1;
  }
  store.unmountAll();

  std::string temporary = output + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // Only the first used bytes of the memory device go to the file; the trimmed tail is left out.
    out.write(reinterpret_cast<const char *>(memory.bytes().data()), used);
    if (!out) {
      std::cerr << "mkstoreimage: cannot write " << temporary << "\n";
      return 1;
    }
  }
  // The image is written to OUTPUT.part and then renamed over OUTPUT, so OUTPUT is either the
  // previous file or the complete new image. If the rename fails, the .part file stays behind.
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::cerr << "mkstoreimage: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
