// The printer's error numbers and what they mean, as one table: the current
// errors request ("ZZ") answers with lines "Z<number>", and the session log,
// the command-line tool, the editor preview and the documentation all read
// the meanings from here. No widgets.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

// The languages the terminal ships texts in.
enum class PrinterErrorLanguage { English, French, German };

struct PrinterError {
  int first;  // a row covers first..last
  int last;
  const char *english;  // Windows-1252, as the language files are
  const char *french;   // nullptr where no text is known
  const char *german;
};

std::span<const PrinterError> PrinterErrors();

// The row that covers `number`; nullptr for a number the table does not know.
const PrinterError *FindPrinterError(int number);

// The meaning in `language` (English where that language has no text);
// empty for an unknown number.
std::string PrinterErrorMeaning(int number, PrinterErrorLanguage language);

// The language of a terminal language section ("English", "Fran\xe7" "ais",
// "Deutsch"); anything else is English.
PrinterErrorLanguage PrinterErrorLanguageOf(std::string_view section);

// The error numbers of a current-errors reply, in order: each "Z" followed by
// digits that starts a line (after an optional ESC). "Z00" is number 0.
std::vector<int> ErrorNumbersInReply(std::string_view reply);

// The printer's error list keeps its sixteen newest errors.
inline constexpr std::size_t kErrorListCapacity = 16;

// What the error list gained between two readings ("Z00", number 0, is no
// error and is left out of both). The list drops its oldest entries, so
// `after` begins with a tail of `before`; the fewest new errors that explain
// `after` are the ones added. A full list that reads the same again and
// repeats itself (sixteen times one number) may have gained a whole period
// of it: then `known` is false. A full `after` that keeps nothing of
// `before` may stand for more errors than it holds: then `atLeast` is set.
struct ErrorListChange {
  std::vector<int> added;
  bool known = true;
  bool atLeast = false;
};
ErrorListChange ErrorsAddedBetween(std::vector<int> before, std::vector<int> after);

// "1034 unknown command ..." for each number, joined by "; ". Number 0 alone
// gives the meaning of 0 ("no error").
std::string DescribeErrors(const std::vector<int> &numbers, PrinterErrorLanguage language);

}  // namespace vastrel
