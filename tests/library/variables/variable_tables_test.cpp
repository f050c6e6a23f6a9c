/*
 * Checks the system variable and machine parameter tables against data kept apart from the code:
 * defaults after initialisation, name lookup, range checks on set, clock-backed date and time,
 * format parameters, choice of defaults by machine kind, and writing changes to a file store. Each
 * table holds a clock, and a store when one is given; values are read and written as text through
 * read, text and set. The stored tests format and mount an in-memory device first, so persisted
 * sets and resets can be seen as file contents.
 */
#include "preview/variables/variable_tables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "preview/clock/clock.h"
#include "preview/store/block_device.h"
#include "preview/store/file_store.h"

using namespace ziva::preview;

namespace {

// One row of the data file: seven cells in this order, kept as text.
struct DataRow {
  std::string name, kind, settable, minimum, maximum, defaultValue, other;
};

// The tables as data, one section per table.
std::map<std::string, std::vector<DataRow>> readTableData() {
  std::map<std::string, std::vector<DataRow>> sections;
  std::ifstream in(std::string(ZIVA_TEST_DATA_DIR) + "/variable_tables.txt");
  EXPECT_TRUE(in) << "variable_tables.txt";
  std::string line, section;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with '#' are skipped; a "[name]" line starts a new section.
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // The section name is what lies between '[' and the first ']'.
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream cellStream(line);
    for (std::string cell; std::getline(cellStream, cell, '|');) cells.push_back(cell);
    // resize(7) pads a short row with empty cells and drops any cells past the seventh, so the
    // seven indices below are always valid.
    cells.resize(7);
    sections[section].push_back({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6]});
  }
  return sections;
}

