// The one-string service: one selector character chooses what a client gets.
#pragma once

#include <cstdint>

namespace ziva::text {

// Runs the service of `selector` with the client's text and buffer; an
// unknown selector writes the empty string and gives 0.
int16_t oneString(int16_t selector, const char *text, char *buffer);

// Selector "(": the configured path from section "CS", key "PATH" of the
// user's profile, or "PATH" itself when missing.
int16_t configuredPath(const char *text, char *buffer);

}  // namespace ziva::text
