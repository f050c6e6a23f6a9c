// The tokens that name the two printer generations. They are only ever
// compared for equality; a graphic command file's size fields depend on them.
#pragma once

#include <cstdint>

namespace ziva::protocol {

inline constexpr std::int32_t kPrinterGenerationOld = 9174;
inline constexpr std::int32_t kPrinterGenerationNew = 62218;

}  // namespace ziva::protocol
