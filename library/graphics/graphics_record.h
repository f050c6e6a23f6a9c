// The library's record of the graphics stored in a printer: one file per
// graphic, beside the library file, written by other software and removed
// here when the graphic goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ziva::graphics {

// "ZL_" name "_" number ".LGL": the name keeps its ASCII letters and digits
// only; the number is 9999, or two digits with every other number from 100
// up written as 00.
std::string graphicsRecordName(std::string_view graphicName, std::uint16_t number);

// XDQ_DeleteGlobalGraphicsFile: 1 when the record in the library's folder was
// deleted; 0 after a message box.
std::int16_t deleteGlobalGraphicsFile(const char *graphicName, std::uint16_t number);

}  // namespace ziva::graphics
