// Fixed numbers of the printer protocol that clients see through the
// constant and version exports.
#pragma once

#include <cstdint>
#include <string_view>

namespace ziva::protocol {

// Network printers on a shared line.
inline constexpr uint16_t kFirstNetworkPrinter = 1;
inline constexpr uint16_t kLastNetworkPrinter = 99;

// Kinds of variable fields; there is no kind 2.
inline constexpr int16_t kVariableFixedText = 0;
inline constexpr int16_t kVariableUsingLimit = 1;
inline constexpr int16_t kVariableTime24Hour = 3;
inline constexpr int16_t kVariableCounter = 4;
inline constexpr int16_t kVariableDay = 5;
inline constexpr int16_t kVariableYear = 6;
inline constexpr int16_t kVariableMonth = 7;
inline constexpr int16_t kVariableTime12Hour = 8;

// The version of the command language the library speaks, the same in every
// release (the release is ZIVA_XDQ_VERSION_* of the public header). The
// number has always lagged the text by one.
inline constexpr std::string_view kVersionString = "6.00.03";
inline constexpr int32_t kVersionNumber = 60002;

// Tokens naming the two printer generations; only compared for equality.
inline constexpr int32_t kPrinterGenerationOld = 9174;
inline constexpr int32_t kPrinterGenerationNew = 62218;

}  // namespace ziva::protocol
