/*
 * Builds the byte strings of the printer's ESC commands. Each function starts a Command with the
 * address prefix, appends the command letters and their fixed-width parameter encodings, and
 * usually ends the line with CR LF. The open builders leave the line unterminated so the caller
 * can send the data that follows it, and the two download builders add a further ESC after CR LF.
 * numberedCommand looks a command number up in a 46-row table and hands the text argument to one
 * of these builders, parsed or padded as the row's kind says. Nothing is shared between calls, and
 * a refusal from Command, whether for a bad argument or an over-long result, carries through every
 * later append to the returned value.
 */
#include "protocol/builders.h"

#include <array>
#include <string>

namespace ziva::protocol {
// Only ESC, the "NN," of an addressed printer, and the device digit "0". Numbered command 35 sends
// exactly this.
Command prefixOnly(Address address) { return Command(address); }

Command plain(Address address, std::string_view letters) {
  // append and terminate return Command&, a reference to the temporary. std::move turns that
  // reference into an rvalue, so the result is moved out of the temporary instead of copied. The
  // other chained builders below rely on the same pattern.
  return std::move(Command(address).append(letters).terminate());
}

Command withText(Address address, std::string_view letters, std::string_view text) {
  return std::move(Command(address).append(letters).append(text).terminate());
}

Command withName15(Address address, std::string_view letters, std::string_view name) {
  // name15 cuts the name to 15 bytes or pads it with blanks to 15. For example, "LABEL" becomes
  // "LABEL" followed by ten blanks, so the store file name always fills its 15-character field.
  return withText(address, letters, name15(name));
}

Command open(Address address, std::string_view letters, std::string_view text) {
  // With the default empty text this writes only the prefix and the letters, e.g. ESC "0" "GV".
  // The data the command announces is expected to follow on the same line.
  return std::move(Command(address).append(letters).append(text));
}

Command quantity(Address address, std::string_view letters, int32_t value) {
  // Only the top is clamped, and a negative value passes through. For example, 1234567 is sent as
  // "999999" and 42 as "000042", while -5 reaches num6 unchanged and becomes "-000005".
  return withText(address, letters, num6(value >= 1000000 ? 999999 : value));
}

Command parameter(Address address, std::string_view name, std::string_view value) {
  // The name is cut or blank-padded to exactly 10 bytes so that the value always starts at the
  // same offset. The value itself is appended unpadded.
  return withText(address, "P", padded(name, 10) + std::string(value));
}

Command speed(Address address, uint16_t speed) {
  // The speed is divided by 10 with integer division before formatting. For example, 125 gives 12
  // and then "0012", so the full command is ESC "0" "P" "SPEED" plus five blanks, "0012", CR LF.
  return parameter(address, "SPEED", formatted("0%.3d", speed / 10));
}

Command burn(Address address, std::string_view which, uint16_t value) {
  // A "0" is written in front of the decimal value with no fixed width. For example, 7 becomes
  // "07" and 25 becomes "025".
  return parameter(address, which, formatted("0%d", static_cast<int>(value)));
}

Command pressure(Address address, uint16_t value) {
  // The plain decimal value is written with no padding, e.g. 3 becomes "3".
  return parameter(address, "PRESSURE", formatted("%d", static_cast<int>(value)));
}

Command homeOffset(Address address, uint16_t hundredths) {
  // The hundredths are shown as a decimal with one place, zero-padded to width four. For example,
  // 250 becomes 2.50 and prints as "02.5", and 1234 prints as "12.3".
  return parameter(address, "HOMOFF", formatted("%04.1f", hundredths / 100.0));
}

Command peelHeight(Address address, uint16_t hundredths) {
  // Width three with one decimal place. For example, 50 becomes "0.5" and 1000 becomes "10.0".
  return parameter(address, "PEEL", formatted("%03.1f", hundredths / 100.0));
}

Command lineBox(Address address, int16_t x, int16_t y, int16_t p1, int16_t p2, int16_t p3, int16_t p4) {
  // Each of the six fields is four characters for values from -999 to 9999, which matches the
  // four-wide fields of the "L" record. For example, x = -5 and y = 12 give "-0050012" ahead of
  // the four dim fields.
  return withText(address, "L", coord(x) + coord(y) + dim(p1) + dim(p2) + dim(p3) + dim(p4));
}

Command downloadFont(Address address, std::string_view name, uint16_t fontNumber, int32_t size) {
  // The font number is written as exactly two digits, so any number above 99 could not fit its
  // field and the whole command is refused instead.
  if (fontNumber > 99) return Command::refusal();
  Command command(address);
  // name10 cuts the name to 10 bytes or pads it with blanks to 10, and "%.2d" writes font 7 as
  // "07". Together these fill the 10- and 2-character name and number fields of the "A" record.
  command.append("A").append(name10(name)).append(formatted("%.2d", static_cast<int>(fontNumber)));
  // The size follows as num6, e.g. 2048 becomes "002048". After CR LF an extra ESC is appended.
  command.append(num6(size)).terminate().append(kEsc);
  return command;
}

Command setDate(Address address, uint16_t day, uint16_t month, uint16_t year) {
  // Day and month take two digits each and the year takes four. For example, day 5 and month 3
  // start the value with "0503", and the four-digit year follows.
  return systemVariable(
      address, false, "SYSDATE",
      formatted("%.2d%.2d%.4d", static_cast<int>(day), static_cast<int>(month), static_cast<int>(year)));
}

Command setTime(Address address, uint16_t hours, uint16_t minutes) {
  // Sent as a setting: "X", "SYSTIME", a blank, then HHMM. For example, 9 hours and 5 minutes give
  // "0905".
  return systemVariable(address, false, "SYSTIME",
                        formatted("%.2d%.2d", static_cast<int>(hours), static_cast<int>(minutes)));
}

Command enterProgramming(Address address) {
  // This tests the flag alone, not addressed(). Any non-zero flag is refused even when the network
  // number is outside 1..99 and no "NN," would have been written.
  if (address.networkFlag != 0) return Command::refusal();
  return plain(address, "CIPROG");
}

// For a request the value is ignored and "ZX" is followed directly by the name. For a setting,
// "X", the name, one blank and the value are written. For example, a setting of PRESSURE to 3
// becomes "XPRESSURE 3" CR LF after the prefix.
Command systemVariable(Address address, bool request, std::string_view name, std::string_view value) {
  Command command(address);
  if (request) {
    command.append("ZX").append(name);
  } else {
    command.append("X").append(name).append(' ').append(value);
  }
  return std::move(command.terminate());
}

// ---- numbered commands ------------------------------------------------------

namespace {

// numberedCommand switches on this kind to choose the builder for a table row. Each enumerator's
// comment gives the bytes that builder appends after the prefix.
enum class Row {
  None,          // no command: nothing to send
  Plain,         // letters, CR LF
  Quantity,      // letters, num6 of the text as a number (clamped), CR LF
  FontData,      // letters, name15 of the text when given and not empty; open
  Text,          // letters, the text byte for byte, CR LF
  Open,          // letters, the text byte for byte; open
  Prefix,        // the prefix alone
  Name15,        // letters, name15 of the text, CR LF
  FileDownload,  // "H" name15 "9" length, CR LF ESC
  Element,       // "E" name "A" name15, CR LF
};

// Pairs a row kind with the command letters it sends. The letters are empty for the None and
// Prefix rows, which send no letters.
struct NumberedRow {
  Row row;
  std::string_view letters;
};

// Indexed directly by the command number, so the row at position N serves number N and the table
// covers numbers 0 to 45. Numbers 0, 16, 21, 25, 40 and 41 give nothing. Some letters appear under
// two numbers: "DZ" is at 8 and 26, and "DV" is sent plain at 17 and with text at 18.
constexpr std::array<NumberedRow, 46> kNumbered{{
    {Row::None, ""},           // 0
    {Row::Plain, "CIPROG"},    // 1
    {Row::Plain, "CINEW"},     // 2
    {Row::Plain, "CINIT"},     // 3
    {Row::Plain, "GP"},        // 4
    {Row::Plain, "ZS"},        // 5
    {Row::Plain, "ZM"},        // 6
    {Row::Plain, "Z"},         // 7
    {Row::Plain, "DZ"},        // 8
    {Row::Plain, "ZZ"},        // 9
    {Row::Quantity, "Q"},      // 10
    {Row::Plain, "K"},         // 11
    {Row::Plain, "CC"},        // 12
    {Row::Plain, "ZA"},        // 13
    {Row::FontData, "A"},      // 14
    {Row::Plain, "ZF"},        // 15
    {Row::None, ""},           // 16
    {Row::Plain, "DV"},        // 17
    {Row::Text, "DV"},         // 18
    {Row::Text, "DA"},         // 19
    {Row::Text, "DF"},         // 20
    {Row::None, ""},           // 21
    {Row::Plain, "ZN"},        // 22
    {Row::Plain, "ZT"},        // 23
    {Row::Plain, "ZI"},        // 24
    {Row::None, ""},           // 25
    {Row::Plain, "DZ"},        // 26
    {Row::Plain, "ZQ"},        // 27
    {Row::Name15, "ZF"},       // 28
    {Row::Plain, "Z9"},        // 29
    {Row::Plain, "ZH"},        // 30
    {Row::Text, "ZA"},         // 31
    {Row::Text, "ZV"},         // 32
    {Row::Open, "V"},          // 33
    {Row::Open, "GV"},         // 34
    {Row::Prefix, ""},         // 35
    {Row::Name15, "S"},        // 36
    {Row::Plain, "ZY"},        // 37
    {Row::Text, "XP"},         // 38
    {Row::Text, "XSYS"},       // 39
    {Row::None, ""},           // 40
    {Row::None, ""},           // 41
    {Row::FileDownload, "H"},  // 42
    {Row::Element, "E"},       // 43
    {Row::Open, "Y0"},         // 44
    {Row::Quantity, "GQ"},     // 45
}};

// "name,length": the name as name15 and file type 9, then the length as num6
// when it reads as a positive number, else as typed. A malformed pair stops
// where it goes wrong, unterminated.
Command fileDownload(Address address, std::string_view letters, std::string_view text) {
  // This starts with the prefix and "H" only. A text with no comma, or with one in front of an
  // empty name, returns just this, unterminated.
  Command command = open(address, letters);
  // Only the first comma splits the text, so the name cannot contain a comma while the rest may.
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma == 0) return command;
  // Writes the name padded or cut to 15 bytes, then the type digit '9'.
  command.append(name15(text.substr(0, comma))).append('9');
  std::string_view rest = text.substr(comma + 1);
  if (rest.empty()) return command;
  // Follows the text-to-long rule. For example, "1200" gives 1200 and "12x" gives 12, while "abc"
  // and "-3" give 0 or less and fall to the as-typed branch.
  const int32_t length = textToLong(rest);
  const std::string number = length > 0 ? num6(length) : std::string(rest);
  // For example, "LOGO,1200" becomes "H", "LOGO" plus eleven blanks, "9", "001200", CR LF, ESC.
  return std::move(command.append(number).terminate().append(kEsc));
}

// "name,definition": the name up to its first blank, padded to 10 (a name of
// 10 or more is cut to 10 and followed by one blank), "A", then name15 of
// the definition.
Command element(Address address, std::string_view letters, std::string_view text) {
  // This starts with the prefix and "E". A missing comma, or one at position 0, leaves only this,
  // unterminated.
  Command command = open(address, letters);
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma == 0) return command;
  std::string_view name = text.substr(0, comma);
  // Keeps the name only up to its first blank. For example, "AB CD,def" keeps "AB", and a name
  // with no blank is kept whole because substr with npos takes the rest.
  name = name.substr(0, name.find(' '));
  command.append(name10(name));
  // name10 has already cut a long name to 10 bytes, so the added blank keeps such a name apart
  // from the 'A'. For example, a 12-byte name gives its first 10 bytes, a blank, then "A", while
  // "SHORT" gives "SHORT", five blanks, then "A".
  if (name.size() >= 10) command.append(' ');
  command.append('A');
  const std::string_view definition = text.substr(comma + 1);
  // An empty definition stops after the 'A', unterminated.
  if (definition.empty()) return command;
  return std::move(command.append(name15(definition)).terminate());
}

}  // namespace