// The data file keeps one row per line, so a line feed inside a default is written as backslash-n;
// only that pair is turned back, and any other backslash stays.
std::string unescape(const std::string &s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

TEST(VariableTables, DefaultsReadBackAfterInitialisation) {
  auto data = readTableData();
  Clock clock;
  VariableTables vars(clock);
  ASSERT_FALSE(data["system"].empty());
  ASSERT_FALSE(data["machine"].empty());
  for (const char *section : {"system", "machine"}) {
    for (const DataRow &row : data[section]) {
      SCOPED_TRACE(row.name);
      std::string text;
      ASSERT_EQ(vars.read(row.name, text), 0);
      // The value is still read so that a failing read of these two names is caught.
      if (row.name == "SYSTIME" || row.name == "SYSDATE") continue;  // read from the clock
      if (row.kind == "text") {
        // These two read back a single blank, whatever the data file says.
        if (row.name == "SYSIPMAC" || row.name == "SYSIPTEST") {
          EXPECT_EQ(text, " ");
        } else
          EXPECT_EQ(text, unescape(row.defaultValue));
      } else if (row.kind == "integer") {
        EXPECT_EQ(text, row.defaultValue);
      } else {
        EXPECT_NEAR(std::stod(text), std::stod(row.defaultValue), 0.006);
        // Real values read back with exactly two decimals: "0.70" has its point at 1 and size 4,
        // so 4 - 1 = 3.
        EXPECT_EQ(text.size() - text.find('.'), 3u) << text;  // two decimals
      }
    }
  }
}

// Every name is found in lower case and between blanks, and only whole: one
// character more makes it unknown.
TEST(VariableTables, NamesAreFoundInAnyCaseAndOnlyWhole) {
  Clock clock;
  VariableTables vars(clock);
  for (std::span<const VariableRecord> table : {systemVariableRecords(), machineParameterRecords()})
    for (const VariableRecord &record : table) {
      // Lower-casing each record's name and wrapping it in blanks checks that lookup ignores case
      // and trims blanks.
      std::string lower(record.name);
      for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string text;
      EXPECT_EQ(vars.read(" " + lower + " ", text), 0) << record.name;
      // A trailing '#' must make the name unknown, so a prefix never matches a longer name.
      EXPECT_EQ(vars.read(std::string(record.name) + "#", text), kVariableUnknownName) << record.name;
    }
}

TEST(VariableTables, SetAndReadBack) {
  struct Row {
    const char *name;
    std::string value;
    int code;
    std::string readBack;
  };
  // The rows run in order on one table, so a refused set reads back the value left by the last
  // accepted one: SYSREEL "99" is refused and shows the default 500, then "1001" is refused after
  // "1000" and shows 1000. SYSTIME "1075" is 10 hours and 75 minutes, which is 11:15.
  const std::vector<Row> rows = {
      {"SYSREEL", "99", 1084, "500"},
      {"SYSREEL", "100", 0, "100"},
      {"SYSREEL", "1000", 0, "1000"},
      {"SYSREEL", "1001", 1084, "1000"},
      {"SYSREEL", "12x", 1084, "1000"},
      {"SYSREEL", "", 1084, "1000"},
      {"sysreel", " 250 ", 0, "250"},
      {"SYSPPM", "5", 0, "0"},  // a status value: left unchanged
      {"SYSHEIGHT", "0.2", 0, "0.20"},
      {"SYSHEIGHT", "0.1", 1084, "0.20"},
      {"SYSHEIGHT", "inf", 1084, "0.20"},
      {"SYSTIMEOFF", "-1439", 0, "-1439.00"},
      {"SYSTIMEOFF", "1440", 1084, "-1439.00"},
      {"SYSIOFFSET", "-1", 0, "-1.00"},
      {"PRESOL", "600", 0, "600.00"},
      {"PMAXHORIZ", "1001", 1084, "400"},
      {"SYSTIME", "0930", 0, "09:30"},
      {"SYSTIME", "2359", 0, "23:59"},
      {"SYSTIME", "2500", 1079, "23:59"},
      {"SYSTIME", "2401", 1079, "23:59"},
      {"SYSTIME", "930", 1079, "23:59"},
      {"SYSTIME", "09:3", 1079, "23:59"},
      {"SYSTIME", "1075", 0, "11:15"},  // minutes past 59 carry into the hour
      {"SYSTIME", "2400", 0, "00:00"},  // midnight at the end of the day
      {"SYSTIME", "2360", 0, "00:00"},
      {"SYSDATE", "29022000", 0, "29/02/2000"},
      {"SYSDATE", "29022001", 1080, "29/02/2000"},
      {"SYSDATE", "31042000", 1080, "29/02/2000"},
      {"SYSDATE", "00012000", 1080, "29/02/2000"},
      {"SYSDATE", "1801200", 1080, "29/02/2000"},
      {"SYSDATE", "18012000", 0, "18/01/2000"},
      {"SYSDAY3", "LU,MA,ME,JE,VE,SA,DI\nrest", 0, "LU,MA,ME,JE,VE,SA,DI\n"},
      {"SYSDAY3", "LU,MA,ME,JE,VE,SA,DI", 1029, "LU,MA,ME,JE,VE,SA,DI\n"},
      {"SYSDAY3", std::string(30, 'X') + "\n", 1029, "LU,MA,ME,JE,VE,SA,DI\n"},
      {"SYSSHIFT", "EARLY,LATE,NIGHT\r\n", 0, "EARLY,LATE,NIGHT\n"},
      {"SYSPASS1", "0,OPERATOR,1234", 0, "0,OPERATOR,1234"},
      {"SYSPASS1", std::string(36, '1'), 1029, "0,OPERATOR,1234"},
      {"SYSBFILE", "p_burneco", 0, "p_burneco      "},
      {"SYSBFILE", "_bad", 0, "p_burncnt      "},
      {"SYSBFILE", "p0_burnint_longer_x", 0, "p0_burnint_longer_x"},
      {"SYSCFRPT2", "123", 1029, "0"},
      {"SYSCFRPT2", "x", 1084, "0"},
      {"SYSCFRPT2", "12", 0, "12"},
      {"SYSIPADDR", "192.168.1.10", 0, "192.168.1.10"},
      {"SYSIPADDR", "192.168.1.256", 1084, "192.168.1.10"},
      {"SYSIPADDR", "192.168.1", 1084, "192.168.1.10"},
      {"SYSIPADDR", "", 0, " "},
      {"SYSIPMAC", "00:1A:2b:3C:4d:5E", 0, " "},
      {"SYSIPMAC", "00:1A:2b", 1084, " "},
      {"SYSNOSUCH", "1", 1026, ""},
  };
  Clock clock;
  VariableTables vars(clock);
  // Each row's read-back is checked whatever the set returned, so it proves that refused values
  // change nothing.
  for (const Row &r : rows) {
    EXPECT_EQ(vars.set(r.name, r.value, false), r.code) << r.name << " = " << r.value;
    std::string text;
    vars.read(r.name, text);
    EXPECT_EQ(text, r.readBack) << r.name << " = " << r.value;
  }
}

TEST(VariableTables, ClockVariables) {
  Clock clock;
  VariableTables vars(clock);
  // A fresh clock starts at 18/01/2000 18:32.
  EXPECT_EQ(vars.text("SYSDATE"), "18/01/2000");
  EXPECT_EQ(vars.text("SYSTIME"), "18:32");
  // Setting SYSTIME to 2400 moves the date on by one day as well.
  EXPECT_EQ(vars.set("SYSTIME", "2400", false), 0);  // the end of the day is the next day's midnight
  EXPECT_EQ(vars.text("SYSTIME"), "00:00");
  EXPECT_EQ(vars.text("SYSDATE"), "19/01/2000");
  EXPECT_EQ(vars.set("SYSDATE", "31122025", false), 0);
  // The time was 00:00 after the previous set, so zero seconds shows that setting the date leaves
  // the time of day alone.
  EXPECT_EQ(clock.seconds(), 0);  // the date keeps the time of day
  EXPECT_EQ(clock.date(), (CivilDate{2025, 12, 31}));
}

TEST(VariableTables, FormatParameters) {
  Clock clock;
  VariableTables vars(clock);
  std::string text;
  EXPECT_EQ(vars.setFormatParameter("SPEED", "400"), 0);
  EXPECT_EQ(vars.setFormatParameter("SPEED", "401"), 1084);
  // Format parameters and system variables are kept apart: 1028 for a system name given as a
  // format parameter, 1026 for a format name given to set.
  EXPECT_EQ(vars.setFormatParameter("SYSREEL", "400"), 1028);  // only the format's own names
  EXPECT_EQ(vars.set("SPEED", "1", false), 1026);              // and those only in a format
  EXPECT_EQ(vars.setFormatParameter("HOMOFF", "12.5"), 0);
  EXPECT_EQ(vars.readFormatParameter("SPEED", text), 0);
  EXPECT_EQ(text, "400");
  EXPECT_DOUBLE_EQ(vars.formatReal("HOMOFF"), 12.5);
  vars.loadFormatDefaults();
  EXPECT_EQ(vars.formatInteger("SPEED"), 100);
  EXPECT_EQ(vars.formatInteger("PRESSURE"), 20);
}

TEST(VariableTables, MachineKindSelectsTheTriple) {
  struct Row {
    uint8_t kind;
    const char *name;
    std::string value;
  };
  const Row rows[] = {{2, "SYSREEL", "500"},     {8, "SYSREEL", "300"},    {1, "SYSREEL", "500"},
                      {1, "SYSRIBGAP", "0.70"},  {2, "SYSRIBGAP", "0.00"}, {9, "PMAXHORIZ", "150"},
                      {1, "PMAXHORIZ", "500"},   {0, "PMAXHORIZ", "400"},  {8, "SYSROLLER", "30.00"},
                      {2, "SYSROLLER", "31.83"}, {2, "PSTEPHORIZ", "0.08"}};
  // Each row gets fresh tables, so only the kind set just before loadDefaults picks the defaults.
  for (const Row &r : rows) {
    Clock clock;
    VariableTables vars(clock);
    vars.setMachineKind(r.kind);
    vars.loadDefaults();
    EXPECT_EQ(vars.text(r.name), r.value) << r.name << " kind " << int(r.kind);
  }
  Clock clock;
  VariableTables vars(clock);
  vars.setMachineKind(1);
  // The range of SYSUPMOD follows the kind in force when set is called, not a kind chosen at
  // construction.
  EXPECT_EQ(vars.set("SYSUPMOD", "6", false), 1084);  // 0..5 on this kind
  vars.setMachineKind(2);
  EXPECT_EQ(vars.set("SYSUPMOD", "6", false), 0);
}

TEST(VariableTables, FullInitialisation) {
  Clock clock;
  VariableTables vars(clock);
  EXPECT_EQ(vars.printSettings().speed, 100);
  EXPECT_EQ(vars.printSettings().pressure, 20);
  EXPECT_EQ(vars.printSettings().offset, 0);
  EXPECT_FLOAT_EQ(vars.printSettings().homeOffset, 2);
  vars.set("SYSDEFS", "250", false);
  vars.set("SYSDAY1", "a,b,c,d,e,f,g\n", false);
  // The SYSDEFS set is expected back as "100" after loadDefaults below, so loadDefaults restores
  // table defaults.
  EXPECT_EQ(vars.printSettings().speed, 100);  // working copies change only on initialisation
  vars.setBurnFileBuffer("p_burneco");
  vars.setTriggerBuffer("T1,T2");
  vars.set("SYSCOMTRIG", "GO, STOP", false);
  // The triggers are split at commas and the blank before STOP is dropped.
  EXPECT_EQ(vars.communicationTriggers(), (std::vector<std::string>{"GO", "STOP"}));
  EXPECT_EQ(vars.loadDefaults(), 0);
  EXPECT_EQ(vars.printSettings().speed, 100);
  EXPECT_EQ(vars.text("SYSDEFS"), "100");
  EXPECT_EQ(vars.text("SYSDAY1"), "1,2,3,4,5,6,7\n");
  EXPECT_EQ(vars.text("SYSBFILE"), "p_burneco");
  EXPECT_EQ(vars.text("SYSCOMTRIG"), "T1,T2");
  // After loadDefaults SYSCOMTRIG reads back the trigger buffer, yet the parsed list is empty.
  EXPECT_TRUE(vars.communicationTriggers().empty());
}

TEST(VariableTables, ListItems) {
  const std::string days = "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday\n";
  struct Row {
    int n;
    const char *item;
  };
  // Counting starts at 0; an index past the last item or below 0 gives an empty item.
  const Row rows[] = {{0, "Monday"}, {1, "Tuesday"}, {6, "Sunday"}, {7, ""}, {-1, ""}};
  for (const Row &r : rows) EXPECT_EQ(listItem(days, r.n), r.item) << r.n;
  EXPECT_EQ(listItem("A,,C", 1), "");
  EXPECT_EQ(listItem("A,,C", 2), "C");
  EXPECT_EQ(listItem("A\nB,C", 1), "");  // the list ends at its line feed
}

namespace {

// Formats a 640000-byte memory device, mounts it and gives the tables that store; members are
// built in order of declaration, so the device, store and clock exist before vars_ is built.
class StoredVariables : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mount depends on the format just written, so both must succeed before any test runs.
    ASSERT_EQ(store_.format(memory_.device(), 640000, "ROOT"), 0);
    ASSERT_EQ(store_.mount(memory_.device()), 0);
  }

  std::string file(const char *name) {
    int h = store_.open(name, OpenMode::kRead, kInternalFileType);
    if (h < 0) return "<none>";
    std::string out(4096, '\0');
    out.resize(static_cast<std::size_t>(store_.read(h, out.data(), 4096)));
    store_.close(h);
    return out;
  }

  MemoryDevice memory_{640000};
  FileStore store_;
  Clock clock_;
  VariableTables vars_{clock_, &store_};
};

}  // namespace

