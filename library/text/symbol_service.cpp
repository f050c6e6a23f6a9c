#include "text/symbol_service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include <cerrno>

#include "platform/files.h"
#include "preview/barcodes/datamatrix.h"

namespace ziva::text {
namespace {

using preview::DataMatrixOptions;
using preview::ModuleMatrix;
namespace dm = preview::dm_status;

constexpr std::size_t kParameterLength = 16;
constexpr int kMaxDots = 2560;
constexpr std::size_t kMaxSymbolBytes = 32767;
// The generator code of an encoder result c is this plus c.
constexpr int kGeneratorBase = 2000;

int field(std::string_view s, std::size_t pos, std::size_t width) {
  std::string f(s.substr(pos, width));
  return std::atoi(f.c_str());
}

struct Parameters {
  int kind = 1;
  int mode = 0;
  DataMatrixOptions options;
  std::string_view data;
};

Parameters readParameters(std::string_view s) {
  Parameters p;
  p.kind = field(s, 0, 1) == 2 ? 2 : 1;
  p.mode = field(s, 1, 1);
  p.options.sizeSelector = field(s, 2, 2);
  p.options.scheme = field(s, 4, 1);
  p.options.rotation = field(s, 5, 1);
  p.options.humanReadable = field(s, 6, 1);
  p.options.moduleSize = field(s, 8, 2);
  p.options.moduleHeight = field(s, 10, 2);
  p.options.quietZone = field(s, 12, 2);
  p.options.reserved = field(s, 14, 2);
  p.data = s.substr(kParameterLength);
  return p;
}

void put16(std::vector<uint8_t> &b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<uint8_t> &b, unsigned v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

int symbolData(const Parameters &p, std::vector<uint8_t> &out) {
  out.clear();
  ModuleMatrix upright;
  if (int rc = preview::encodeDataMatrix(p.data, p.options, upright)) return rc;
  ModuleMatrix m = preview::rotateMatrix(upright, p.options.rotation);
  long mw = p.options.moduleSize;
  long mh = p.options.moduleHeight > 0 ? p.options.moduleHeight : mw;
  if (p.options.rotation % 2 == 1) std::swap(mw, mh);  // a turned module lies on its side
  const long quiet = p.options.quietZone;
  // A negative margin would crop the symbol, or with both sides negative
  // leave an empty picture that still reports success.
  if (quiet < 0) return dm::kBadModuleSize;
  const long width = (m.cols + 2 * quiet) * mw, height = (m.rows + 2 * quiet) * mh;
  if (width > kMaxDots || height > kMaxDots) return dm::kTooLarge;
  // Dot rows are built a module row at a time: a row repeats while its
  // module row does, and only dark modules cost work.
  std::vector<uint8_t> row;
  long packed = -1;
  auto dotRow = [&](long y, long stride, uint8_t light) -> const std::vector<uint8_t> & {
    const long r = y / mh - quiet;
    const long key = r >= 0 && r < m.rows ? r : -1;
    if (key == packed && !row.empty()) return row;
    packed = key;
    row.assign(static_cast<std::size_t>(stride), light);
    if (key < 0) return row;
    for (int c = 0; c < m.cols; ++c) {
      if (!m.dark(static_cast<int>(key), c)) continue;
      for (long x = (c + quiet) * mw, end = x + mw; x < end; ++x) {
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        auto &byte = row[static_cast<std::size_t>(x / 8)];
        byte = light ? static_cast<uint8_t>(byte & ~bit) : static_cast<uint8_t>(byte | bit);
      }
    }
    return row;
  };
  if (p.kind == 1) {
    const long stride = (width + 7) / 8;
    if (static_cast<std::size_t>(4 + stride * height) > kMaxSymbolBytes) return dm::kTooLarge;
    out.reserve(static_cast<std::size_t>(4 + stride * height));
    put16(out, static_cast<unsigned>(width));
    put16(out, static_cast<unsigned>(height));
    for (long y = 0; y < height; ++y) {
      const std::vector<uint8_t> &dots = dotRow(y, stride, 0x00);
      out.insert(out.end(), dots.begin(), dots.end());
    }
    return dm::kOk;
  }
  const long stride = ((width + 31) / 32) * 4;
  const long size = 62 + stride * height;
  if (static_cast<std::size_t>(size) > kMaxSymbolBytes) return dm::kTooLarge;
  out.reserve(static_cast<std::size_t>(size));
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<unsigned>(size));
  put32(out, 0);
  put32(out, 62);
  put32(out, 40);
  put32(out, static_cast<unsigned>(width));
  put32(out, static_cast<unsigned>(height));
  put16(out, 1);
  put16(out, 1);
  for (unsigned v : {0u, 0u, 0u, 0u, 2u, 2u}) put32(out, v);  // compression .. important colours
  put32(out, 0x00000000);
  put32(out, 0x00FFFFFF);
  for (long y = height - 1; y >= 0; --y) {
    const std::vector<uint8_t> &dots = dotRow(y, stride, 0xFF);
    out.insert(out.end(), dots.begin(), dots.end());
  }
  return dm::kOk;
}

bool startsLikeDestination(const char *buffer) {
  if (!buffer) return true;  // missing: told apart below
  auto c = static_cast<unsigned char>(buffer[0]);
  // "/" begins an absolute path here as a drive letter does elsewhere.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '/';
}

std::string triple(int cls, int generator, long detail) {
  char text[64];
  std::snprintf(text, sizeof text, "[%d,%d,%ld]", cls, generator, detail);
  return text;
}

// Replaces only a regular file, and only with the whole symbol.
int writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  return platform::replaceFile(path,
                               std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
                               platform::Links::Refuse, platform::Flush::No);
}

bool refused(int error) { return error == platform::kNotRegularFile || error == EISDIR; }

}  // namespace

