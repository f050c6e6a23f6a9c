// Builders of the printer's commands. Each returns the complete command for
// one printer; they hold no state.
#pragma once

#include <cstdint>
#include <string_view>

#include "protocol/command.h"

namespace ziva::protocol {

// ESC, the optional address, "0": nothing more.
Command prefixOnly(Address address);
// Letters then CR LF, e.g. "ZS".
Command plain(Address address, std::string_view letters);
// Letters then the text byte for byte, then CR LF (the delete commands).
Command withText(Address address, std::string_view letters, std::string_view text);
// Letters then name15 of the name, then CR LF ("S", "F").
Command withName15(Address address, std::string_view letters, std::string_view name);
// Letters then the text, no terminator: the caller sends the data after it.
Command open(Address address, std::string_view letters, std::string_view text = {});
// Letters then num6 of the quantity, clamped to 999999 at the top only.
Command quantity(Address address, std::string_view letters, int32_t value);

// "P", the parameter name padded to 10, then the value text.
Command parameter(Address address, std::string_view name, std::string_view value);
Command speed(Address address, uint16_t speed);
Command burn(Address address, std::string_view which, uint16_t value);  // "BURN1", "BURN2"
Command pressure(Address address, uint16_t value);
Command homeOffset(Address address, uint16_t hundredths);
Command peelHeight(Address address, uint16_t hundredths);

Command lineBox(Address address, int16_t x, int16_t y, int16_t p1, int16_t p2, int16_t p3, int16_t p4);

// Refused for a font number above 99. Ends with CR LF and a further ESC.
Command downloadFont(Address address, std::string_view name, uint16_t fontNumber, int32_t size);

Command setDate(Address address, uint16_t day, uint16_t month, uint16_t year);
Command setTime(Address address, uint16_t hours, uint16_t minutes);

// Refused for any non-zero network flag: programming mode is never entered
// on a shared line.
Command enterProgramming(Address address);

// Request: "ZX" name; setting: "X" name " " value. Both end with CR LF.
Command systemVariable(Address address, bool request, std::string_view name, std::string_view value);

// One of the 45 numbered commands; a number without a command gives nothing.
Command numberedCommand(Address address, uint16_t number, const char *text);

}  // namespace ziva::protocol