TEST_F(StoredVariables, SetWithPersistRewritesTheTableFile) {
  EXPECT_EQ(vars_.set("SYSLANG", "3", true), 0);
  // Only persisted values are written, one NAME=value line each.
  EXPECT_EQ(file("SYS"), "SYSLANG=3\n");
  EXPECT_EQ(vars_.set("SYSWARN", "20", true), 0);
  EXPECT_EQ(vars_.set("SYSLANG", "4", true), 0);
  // Lines keep the order in which names were first stored; storing SYSLANG again rewrites its line
  // in place.
  EXPECT_EQ(file("SYS"), "SYSLANG=4\nSYSWARN=20\n");
  EXPECT_EQ(vars_.set("SYSDAY1", "a,b,c,d,e,f,g\n", true), 0);
  // The line feed in the value is written as backslash-n, so each entry stays on one line of the
  // file.
  EXPECT_EQ(file("SYS"), "SYSLANG=4\nSYSWARN=20\nSYSDAY1=a,b,c,d,e,f,g\\n\n");
  EXPECT_EQ(vars_.set("SYSLANG", "5", false), 0);  // not persisted
  EXPECT_EQ(vars_.set("PMAXVERT", "151", true), 0);
  // Machine parameters are written to MECH, apart from SYS, and no TMP1 is left after a store.
  EXPECT_EQ(file("MECH"), "PMAXVERT=151\n");
  EXPECT_EQ(file("TMP1"), "<none>");
  EXPECT_EQ(vars_.set("SYSREEL", "99", true), 1084);  // refused: nothing stored
  // SYS is unchanged, so a refused value is not written.
  EXPECT_EQ(file("SYS"), "SYSLANG=4\nSYSWARN=20\nSYSDAY1=a,b,c,d,e,f,g\\n\n");

  EXPECT_EQ(vars_.reset("SYSLANG"), 0);  // back to its default, and stored
  EXPECT_EQ(vars_.text("SYSLANG"), "1");
  EXPECT_EQ(file("SYS"), "SYSLANG=1\nSYSWARN=20\nSYSDAY1=a,b,c,d,e,f,g\\n\n");
  EXPECT_EQ(vars_.reset("NOSUCH"), 1026);

  // A full reset restores every default and removes both SYS and MECH.
  EXPECT_EQ(vars_.reset(), 0);
  EXPECT_EQ(vars_.text("SYSWARN"), "15");
  EXPECT_EQ(vars_.text("PMAXVERT"), "150");
  EXPECT_EQ(file("SYS"), "<none>");
  EXPECT_EQ(file("MECH"), "<none>");
}

TEST_F(StoredVariables, TemporaryFileThatCannotBeMade) {
  ASSERT_EQ(vars_.set("SYSLANG", "3", true), 0);
  // A file open for writing (a format being defined) leaves no room for TMP1.
  int writer = store_.open("FORMAT", OpenMode::kWrite, kFormatFileType);
  ASSERT_GE(writer, 0);
  // With TMP1 impossible to create, the set fails with 4099 and the value in memory stays 3.
  EXPECT_EQ(vars_.set("SYSLANG", "6", true), 4099);
  EXPECT_EQ(vars_.text("SYSLANG"), "3");  // a change the store refuses is no change
  store_.close(writer);
  EXPECT_EQ(file("SYS"), "SYSLANG=3\n");
  EXPECT_EQ(file("TMP1"), "<none>");
  // A TMP1 left behind does not block the next store.
  int stale = store_.open("TMP1", OpenMode::kWrite, kInternalFileType);
  store_.close(stale);
  EXPECT_EQ(vars_.set("SYSLANG", "7", true), 0);
  EXPECT_EQ(file("SYS"), "SYSLANG=7\n");
}
