// Classification of the printer's status reply into one status code.
#pragma once

#include <cstdint>
#include <string_view>

namespace ziva::protocol {

// The code of a reply that names no known state.
inline constexpr int16_t kStatusUnknown = 6117;

// Looks for the key words of each state in the reply, case-insensitively and
// anywhere in the text; the first state whose words all appear wins.
int16_t classifyStatus(std::string_view reply);

}  // namespace ziva::protocol
