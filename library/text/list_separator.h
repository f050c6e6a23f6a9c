// The four bytes that join the items of lists crossing the library boundary:
// "(", "$", the pound sign of Windows-1252 and ")".
#pragma once

#include <string_view>

namespace ziva::text {

inline constexpr std::string_view kListSeparator{"($\xA3)", 4};

}  // namespace ziva::text
