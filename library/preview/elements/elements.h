// Elements: the dates, times, counters and other values that text fields of
// a format print, computed at print time from the clock and the counters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ziva::preview {

class Clock;
class FileStore;
class VariableTables;

enum ElementError : int {
  kElementOk = 0,
  kElementFixedTextTooLong = 1066,
  kElementOutsideLimits = 1072,
  kElementCounterTooWide = 1073,
  // The silent counter is the counter's second mode: it counts without printing.
  kElementSilentCounterTooWide = 1074,
  // A number too large for its field: an offset that would move the date past
  // any calendar, a counter value past twelve digits.
  kElementOutOfRange = 1084,
  kElementDayAndMonthOffset = 1140,
  kElementUnknownKind = 1146,
  kElementStoreFailed = 4099,
};

enum class ElementKind : char {
  kFixedText = '0',
  kUsingLimit = '1',
  kNoValue = '2',
  kTime24 = '3',
  kCounter = '4',
  kDay = '5',
  kYear = '6',
  kMonth = '7',
  kTime12 = '8',
  kShift = '9',
  kSilentCounter = 'B',
  kFieldAttributes = 'W',
  kFixedTextAlike = 'A',
};

struct CounterState {
  int64_t start = 0;
  int width = 0;
  bool zeroFill = false;
  bool rightAligned = false;
  int64_t step = 1;
  int64_t divider = 1;
  int64_t limit = INT32_MAX;
  int64_t count = 0;  // prints so far, since the last restart
};

struct Element {
  static constexpr std::size_t kMaxNameLength = 30;
  static constexpr std::size_t kMaxDefinitionLength = 280;
  static constexpr std::size_t kMaxFixedText = 59;
  static constexpr std::size_t kMaxDayPartText = 9;
  static constexpr std::size_t kMaxShifts = 24;

  std::string name;
  ElementKind kind = ElementKind::kNoValue;
  std::string definition;  // as given, at most kMaxDefinitionLength characters

  int style = 0;
  int64_t dayOffset = 0;
  int64_t minuteOffset = 0;
  int64_t monthOffset = 0;
  std::string fixedText;
  int64_t limitValue = 0, limitMinimum = 0, limitMaximum = 0;
  std::string morningText, afternoonText;
  std::vector<int> shiftStarts;  // minutes after midnight, rising
  int attributes[2] = {0, 0};
  CounterState counter;

  // The definition line as it is stored: name, blank, kind, definition.
  std::string line() const;
};

// "NAME KIND DEFINITION": 0 and the element, or the error code.
int parseElement(std::string_view line, Element &element);

struct ElementContext {
  const Clock &clock;
  const VariableTables &variables;
};

struct ElementText {
  std::string text;
  int error = kElementOk;
};

// The element's text now, counters not advanced.
ElementText elementText(const Element &element, const ElementContext &context);
// One print: the text, then counters advance by one print.
ElementText printElement(Element &element, const ElementContext &context);
void advanceCounter(Element &element);
// How often the printed text can change, in seconds: 1, 60 or 3600 for times,
// 86400 for dates, 60 for shifts, 0 for values that change only by printing.
int refreshSeconds(const Element &element);

// A list of elements by name. With a store file, every change is stored so
// that the list survives (the global elements, "GVARS").
class ElementList {
 public:
  ElementList() = default;
  ElementList(FileStore *store, std::string storeFile) : store_(store), storeFile_(std::move(storeFile)) {}

  // Replaces an element of the same name; its counts restart.
  int define(std::string_view line);
  Element *find(std::string_view name);
  const Element *find(std::string_view name) const;
  // 0, or -1 when there is no such element (the list is unchanged).
  int remove(std::string_view name);
  void clear();
  // Reads the store file back; lines that do not parse are skipped.
  int load();

  const std::vector<Element> &elements() const { return elements_; }
  std::vector<Element> &elements() { return elements_; }

 private:
  int save();
  // Adds the last element's line to the stored list: a long run of new
  // names then costs each its own line, not the whole list again.
  // touched: the stored list may hold part of the line.
  int saveAdded(bool &touched);
  void reindex();

  FileStore *store_ = nullptr;
  std::string storeFile_;
  std::vector<Element> elements_;
  std::unordered_map<std::string, std::size_t> index_;  // name -> place in elements_
};

inline constexpr const char *kGlobalElementsFile = "GVARS";

}  // namespace ziva::preview