std::string symbolFallbackPath() {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  return (dir / "TempDM.bin").string();
}

int16_t dataMatrixSymbol(const char *parameterText, char *buffer) {
  std::string_view parameters = parameterText ? std::string_view(parameterText) : std::string_view();
  // In buffer mode the answer never runs past the capacity the caller gave.
  long capacity = -1;
  auto fail = [&](int cls, int generator, long detail) -> int16_t {
    if (buffer) {
      std::string t = triple(cls, generator, detail);
      if (capacity == 0) return static_cast<int16_t>(cls);
      if (capacity > 0 && static_cast<long>(t.size()) >= capacity)
        t.resize(static_cast<std::size_t>(capacity - 1));
      std::memcpy(buffer, t.c_str(), t.size() + 1);
    }
    return static_cast<int16_t>(cls);
  };
  const bool destination = buffer && buffer[0] != '\0' && startsLikeDestination(buffer);
  // Even a string too short to use names its mode early enough to bound
  // the answer to a buffer's capacity.
  if (destination && parameters.size() >= 2 && field(parameters, 1, 1) == 2)
    capacity = std::max(0L, std::atol(buffer));
  if (parameters.size() < kParameterLength) return fail(kSymbolShortParameters, 0, 0);
  Parameters p = readParameters(parameters);
  if (buffer && !destination) p.mode = 3;

  if (p.mode == 3) {
    std::vector<uint8_t> bytes;
    int rc = symbolData(p, bytes);
    return static_cast<int16_t>(rc ? kSymbolEncoderFailed : static_cast<int>(bytes.size()));
  }
  if (p.mode != 1 && p.mode != 2) return fail(kSymbolBadMode, 0, kSymbolBadModeDetail);
  if (!buffer) return kSymbolEncoderFailed;  // generator code 1051: nowhere to put it

  std::vector<uint8_t> bytes;
  try {
    if (int rc = symbolData(p, bytes)) return fail(kSymbolEncoderFailed, kGeneratorBase + rc, 0);
  } catch (const std::bad_alloc &) {
    return fail(kSymbolNoMemory, 0, 0);
  }
  const long size = static_cast<long>(bytes.size());

  if (p.mode == 2) {
    if (size > capacity) return fail(kSymbolEncoderFailed, kGeneratorBase + dm::kDestinationTooSmall, size);
    std::memcpy(buffer, bytes.data(), bytes.size());
    return static_cast<int16_t>(size);
  }

  std::string path(buffer);
  // What is not a regular file stays as it is, and is not ours to write
  // beside either: only a file that cannot be written sends the symbol to
  // the fallback path.
  if (const int error = writeFile(path, bytes)) {
    if (refused(error)) return fail(kSymbolFileFailed, kGeneratorBase, size);
    path = symbolFallbackPath();
    if (writeFile(path, bytes)) return fail(kSymbolFileFailed, kGeneratorBase, size);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
  }
  std::string answer = "[File:" + path + "]";
  std::memcpy(buffer, answer.c_str(), answer.size() + 1);
  return static_cast<int16_t>(answer.size());
}

}  // namespace ziva::text
