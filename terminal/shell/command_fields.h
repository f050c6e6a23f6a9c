// The five command fields of the main window, as the per-user store keeps
// them.
#pragma once

namespace vastrel {

inline constexpr const char *kCommandFieldsSection = "DirizUrevu";

// The fields in the order they are restored and stored.
inline constexpr const char *kCommandFields[] = {"CommandBefore1", "CommandAfter1", "CommandMiddle1",
                                                 "CommandMiddle2", "CommandToSend"};

}  // namespace vastrel
