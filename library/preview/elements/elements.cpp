/*
 * Parses element definition lines, each a name, a kind character and a definition, into Element
 * records. It renders each kind's text from the clock, the variable tables and the counter state.
 * ElementList keeps the elements with a name index and mirrors them into a file in the store.
 * printElement takes the text and then advances the counter. define and remove change the list in
 * memory first and undo the change when the store write fails. load rebuilds the list from the
 * stored lines.
 */
#include "preview/elements/elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "preview/clock/clock.h"
#include "preview/store/file_store.h"
#include "preview/variables/variable_tables.h"

namespace ziva::preview {

namespace {

// February always counts 28 days here: the printer limits a day moved by
// months to these lengths.
constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Day of the year before each month begins, counting a 28-day February. For example, March starts
// after 59 days.
constexpr int kMonthStarts[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void skipBlanks(std::string_view &s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// The largest number a definition may hold; a longer one is no number the
// printer takes (1084), never one cut to fit.
constexpr int64_t kNumberMax = 999999999999LL;
// Date offsets that keep the shifted day within ten thousand years.
constexpr int64_t kDayOffsetMax = 3652425;
// The same ten-thousand-year span as kDayOffsetMax, expressed in minutes.
constexpr int64_t kMinuteOffsetMax = kDayOffsetMax * 1440;
constexpr int64_t kMonthOffsetMax = 120000;

bool within(int64_t v, int64_t max) { return v >= -max && v <= max; }

// A signed decimal number at the front of s; absent digits read as 0. A
// number past kNumberMax reads as kNumberMax + 1 (or its negative).
int64_t takeNumber(std::string_view &s, bool *present = nullptr) {
  // Leading and trailing blanks are skipped, and at most one sign is read. For example, "  -12 ,5"
  // returns −12 and leaves ",5". Saturating at kNumberMax + 1 on each digit keeps v * 10 from ever
  // overflowing.
  skipBlanks(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int64_t v = 0;
  bool any = false;
  while (!s.empty() && isDigit(s.front())) {
    v = std::min(v * 10 + (s.front() - '0'), kNumberMax + 1);
    s.remove_prefix(1);
    any = true;
  }
  skipBlanks(s);
  // A lone sign or a missing number reports not present and returns 0.
  if (present) *present = any;
  return negative ? -v : v;
}

bool takeComma(std::string_view &s) {
  skipBlanks(s);
  if (s.empty() || s.front() != ',') return false;
  s.remove_prefix(1);
  return true;
}

// Rounds toward negative infinity, where plain / truncates toward zero. For example, floorDiv(−7,
// 2) is −4 and floorMod(−7, 2) is 1. b must not be zero.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// The formats here are short. snprintf cuts any longer output at the buffer and ignores the extra
// arguments a format does not use.
std::string printf2(const char *format, int a, int b = 0, int c = 0) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

int parseDateDefinition(std::string_view s, Element &e) {
  // A non-digit first character gives style −1, but it is still consumed as the style position.
  // Then come the day offset, an optional minute offset and an optional month offset, separated by
  // commas. For example, "2 -7" gives style 2 and a day offset of −7.
  e.style = !s.empty() && isDigit(s.front()) ? s.front() - '0' : -1;
  if (!s.empty()) s.remove_prefix(1);
  e.dayOffset = takeNumber(s);
  if (takeComma(s)) {
    e.minuteOffset = takeNumber(s);
    if (takeComma(s)) e.monthOffset = takeNumber(s);
  }
  if (!within(e.dayOffset, kDayOffsetMax) || !within(e.minuteOffset, kMinuteOffsetMax) ||
      !within(e.monthOffset, kMonthOffsetMax))
    return kElementOutOfRange;
  // A day offset and a month offset may not both be set.
  if (e.dayOffset != 0 && e.monthOffset != 0) return kElementDayAndMonthOffset;
  return kElementOk;
}

int parseTimeDefinition(std::string_view s, Element &e) {
  e.style = !s.empty() && isDigit(s.front()) ? s.front() - '0' : -1;
  if (!s.empty()) s.remove_prefix(1);
  e.minuteOffset = takeNumber(s);
  if (!within(e.minuteOffset, kNumberMax)) return kElementOutOfRange;
  // e.kind is set before this call, because only the 12-hour kind reads the two day-part texts.
  if (e.kind == ElementKind::kTime12 && takeComma(s)) {
    // The texts run to the next comma and to the line end; longer ones are cut.
    std::size_t comma = s.find(',');
    // Example: "1 0,AM,PM" gives minute offset 0, morning text "AM" and afternoon text "PM".
    // Blanks inside the texts are kept.
    e.morningText = std::string(s.substr(0, std::min(comma, Element::kMaxDayPartText)));
    if (comma != std::string_view::npos) {
      std::string_view rest = s.substr(comma + 1);
      e.afternoonText = std::string(rest.substr(0, std::min(rest.find(','), Element::kMaxDayPartText)));
    }
  }
  return kElementOk;
}

int parseCounterDefinition(std::string_view s, Element &e) {
  CounterState c;
  // The start field runs up to the first comma. Its length, blanks included, becomes the counter
  // width, and a leading '0' turns on zero fill. For example, "0005,1,2,3,20" gives start 5, width
  // 4, zero fill, right alignment, step 2, divider 3 and limit 15.
  std::string_view startField = s.substr(0, s.find(','));
  std::string_view probe = startField;
  bool present = false;
  c.start = takeNumber(probe, &present);
  // The start field must be a single signed number. "5x", an empty field or a bare sign are all
  // refused.
  if (!present || !probe.empty()) return kElementUnknownKind;
  c.width = static_cast<int>(startField.size());
  c.zeroFill = startField.front() == '0';
  // With no comma, find returns npos and min drops the whole rest, so takeComma then fails.
  s.remove_prefix(std::min(s.size(), s.find(',')));
  if (takeComma(s)) {
    c.rightAligned = takeNumber(s) != 0;
    if (takeComma(s)) {
      bool stepGiven = false;
      int64_t step = takeNumber(s, &stepGiven);
      // An empty step field keeps CounterState's own step.
      if (stepGiven) c.step = step;
      if (takeComma(s)) {
        int64_t divider = takeNumber(s);
        // A divider of zero or below, including an empty field, becomes 1. This keeps counterSteps
        // from dividing by zero.
        c.divider = divider > 0 ? divider : 1;
        if (takeComma(s)) {
          bool endGiven = false;
          int64_t end = takeNumber(s, &endGiven);
          if (!within(end, kNumberMax)) return kElementOutOfRange;
          // The limit is the end minus a nonzero start, so start 5 and end 20 give 15. It bounds
          // the step count, not the printed value.
          if (endGiven) c.limit = c.start != 0 ? end - c.start : end;
        }
      }
    }
  }
  // end − start can reach twice kNumberMax, so the derived limit is checked here with the other
  // fields.
  for (int64_t v : {c.start, c.step, c.divider, c.limit})
    if (!within(v, kNumberMax)) return kElementOutOfRange;
  e.counter = c;
  return kElementOk;
}

// Value, minimum and maximum, separated by commas.
int parseUsingLimit(std::string_view s, Element &e) {
  // All three numbers must be present, nothing may follow the maximum, and the value must lie
  // within [minimum, maximum]. For example, "5,1,10" passes and "0,1,10" is refused.
  bool a = false, b = false, c = false;
  e.limitValue = takeNumber(s, &a);
  if (!takeComma(s)) return kElementOutsideLimits;
  e.limitMinimum = takeNumber(s, &b);
  if (!takeComma(s)) return kElementOutsideLimits;
  e.limitMaximum = takeNumber(s, &c);
  if (!a || !b || !c || !s.empty()) return kElementOutsideLimits;
  if (e.limitValue < e.limitMinimum || e.limitValue > e.limitMaximum) return kElementOutsideLimits;
  return kElementOk;
}

// Start times HHMM, comma-separated, rising.
int parseShifts(std::string_view s, Element &e) {
  // Each start must be a valid HHMM and later than the one before. For example, "600,1400,2200" is
  // stored as 360, 840 and 1320 minutes. The count limit is checked only after every start has
  // parsed.
  e.shiftStarts.clear();
  do {
    bool present = false;
    int64_t hhmm = takeNumber(s, &present);
    if (!present || hhmm < 0 || hhmm / 100 > 23 || hhmm % 100 > 59) return kElementUnknownKind;
    int minutes = static_cast<int>(hhmm / 100 * 60 + hhmm % 100);
    if (!e.shiftStarts.empty() && minutes <= e.shiftStarts.back()) return kElementUnknownKind;
    e.shiftStarts.push_back(minutes);
  } while (takeComma(s));
  if (!s.empty() || e.shiftStarts.size() > Element::kMaxShifts) return kElementUnknownKind;
  return kElementOk;
}

// The day that a date element stands for: the clock moved back by the minute
// offset (or by SYSTIMEOFF), then by the day offset.
int32_t referenceDay(const Element &e, const ElementContext &ctx) {
  // A nonzero minute offset takes the place of SYSTIMEOFF. For example, at 00:30 an offset of 60
  // gives −1800 seconds, and floorDiv moves the day back by one before the day offset is added.
  double minutes =
      e.minuteOffset != 0 ? static_cast<double>(e.minuteOffset) : ctx.variables.real("SYSTIMEOFF");
  int64_t seconds = ctx.clock.seconds() - std::llround(minutes * 60);
  return static_cast<int32_t>(ctx.clock.day() + floorDiv(seconds, Clock::kSecondsPerDay) + e.dayOffset);
}

std::string dayText(const Element &e, const ElementContext &ctx) {
  CivilDate d = dateFromDayNumber(referenceDay(e, ctx));
  // Here the month offset changes only the month, and the day is clipped to the 28-day table. For
  // example, 31 January moved by one month becomes 28 February in the same year. The weekday is
  // then taken from this shifted date.
  if (e.monthOffset != 0) {
    d.month = static_cast<int>(floorMod(d.month - 1 + e.monthOffset, 12)) + 1;
    d.day = std::min(d.day, kMonthLengths[d.month - 1]);
  }
  int weekday = weekdayOf(dayNumberFromDate(d.year, d.month, d.day));
  switch (e.style) {
    // Style 1 is the two-digit day. Styles 2 to 4 pick the weekday, 0 = Monday, from the list
    // variables. Styles 5 and 6 give the day of the year.
    case 1: return printf2("%02d", d.day);
    case 2: return listItem(ctx.variables.text("SYSDAY1"), weekday);
    case 3: return listItem(ctx.variables.text("SYSDAY3"), weekday);
    case 4: return listItem(ctx.variables.text("SYSDAY"), weekday);
    case 5:
      // Style 5 counts every year as 365 days, so 29 February has no place and prints 366. Style 6
      // adds one after February in years divisible by 4. For example, 1 March 2024 gives 060 in
      // style 5 and 061 in style 6.
      if (d.month == 2 && d.day == 29) return "366";
      return printf2("%03d", kMonthStarts[d.month - 1] + d.day);
    case 6:
      return printf2("%03d", kMonthStarts[d.month - 1] + d.day + (d.month > 2 && d.year % 4 == 0 ? 1 : 0));
    default: return "???";
  }
}

std::string yearText(const Element &e, const ElementContext &ctx) {
  CivilDate d = dateFromDayNumber(referenceDay(e, ctx));
  if (e.monthOffset != 0) {
    // Here the month offset carries into the year, and the day is lowered until the date exists.
    // For example, 31 January 2024 plus one month becomes 29 February, and in 2023 it becomes 28
    // February.
    int64_t months = d.month - 1 + e.monthOffset;
    d.year += static_cast<int>(floorDiv(months, 12));
    d.month = static_cast<int>(floorMod(months, 12)) + 1;
    while (d.day > 28 && !isValidDateTime(d.year, d.month, d.day)) --d.day;
  }
  switch (e.style) {
    // floorMod keeps the digits of a negative year non-negative. Style 4 gives the ISO week, and
    // any other style, including −1, gives the last digit of the year.
    case 2: return printf2("%02d", static_cast<int>(floorMod(d.year, 100)));
    case 3: return printf2("%04d", d.year);
    case 4: return printf2("%02d", isoWeekOf(dayNumberFromDate(d.year, d.month, d.day)));
    default: return printf2("%d", static_cast<int>(floorMod(d.year, 10)));
  }
}

std::string monthText(const Element &e, const ElementContext &ctx) {
  CivilDate d = dateFromDayNumber(referenceDay(e, ctx));
  // The month offset wraps within the twelve months and leaves the year and the day unchanged.
  int month = static_cast<int>(floorMod(d.month - 1 + e.monthOffset, 12));
  switch (e.style) {
    case 1: return printf2("%02d", month + 1);
    case 2: return listItem(ctx.variables.text("SYSMON3"), month);
    case 3: return listItem(ctx.variables.text("SYSMONTH"), month);
    case 4: return listItem(ctx.variables.text("SYSMON1"), month);
    default: return "???";
  }
}

std::string timeText(const Element &e, const ElementContext &ctx) {
  // The minute offset is added and wrapped within the day. For example, 23:30 with an offset of 60
  // shows 00:30.
  auto t = static_cast<int>(floorMod(ctx.clock.seconds() + e.minuteOffset * 60, Clock::kSecondsPerDay));
  int hour = t / 3600, minute = t / 60 % 60, second = t % 60;
  bool twelve = e.kind == ElementKind::kTime12;
  // On the 12-hour clock, hours 0 and 12 both show as 12.
  int shownHour = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
  std::string out;
  switch (e.style) {
    case 1: out = printf2("%02d:%02d:%02d", shownHour, minute, second); break;
    case 2: out = printf2("%02d:%02d", shownHour, minute); break;
    case 3: out = printf2("%02d%02d", shownHour, minute); break;
    case 4: out = printf2("%02d", shownHour); break;
    case 5: out = printf2("%02d", minute); break;
    case 6: out = printf2("%02d", second); break;
    default: return "???";
  }
  // The suffix follows the 24-hour value, so 12:05 takes the afternoon text.
  if (twelve) out += hour < 12 ? e.morningText : e.afternoonText;
  return out;
}

std::string shiftText(const Element &e, const ElementContext &ctx) {
  int now = ctx.clock.seconds() / 60;
  // Before the day's first start the last shift of the day before runs on.
  int index = static_cast<int>(e.shiftStarts.size()) - 1;
  for (std::size_t i = 0; i < e.shiftStarts.size(); ++i)
    if (e.shiftStarts[i] <= now) index = static_cast<int>(i);
  return listItem(ctx.variables.text("SYSSHIFT"), index);
}

// The counter moves one step for every `divider` prints.
int64_t counterSteps(const CounterState &c) { return c.count / c.divider; }

ElementText counterText(const Element &e) {
  const CounterState &c = e.counter;
  int64_t steps = counterSteps(c);
  if (steps > c.limit) steps = 0;  // the count restarts as this print takes it
  int errorCode =
      e.kind == ElementKind::kSilentCounter ? kElementSilentCounterTooWide : kElementCounterTooWide;
  int64_t value = 0;
  // A value past 64 bits has more digits than any width.
  if (__builtin_mul_overflow(steps, c.step, &value) || __builtin_add_overflow(value, c.start, &value))
    return {"", errorCode};
  // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN.
  std::string digits =
      std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
  std::string sign = value < 0 ? "-" : "";
  // A value wider than the field gives empty text and the kind's error code. A silent counter is
  // checked the same way but prints nothing.
  if (sign.size() + digits.size() > static_cast<std::size_t>(c.width)) return {"", errorCode};
  if (e.kind == ElementKind::kSilentCounter) return {"", kElementOk};
  std::size_t pad = static_cast<std::size_t>(c.width) - sign.size() - digits.size();
  // Left alignment pads with blanks on the right. Zero fill applies only when the counter is
  // right-aligned and puts the zeros after the sign, so width 4 with −5 gives "-005".
  if (!c.rightAligned) return {sign + digits + std::string(pad, ' '), kElementOk};
  if (c.zeroFill) return {sign + std::string(pad, '0') + digits, kElementOk};
  return {std::string(pad, ' ') + sign + digits, kElementOk};
}

}  // namespace

// Rebuilds the stored line. The kind's enum value is its kind character, because parseElement
// casts that character into ElementKind.
std::string Element::line() const { return name + " " + static_cast<char>(kind) + definition; }

// Trailing CR and LF are removed first. The name runs up to the first blank and must be 1 to
// kMaxNameLength characters. After further blanks comes the kind character and then the
// definition, which is cut to kMaxDefinitionLength. `element` is written only when the whole line
// parses.
int parseElement(std::string_view line, Element &element) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  Element e;
  std::size_t blank = line.find(' ');
  if (blank == 0 || blank == std::string_view::npos || blank > Element::kMaxNameLength)
    return kElementUnknownKind;
  e.name = std::string(line.substr(0, blank));
  std::string_view rest = line.substr(blank);
  skipBlanks(rest);
  if (rest.empty()) return kElementUnknownKind;
  char kind = rest.front();
  std::string_view definition = rest.substr(1, Element::kMaxDefinitionLength);
  e.definition = std::string(definition);
  int result = kElementOk;
  switch (kind) {
    case '0':
    case 'A':
      // The length is checked after the cut above.
      if (definition.size() > Element::kMaxFixedText) return kElementFixedTextTooLong;
      e.fixedText = std::string(definition);
      break;
    case '1': result = parseUsingLimit(definition, e); break;
    // Kind '2' takes no definition.
    case '2': break;
    case '3':
    case '8':
      e.kind = static_cast<ElementKind>(kind);
      result = parseTimeDefinition(definition, e);
      break;
    case '4':
    case 'B': result = parseCounterDefinition(definition, e); break;
    case '5':
    case '6':
    case '7': result = parseDateDefinition(definition, e); break;
    case '9': result = parseShifts(definition, e); break;
    case 'W': {
      // Two digits, written together ("12") or apart ("1,2", "1 2").
      std::string digits;
      for (char c : definition) {
        if (isDigit(c))
          digits += c;
        else if (c != ' ' && c != ',')
          return kElementUnknownKind;
      }
      // Exactly two digits are required. For example, "1,2" stores attributes 1 and 2.
      if (digits.size() != 2) return kElementUnknownKind;
      e.attributes[0] = digits[0] - '0';
      e.attributes[1] = digits[1] - '0';
      break;
    }
    default: return kElementUnknownKind;
  }
  if (result != kElementOk) return result;
  e.kind = static_cast<ElementKind>(kind);
  element = std::move(e);
  return kElementOk;
}

// Kinds without a text case here, such as '2' and 'W', give empty text and no error.
ElementText elementText(const Element &e, const ElementContext &ctx) {
  switch (e.kind) {
    case ElementKind::kFixedText:
    case ElementKind::kFixedTextAlike: return {e.fixedText, kElementOk};
    case ElementKind::kUsingLimit: return {std::to_string(e.limitValue), kElementOk};
    case ElementKind::kTime24:
    case ElementKind::kTime12: return {timeText(e, ctx), kElementOk};
    case ElementKind::kCounter:
    case ElementKind::kSilentCounter: return counterText(e);
    case ElementKind::kDay: return {dayText(e, ctx), kElementOk};
    case ElementKind::kYear: return {yearText(e, ctx), kElementOk};
    case ElementKind::kMonth: return {monthText(e, ctx), kElementOk};
    case ElementKind::kShift: return {shiftText(e, ctx), kElementOk};
    default: return {"", kElementOk};
  }
}

void advanceCounter(Element &e) {
  if (e.kind != ElementKind::kCounter && e.kind != ElementKind::kSilentCounter) return;
  CounterState &c = e.counter;
  // A count past the limit restarts before the increment. With divider 1 and limit 2, counts 0 to
  // 2 print three values. At count 3, counterText shows the start value and this resets the count
  // to 0 and then increases it to 1.
  if (counterSteps(c) > c.limit) c.count = 0;
  ++c.count;
}

ElementText printElement(Element &e, const ElementContext &ctx) {
  // The text is taken before the advance, so each print shows the value from before its own step.
  ElementText out = elementText(e, ctx);
  advanceCounter(e);
  return out;
}

// Returns how often the text can change. Time styles that show seconds give 1, the hour-only style
// gives 3600 and other time styles give 60. Date kinds give one day, shifts give 60, and kinds
// that do not follow the clock give 0.
int refreshSeconds(const Element &e) {
  switch (e.kind) {
    case ElementKind::kTime24:
    case ElementKind::kTime12:
      if (e.style == 1 || e.style == 6) return 1;
      if (e.style == 4) return 3600;
      return 60;
    case ElementKind::kDay:
    case ElementKind::kYear:
    case ElementKind::kMonth: return Clock::kSecondsPerDay;
    case ElementKind::kShift: return 60;
    default: return 0;
  }
}

int ElementList::define(std::string_view line) {
  Element e;
  // Any nonzero code from parseElement is returned unchanged, and the list stays as it was.
  if (int code = parseElement(line, e)) return code;
  // A change the store refuses is no change.
  auto it = index_.find(e.name);
  if (it != index_.end()) {
    // Replacing an element rewrites the whole stored list. When the store refuses the write, the
    // old element is put back at the same position.
    Element before = std::move(elements_[it->second]);
    elements_[it->second] = std::move(e);
    int code = save();
    if (code) elements_[it->second] = std::move(before);
    return code;
  }
  // The name is copied before e is moved into the vector.
  const std::string name = e.name;
  elements_.push_back(std::move(e));
  index_.emplace(name, elements_.size() - 1);
  bool touched = false;
  // `touched` reports that the store file was opened for appending, and so may now hold part of
  // the line.
  int code = saveAdded(touched);
  if (code) {
    elements_.pop_back();
    index_.erase(name);
    // The refused line may be in the store in part: put the list back whole,
    // in the room the cut list leaves.
    if (touched) {
      // The function still returns the original failure code, not the result of this rewrite.
      store_->remove(storeFile_, kInternalFileType);
      save();
    }
  }
  return code;
}

// The pointer refers into elements_, so any later define, remove or load can make it invalid.
Element *ElementList::find(std::string_view name) {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : &elements_[it->second];
}

const Element *ElementList::find(std::string_view name) const {
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : &elements_[it->second];
}

int ElementList::remove(std::string_view name) {
  auto it = index_.find(std::string(name));
  // Returns −1 for an unknown name. Erasing shifts the later positions, so the index is rebuilt,
  // and when the save fails the element goes back at the same position.
  if (it == index_.end()) return -1;
  const std::size_t at = it->second;
  Element before = std::move(elements_[at]);
  elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(at));
  reindex();
  int code = save();
  if (code) {
    elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(at), std::move(before));
    reindex();
  }
  return code;
}

// Only the in-memory list is cleared, and the store file is left as it is.
void ElementList::clear() {
  elements_.clear();
  index_.clear();
}

void ElementList::reindex() {
  index_.clear();
  // Names are unique, because define and load replace an element of the same name.
  for (std::size_t i = 0; i < elements_.size(); ++i) index_.emplace(elements_[i].name, i);
}

int ElementList::saveAdded(bool &touched) {
  // With no store or no file name, the list lives only in memory and saving succeeds.
  if (!store_ || storeFile_.empty()) return kElementOk;
  // When no file exists yet, the whole list is written through save. Otherwise only the last
  // element's line is appended.
  if (!store_->exists(storeFile_, kInternalFileType)) return save();
  int h = store_->open(storeFile_, OpenMode::kAppend, kInternalFileType);
  if (h < 0) return kElementStoreFailed;
  touched = true;
  const std::string text = elements_.back().line() + "\n";
  bool written =
      store_->write(h, text.data(), static_cast<int64_t>(text.size())) == static_cast<int64_t>(text.size());
  // close is called even after a short write, and a failed close also counts as failure.
  written = store_->close(h) == 0 && written;
  return written ? kElementOk : kElementStoreFailed;
}

// Writes every element's line to the temporary file, removes the old file and renames the new one
// into its place. Without a store or a file name it does nothing and reports success.
int ElementList::save() {
  if (!store_ || storeFile_.empty()) return kElementOk;
  std::string text;
  for (const Element &e : elements_) text += e.line() + "\n";
  // Written aside and renamed, so that a failed write leaves the old list.
  store_->remove(kTemporaryStoreFile, kInternalFileType);
  int h = store_->open(kTemporaryStoreFile, OpenMode::kWrite, kInternalFileType);
  if (h < 0) return kElementStoreFailed;
  bool written =
      store_->write(h, text.data(), static_cast<int64_t>(text.size())) == static_cast<int64_t>(text.size());
  written = store_->close(h) == 0 && written;
  if (!written) {
    store_->remove(kTemporaryStoreFile, kInternalFileType);
    return kElementStoreFailed;
  }
  store_->remove(storeFile_, kInternalFileType);
  if (store_->rename(kTemporaryStoreFile, storeFile_, kInternalFileType) < 0) return kElementStoreFailed;
  return kElementOk;
}

int ElementList::load() {
  clear();
  if (!store_ || storeFile_.empty()) return kElementOk;
  // A file that cannot be opened counts as an empty list, and load still reports success.
  int h = store_->open(storeFile_, OpenMode::kRead, kInternalFileType);
  if (h < 0) return kElementOk;  // no list stored yet
  std::string text;
  char buffer[512];
  // The file is read in 512-byte chunks until read returns zero or less.
  for (int64_t n; (n = store_->read(h, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  store_->close(h);
  // A trailing newline adds no empty line, because the loop stops once start reaches the end of
  // the text.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    Element e;
    // Lines that fail to parse are skipped. A later line with the same name replaces the earlier
    // one in place, so the index stays valid.
    if (parseElement(std::string_view(text).substr(start, end - start), e) == kElementOk) {
      if (Element *old = find(e.name)) {
        *old = std::move(e);
      } else {
        index_.emplace(e.name, elements_.size());
        elements_.push_back(std::move(e));
      }
    }
    start = end + 1;
  }
  return kElementOk;
}

}  // namespace ziva::preview
