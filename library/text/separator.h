// The separator that joins the items of lists crossing the library's
// interface: "($£)" with the pound sign of code page 1252.
#pragma once

#include <string_view>

namespace ziva::text {

inline constexpr std::string_view kListSeparator = "($\xA3)";

}  // namespace ziva::text