// Numbers past the last table row give nothing to send. A null text reads as an empty argument.
Command numberedCommand(Address address, uint16_t number, const char *text) {
  if (number >= kNumbered.size()) return Command::nothing();
  const auto &[row, letters] = kNumbered[number];
  const std::string_view argument = textArg(text);
  switch (row) {
    case Row::None: return Command::nothing();
    case Row::Plain: return plain(address, letters);
    // The argument is parsed like the C library's text-to-long and then clamped by quantity. For
    // example, "2500000" is sent as "999999", and an empty or non-numeric text gives 0, i.e.
    // "000000".
    case Row::Quantity: return quantity(address, letters, textToLong(argument));
    case Row::FontData:
      // With no argument only the letters are sent. Otherwise the argument is padded or cut to 15
      // bytes, and the line is left open in both cases.
      return argument.empty() ? open(address, letters) : open(address, letters, name15(argument));
    case Row::Text: return withText(address, letters, argument);
    case Row::Open: return open(address, letters, argument);
    case Row::Prefix: return prefixOnly(address);
    case Row::Name15: return withName15(address, letters, argument);
    case Row::FileDownload: return fileDownload(address, letters, argument);
    case Row::Element: return element(address, letters, argument);
  }
  // Each enumerator returns inside the switch, so this line is reached only by a Row value outside
  // the enumerators.
  return Command::nothing();
}

}  // namespace ziva::protocol
