/*
 * Keeps the working values of the system variables, format parameters and machine parameters in
 * three vectors that run parallel to their record tables, and sets, reads, resets and stores those
 * values. A name resolves through find or findIn into a VariableRef, whose table and index select
 * both the record and its Value. triple() then picks the record's minimum, maximum and default for
 * the machine kind. setValue parses a value and checks it against that triple, then updates the
 * Value and, for time and date texts, the Clock. persist then rewrites the table's store file
 * through a temporary file, and setValue undoes the change if the store refuses it.
 */
#include "preview/variables/variable_tables.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "preview/clock/clock.h"
#include "preview/store/file_store.h"

namespace ziva::preview {

namespace {

// Default-text indexes with a meaning of their own.
enum TextIndex : int {
  kTime = 1,
  kDate = 2,
  // Indexes 3 through 8 pick kListDefaults in order, so 3 is its first entry and 8 its sixth.
  kFirstList = 3,
  kLastList = 8,
  kZeroText = 9,
  kFirstAccessLevel = 10,
  // Indexes 10 through 18 pick the nine kAccessLevels entries in order.
  kLastAccessLevel = 18,
  kShiftList = 19,
  kBurnFile = 20,
  kKeepText = 21,
  kCounterReport = 22,
  kNetworkAddress = 23,
  kHardwareAddress = 24,
  kTestAddress = 25,
  kTriggers = 26,
  // loadDefault rejects any index outside 0..kLastIndex. Every text record's third triple value is
  // cast to int and compared with these.
  kLastIndex = 27,
};

// Each list default ends in LF, the same form that setValue stores for a list that is set.
constexpr const char *kListDefaults[] = {
    "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday\n",
    "1,2,3,4,5,6,7\n",
    "MON,TUE,WED,THU,FRI,SAT,SUN\n",
    "JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC\n",
    "A,B,C,D,E,F,G,H,I,J,K,L\n",
    "January,February,March,April,May,June,July,August,September,October,November,December\n",
};
constexpr const char *kShiftDefault = "S1,S2,S3,S4,S5,S6\n";
constexpr const char *kAccessLevels[] = {
    "1,OPERATOR,7468", "1,CHARGHAND,6991",   "1,ENGINEER,4657",   "1,MANAGER,3181",  "1,SUPERVISOR,7867",
    "1,VARNHOLT,9858", "1,PROGRAMMING,4078", "1,TECHNICIAN,9974", "1,SECURITY,9711",
};
// The burn table used when a burn file name is unusable: the continuous printer's.
constexpr const char *kFallbackBurnFile = "p_burncnt";
// A shorter burn file text is padded with spaces to this width. A longer one is kept whole.
constexpr std::size_t kBurnFileWidth = 15;
// A list value must show its LF within this many leading bytes, or setValue rejects it as too
// long.
constexpr std::size_t kListSearchLimit = 200;

// Compares through toupper on unsigned char values, so bytes above 127 never reach toupper as
// negative values. Texts of different lengths never match.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The result views the same buffer, so the source text must outlive it.
std::string_view trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// An empty text is not all digits, so callers reject empty fields through this check.
bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Has no overflow check. Callers pass at most four digits, and isDottedQuad rejects longer parts
// before it calls this.
int digitsValue(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// A decimal number and nothing else but blanks around it.
bool parseInteger(std::string_view text, int64_t &out) {
  std::string_view s = trimmed(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Allowing at most 12 digits keeps v below 10^12, well inside int64_t. A lone sign leaves s
  // empty and fails, and so does "- 5", because the blank after the sign is not a digit.
  if (!allDigits(s) || s.size() > 12) return false;
  int64_t v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  out = negative ? -v : v;
  return true;
}

bool parseReal(std::string_view text, double &out) {
  std::string s(trimmed(text));
  // The 40-character cap bounds the copy. The character filter keeps out spellings that strtod
  // would accept, such as "nan" or "inf".
  if (s.empty() || s.size() > 40) return false;
  // Only plain decimal notation: no hexadecimal, infinity or not-a-number spellings.
  if (!std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' ||
               c == 'E';
      }))
    return false;
  char *end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole text must be consumed. "1e" stops at the 'e' and "1.2.3" stops at the second dot, so
  // both fail. "1e999" overflows to infinity and fails isfinite.
  return end == s.c_str() + s.size() && std::isfinite(out);
}

bool isDottedQuad(std::string_view s) {
  int parts = 0;
  while (true) {
    std::size_t dot = s.find('.');
    std::string_view part = s.substr(0, dot);
    if (!allDigits(part) || part.size() > 3 || digitsValue(part) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// The text needs exactly 17 characters: hex digits everywhere except positions 2, 5, 8, 11 and 14,
// each of which must be a colon or a hyphen. The two separators may be mixed.
bool isHardwareAddress(std::string_view s) {
  if (s.size() != 17) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i % 3 == 2) {
      if (s[i] != ':' && s[i] != '-') return false;
    } else if (!std::isxdigit(static_cast<unsigned char>(s[i]))) {
      return false;
    }
  }
  return true;
}

// Items are trimmed and empty items are dropped, so "a, ,b," gives {a, b}.
std::vector<std::string> splitList(std::string_view s) {
  std::vector<std::string> items;
  while (!s.empty()) {
    std::size_t comma = s.find(',');
    std::string_view item = trimmed(s.substr(0, comma));
    if (!item.empty()) items.emplace_back(item);
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  return items;
}

// Keeps each stored value on one line of the store file. The backslash is doubled, so an escaped
// LF cannot be mistaken for a literal backslash followed by n.
std::string escapeLine(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string formatted(const char *format, double value) {
  char buffer[64];
  // snprintf truncates to the buffer and always NUL-terminates it.
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A table's record numbers by name length, in table order: a lookup
// compares only the names as long as the one it seeks.
struct NamesByLength {
  // records[k] lists the indexes of the names that are k characters long. A length that no name
  // has holds an empty vector.
  std::vector<std::vector<int>> records;
  explicit NamesByLength(std::span<const VariableRecord> table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      const std::size_t length = std::strlen(table[i].name);
      if (records.size() <= length) records.resize(length + 1);
      records[length].push_back(static_cast<int>(i));
    }
  }
};

const NamesByLength &namesByLength(VariableTable table) {
  // Each index is built once, on first use, from the static record tables. C++ makes this
  // initialisation of function-local statics thread-safe.
  static const NamesByLength system(systemVariableRecords()), format(formatParameterRecords()),
      machine(machineParameterRecords());
  return table == VariableTable::kSystem ? system : table == VariableTable::kFormat ? format : machine;
}

}  // namespace

// Steps over n separators from the start. An LF met before the n-th comma ends the list. With
// "A,B,C\n", n=1 gives "B" and n=2 gives "C", cut at the LF. n=3 finds the LF and gives an empty
// text.
std::string listItem(std::string_view list, int n) {
  if (n < 0) return {};
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    std::size_t comma = list.find_first_of(",\n", start);
    if (comma == std::string_view::npos || list[comma] == '\n') return {};
    start = comma + 1;
  }
  std::size_t end = list.find_first_of(",\n", start);
  return std::string(
      list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

VariableTables::VariableTables(Clock &clock, FileStore *store)
    : clock_(clock),
      store_(store),
      system_(systemVariableRecords().size()),
      format_(formatParameterRecords().size()),
      machine_(machineParameterRecords().size()) {
  // Each vector is already sized to its record table, so one VariableRef index addresses both. The
  // constructor loads defaults only and reads nothing from the store.
  loadDefaults();
}

std::vector<VariableTables::Value> &VariableTables::values(VariableTable table) {
  return table == VariableTable::kSystem ? system_ : table == VariableTable::kFormat ? format_ : machine_;
}

const std::vector<VariableTables::Value> &VariableTables::values(VariableTable table) const {
  return table == VariableTable::kSystem ? system_ : table == VariableTable::kFormat ? format_ : machine_;
}

const VariableRecord &VariableTables::record(VariableRef ref) const {
  auto records = ref.table == VariableTable::kSystem   ? systemVariableRecords()
                 : ref.table == VariableTable::kFormat ? formatParameterRecords()
                                                       : machineParameterRecords();
  // ref.index is not range-checked, so it must come from findIn or from a loop over the table.
  return records[static_cast<std::size_t>(ref.index)];
}

const VariableTriple &VariableTables::triple(const VariableRecord &s) const {
  // Bit value 8 wins over bit value 1, so kind 9 picks the third triple.
  if (machineKind_ & 8) return s.triples[2];
  if (machineKind_ & 1) return s.triples[1];
  return s.triples[0];
}

std::optional<VariableRef> VariableTables::findIn(VariableTable table, std::string_view name) const {
  auto records = table == VariableTable::kSystem   ? systemVariableRecords()
                 : table == VariableTable::kFormat ? formatParameterRecords()
                                                   : machineParameterRecords();
  const auto &sameLength = namesByLength(table).records;
  // A name longer than every record name fails here, before sameLength is indexed.
  if (name.size() >= sameLength.size()) return std::nullopt;
  // Only names of equal length are compared, ignoring case, and the first match in table order
  // wins. "sysdefo" finds "SYSDEFO".
  for (int i : sameLength[name.size()])
    if (equalsIgnoringCase(records[static_cast<std::size_t>(i)].name, name)) return VariableRef{table, i};
  return std::nullopt;
}

std::optional<VariableRef> VariableTables::find(std::string_view name) const {
  name = trimmed(name);
  // The system table is searched first, so a name present in both tables resolves to the system
  // variable. Format parameters are reached only through findIn.
  if (auto ref = findIn(VariableTable::kSystem, name)) return ref;
  return findIn(VariableTable::kMachine, name);
}

int VariableTables::loadDefault(VariableRef ref) {
  const VariableRecord &s = record(ref);
  const VariableTriple &t = triple(s);
  Value &v = values(ref.table)[static_cast<std::size_t>(ref.index)];
  switch (s.kind) {
    // The integer default is rounded from the triple's third value, so 2.5 gives 3.
    case VariableKind::kInteger: v.integer = static_cast<int32_t>(std::lround(t.third)); return kVariableOk;
    case VariableKind::kReal: v.real = static_cast<float>(t.third); return kVariableOk;
    case VariableKind::kText: break;
    default: return kVariableBadRecord;
  }
  // A text default treats the third value as a TextIndex. Indexes with no branch below, namely 0,
  // the time, the date and 27, get an empty text.
  int index = static_cast<int>(t.third);
  if (index < 0 || index > kLastIndex) return kVariableBadRecord;
  if (index >= kFirstList && index <= kLastList)
    v.text = kListDefaults[index - kFirstList];
  else if (index >= kFirstAccessLevel && index <= kLastAccessLevel)
    v.text = kAccessLevels[index - kFirstAccessLevel];
  else if (index == kZeroText || index == kCounterReport)
    v.text = "0";
  else if (index == kShiftList)
    v.text = kShiftDefault;
  else if (index == kBurnFile)
    v.text = burnFileBuffer_;
  else if (index == kKeepText)
    return kVariableOk;
  else if (index == kTriggers) {
    // The text is copied from the trigger buffer, but the parsed trigger list is cleared. It is
    // rebuilt only when the trigger text is set.
    v.text = triggerBuffer_;
    triggers_.clear();
  } else if (index >= kNetworkAddress && index <= kTestAddress)
    v.text = " ";
  else
    v.text.clear();
  return kVariableOk;
}

int VariableTables::setValue(VariableRef ref, std::string_view value, bool persistIt) {
  const VariableRecord &s = record(ref);
  // Setting a variable that is not settable returns success and changes nothing.
  if (!s.settable) return kVariableOk;
  const VariableTriple &t = triple(s);
  Value &v = values(ref.table)[static_cast<std::size_t>(ref.index)];
  std::string before = storedText(ref);
  // The value, the trigger list and the clock are saved before anything changes, so a refused
  // persist can restore all three.
  const Value saved = v;
  std::vector<std::string> savedTriggers = triggers_;
  const int32_t savedDay = clock_.day(), savedSeconds = clock_.seconds();

  if (s.kind == VariableKind::kInteger || s.kind == VariableKind::kReal) {
    double number = 0;
    if (s.kind == VariableKind::kInteger) {
      int64_t whole = 0;
      if (!parseInteger(value, whole)) return kVariableOutOfRange;
      number = static_cast<double>(whole);
    } else if (!parseReal(value, number)) {
      return kVariableOutOfRange;
    }
    // The range check is inclusive against the triple's minimum and maximum. parseInteger has
    // already rejected "3.0" for integers.
    if (number < t.first || number > t.second) return kVariableOutOfRange;
    if (s.kind == VariableKind::kInteger)
      v.integer = static_cast<int32_t>(number);
    else
      v.real = static_cast<float>(number);
  } else if (s.kind == VariableKind::kText) {
    // The length limit is the triple's first value, checked against the untrimmed text.
    if (value.size() > static_cast<std::size_t>(t.first)) return kVariableTextTooLong;
    int index = static_cast<int>(t.third);
    if (index == kTime) {
      // HHMM, judged by the seconds it makes: minutes past 59 carry into the
      // hour, and 86,400 (2400 or 2360) is midnight at the end of the day,
      // which is the next day's 00:00.
      std::string_view hhmm = trimmed(value);
      if (hhmm.size() != 4 || !allDigits(hhmm)) return kVariableBadTime;
      int hour = digitsValue(hhmm.substr(0, 2)), minute = digitsValue(hhmm.substr(2, 2));
      // Minutes carry through the seconds: "0975" gives 9*3600+75*60 = 36900 seconds, which is
      // 10:15. "2360" gives 86400.
      int32_t seconds = hour * 3600 + minute * 60;
      if (seconds > 86396 && seconds != Clock::kSecondsPerDay) return kVariableBadTime;
      clock_.set(clock_.day(), seconds);
      v.text = hhmm;
    } else if (index == kDate) {
      std::string_view ddmmyyyy = trimmed(value);
      if (ddmmyyyy.size() != 8 || !allDigits(ddmmyyyy)) return kVariableBadDate;
      // The DDMMYYYY text supplies the year from characters 4..7, the month from 2..3 and the day
      // from 0..1.
      if (!clock_.setDate(digitsValue(ddmmyyyy.substr(4, 4)), digitsValue(ddmmyyyy.substr(2, 2)),
                          digitsValue(ddmmyyyy.substr(0, 2))))
        return kVariableBadDate;
      v.text = ddmmyyyy;
    } else if ((index >= kFirstList && index <= kLastList) || index == kShiftList) {
      // The stored list is the text up to the LF, with one trailing CR dropped, plus a single LF.
      // "A,B\r\nrest" stores "A,B\n".
      std::size_t lf = value.substr(0, std::min(value.size(), kListSearchLimit)).find('\n');
      if (lf == std::string_view::npos) return kVariableTextTooLong;
      std::string_view list = value.substr(0, lf);
      if (!list.empty() && list.back() == '\r') list.remove_suffix(1);
      v.text = std::string(list) + "\n";
    } else if (index == kBurnFile) {
      unsigned char first = value.empty() ? 0 : static_cast<unsigned char>(value[0]);
      // An empty value, or one whose first byte is not a letter or digit, is replaced by the
      // fallback name. Either result is then padded to 15 characters.
      v.text = std::isalnum(first) ? std::string(value) : std::string(kFallbackBurnFile);
      if (v.text.size() < kBurnFileWidth) v.text.resize(kBurnFileWidth, ' ');
    } else if (index == kCounterReport) {
      // A small number: one or two digits.
      std::string_view digits = trimmed(value);
      // Only the digits are checked here. The text-length limit above is the only bound on their
      // count.
      if (!allDigits(digits)) return kVariableOutOfRange;
      v.text = digits;
    } else if (index == kNetworkAddress || index == kTestAddress || index == kHardwareAddress) {
      // An address in its usual spelling, or blank for "none".
      std::string_view address = trimmed(value);
      if (address.empty())
        v.text = " ";
      else if (index == kHardwareAddress ? isHardwareAddress(address) : isDottedQuad(address))
        v.text = address;
      else
        return kVariableOutOfRange;
    } else if (index == kTriggers) {
      // The trigger texts, comma-separated; the list is rebuilt from them.
      v.text = value;
      // Setting the trigger text replaces the parsed list whole, and blank items are dropped.
      triggers_ = splitList(value);
    } else if (index <= kLastIndex) {
      // Any other known index, such as an access level or the kKeepText text, stores the value
      // exactly as given.
      v.text = value;
    } else {
      return kVariableBadRecord;
    }
  } else {
    return kVariableBadRecord;
  }

  bool clockSetting = s.kind == VariableKind::kText &&
                      (static_cast<int>(t.third) == kTime || static_cast<int>(t.third) == kDate);
  // A time or date set is persisted every time. Any other set is persisted only when its
  // storedText differs from the earlier text, so reals are compared by their "%.9g" spelling.
  if (persistIt && (clockSetting || storedText(ref) != before)) {
    if (int code = persist(ref)) {
      // A change the store refuses is no change.
      v = saved;
      triggers_ = std::move(savedTriggers);
      clock_.set(savedDay, savedSeconds);
      return code;
    }
  }
  return kVariableOk;
}

// Reals are written with nine significant digits, which is enough to bring a float back exactly.
// readValue shows only two decimals.
std::string VariableTables::storedText(VariableRef ref) const {
  const VariableRecord &s = record(ref);
  const Value &v = values(ref.table)[static_cast<std::size_t>(ref.index)];
  switch (s.kind) {
    case VariableKind::kInteger: return std::to_string(v.integer);
    case VariableKind::kReal: return formatted("%.9g", v.real);
    default: return v.text;
  }
}

std::string VariableTables::readValue(VariableRef ref) const {
  const VariableRecord &s = record(ref);
  const Value &v = values(ref.table)[static_cast<std::size_t>(ref.index)];
  char buffer[32];
  switch (s.kind) {
    case VariableKind::kInteger: return std::to_string(v.integer);
    case VariableKind::kReal: return formatted("%.2f", v.real);
    default: break;
  }
  int index = static_cast<int>(triple(s).third);
  // Time and date are read from the clock, not from the stored text, so they show its present
  // reading as HH:MM and DD/MM/YYYY.
  if (index == kTime) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", clock_.hour(), clock_.minute());
    return buffer;
  }
  if (index == kDate) {
    CivilDate d = clock_.date();
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buffer;
  }
  if (index == kHardwareAddress || index == kTestAddress) return " ";
  return v.text;
}

int VariableTables::persist(VariableRef ref) {
  // With no store, or for a format parameter, nothing is written and the call succeeds.
  if (!store_ || ref.table == VariableTable::kFormat) return kVariableOk;
  const char *file = ref.table == VariableTable::kSystem ? kSystemStoreFile : kMachineStoreFile;
  const std::string name = record(ref).name;

  std::string old;
  int in = store_->open(file, OpenMode::kRead, kInternalFileType);
  // A file that is missing or cannot be opened reads as empty text, so the first persist creates a
  // file that holds one line.
  if (in >= 0) {
    char buffer[512];
    for (int64_t n; (n = store_->read(in, buffer, sizeof buffer)) > 0;)
      old.append(buffer, static_cast<std::size_t>(n));
    store_->close(in);
  }

  // A TMP1 left over from an interrupted store would block this one.
  store_->remove(kTemporaryStoreFile, kInternalFileType);
  int out = store_->open(kTemporaryStoreFile, OpenMode::kWrite, kInternalFileType);
  if (out < 0) {
    store_->remove(kTemporaryStoreFile, kInternalFileType);
    return kVariableTempFileFailed;
  }
  std::string copy;
  bool replaced = false;
  const std::string line = name + "=" + escapeLine(storedText(ref)) + "\n";
  // A line matches when the text before its first '=' equals the name, ignoring case. Only the
  // first match is replaced and later duplicates are dropped. Every kept line ends in LF, so a
  // final line that had none is completed.
  for (std::size_t start = 0; start < old.size();) {
    std::size_t end = old.find('\n', start);
    end = end == std::string::npos ? old.size() : end + 1;
    std::string_view current(old.data() + start, end - start);
    std::size_t eq = current.find('=');
    if (eq != std::string_view::npos && equalsIgnoringCase(current.substr(0, eq), name)) {
      if (!replaced) copy += line;
      replaced = true;
    } else {
      copy += current;
      if (copy.back() != '\n') copy += '\n';
    }
    start = end;
  }
  if (!replaced) copy += line;
  bool written =
      store_->write(out, copy.data(), static_cast<int64_t>(copy.size())) == static_cast<int64_t>(copy.size());
  // close runs even after a short write, so the handle is freed. Either a short write or a failing
  // close counts as failure.
  written = store_->close(out) == 0 && written;
  if (!written) {
    store_->remove(kTemporaryStoreFile, kInternalFileType);
    return kVariableTempFileFailed;
  }
  // Between this remove and the rename, the table has no store file. If the rename fails, the new
  // text stays in TMP1.
  store_->remove(file, kInternalFileType);
  if (store_->rename(kTemporaryStoreFile, file, kInternalFileType) < 0) return kVariableTempFileFailed;
  return kVariableOk;
}

int VariableTables::set(std::string_view name, std::string_view value, bool persistIt) {
  auto ref = find(name);
  if (!ref) return kVariableUnknownName;
  return setValue(*ref, value, persistIt);
}

int VariableTables::setFromLine(std::string_view name, std::string_view value, bool persistIt) {
  auto ref = find(name);
  if (!ref) return kVariableUnknownName;
  const VariableRecord &s = record(*ref);
  const int index = static_cast<int>(triple(s).third);
  const bool list =
      s.kind == VariableKind::kText && ((index >= kFirstList && index <= kLastList) || index == kShiftList);
  // Only name lists need the LF added, because setValue requires one for them. Every other kind
  // passes the value through unchanged.
  if (!list) return setValue(*ref, value, persistIt);
  std::string line(value);
  line.push_back('\n');
  return setValue(*ref, line, persistIt);
}

int VariableTables::setFormatParameter(std::string_view name, std::string_view value) {
  auto ref = findIn(VariableTable::kFormat, trimmed(name));
  if (!ref) return kVariableUnknownFormatParameter;
  // Format parameters are never persisted and report their own unknown-name code.
  return setValue(*ref, value, false);
}

int VariableTables::read(std::string_view name, std::string &text) const {
  auto ref = find(name);
  if (!ref) return kVariableUnknownName;
  text = readValue(*ref);
  return kVariableOk;
}

int VariableTables::readFormatParameter(std::string_view name, std::string &text) const {
  auto ref = findIn(VariableTable::kFormat, trimmed(name));
  if (!ref) return kVariableUnknownFormatParameter;
  text = readValue(*ref);
  return kVariableOk;
}

// Loads defaults only for settable system and machine variables, then deletes both store files.
// The loop continues past a failure and returns the last failing code. Format parameters are left
// untouched.
int VariableTables::reset() {
  int result = kVariableOk;
  for (VariableTable table : {VariableTable::kSystem, VariableTable::kMachine}) {
    auto &vals = values(table);
    for (std::size_t i = 0; i < vals.size(); ++i) {
      VariableRef ref{table, static_cast<int>(i)};
      if (!record(ref).settable) continue;
      if (int code = loadDefault(ref)) result = code;
    }
  }
  if (store_) {
    store_->remove(kSystemStoreFile, kInternalFileType);
    store_->remove(kMachineStoreFile, kInternalFileType);
  }
  return result;
}

// Unlike reset(), this writes the default line into the store file instead of deleting it. A
// refused persist restores the earlier value.
int VariableTables::reset(std::string_view name) {
  auto ref = find(name);
  if (!ref) return kVariableUnknownName;
  if (!record(*ref).settable) return kVariableOk;
  Value &v = values(ref->table)[static_cast<std::size_t>(ref->index)];
  const Value saved = v;
  if (int code = loadDefault(*ref)) return code;
  int code = persist(*ref);
  if (code) v = saved;
  return code;
}

// Every default loads, settable or not. The print settings are read only after that loop, so they
// see the fresh defaults.
int VariableTables::loadDefaults() {
  int result = kVariableOk;
  for (VariableTable table : {VariableTable::kSystem, VariableTable::kMachine}) {
    auto &vals = values(table);
    for (std::size_t i = 0; i < vals.size(); ++i)
      if (int code = loadDefault(VariableRef{table, static_cast<int>(i)})) result = code;
  }
  print_.offset = integer("SYSDEFO");
  print_.pressure = integer("SYSDEFP");
  print_.speed = integer("SYSDEFS");
  print_.homeOffset = static_cast<float>(real("SYSDEFHO"));
  print_.pressureCorrection = 0;
  loadFormatDefaults();
  return result;
}

void VariableTables::loadFormatDefaults() {
  for (std::size_t i = 0; i < format_.size(); ++i)
    loadDefault(VariableRef{VariableTable::kFormat, static_cast<int>(i)});
}

// A real variable is truncated toward zero, so 2.7 reads as 2.
int32_t VariableTables::integer(std::string_view name) const {
  auto ref = find(name);
  if (!ref) return 0;
  const Value &v = values(ref->table)[static_cast<std::size_t>(ref->index)];
  return record(*ref).kind == VariableKind::kReal ? static_cast<int32_t>(v.real) : v.integer;
}

double VariableTables::real(std::string_view name) const {
  auto ref = find(name);
  if (!ref) return 0;
  const Value &v = values(ref->table)[static_cast<std::size_t>(ref->index)];
  // An integer variable widens to double exactly.
  return record(*ref).kind == VariableKind::kReal ? v.real : v.integer;
}

std::string VariableTables::text(std::string_view name) const {
  auto ref = find(name);
  // Goes through readValue, so time and date come formatted from the clock and reals show two
  // decimals.
  return ref ? readValue(*ref) : std::string();
}

int32_t VariableTables::formatInteger(std::string_view name) const {
  // Unlike setFormatParameter, this does not trim the name, so a padded name is not found.
  auto ref = findIn(VariableTable::kFormat, name);
  if (!ref) return 0;
  const Value &v = format_[static_cast<std::size_t>(ref->index)];
  return record(*ref).kind == VariableKind::kReal ? static_cast<int32_t>(v.real) : v.integer;
}

double VariableTables::formatReal(std::string_view name) const {
  auto ref = findIn(VariableTable::kFormat, name);
  if (!ref) return 0;
  const Value &v = format_[static_cast<std::size_t>(ref->index)];
  return record(*ref).kind == VariableKind::kReal ? v.real : v.integer;
}

}  // namespace ziva::preview
