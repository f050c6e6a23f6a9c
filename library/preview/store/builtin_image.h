// The read-only volume built into the library: made at build time by
// tools/mkstoreimage from the files that library/resources lists.
#pragma once

#include <cstdint>
#include <span>

namespace ziva::preview {

inline constexpr const char *kBuiltinVolumeName = "WONLYROOT";

std::span<const uint8_t> builtinStoreImage();

}  // namespace ziva::preview
