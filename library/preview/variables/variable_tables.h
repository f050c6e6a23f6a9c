// The emulated printer's named settings: system variables ("SYS..."), format
// parameters and machine parameters ("P..."), each with a kind, a settable
// flag, a range and a default per machine kind.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ziva::preview {

class Clock;
class FileStore;

enum class VariableKind : uint8_t { kInteger = 0, kText = 1, kReal = 2 };

// Integer and real: minimum, maximum, default. Text: maximum length, unused,
// default-text index.
struct VariableTriple {
  double first;
  double second;
  double third;
};

struct VariableRecord {
  const char *name;
  VariableKind kind;
  bool settable;
  VariableTriple triples[3];
};

std::span<const VariableRecord> systemVariableRecords();
std::span<const VariableRecord> formatParameterRecords();
std::span<const VariableRecord> machineParameterRecords();

enum VariableError : int {
  kVariableOk = 0,
  kVariableUnknownName = 1026,
  kVariableUnknownFormatParameter = 1028,
  kVariableTextTooLong = 1029,
  kVariableBadTime = 1079,
  kVariableBadDate = 1080,
  kVariableOutOfRange = 1084,
  kVariableBadRecord = 4095,
  kVariableTempFileFailed = 4099,
};

enum class VariableTable { kSystem, kFormat, kMachine };

struct VariableRef {
  VariableTable table;
  int index;
};

// The working values of the print engine, taken from the system defaults.
struct PrintSettings {
  int32_t offset = 0;
  int32_t pressure = 0;
  int32_t speed = 0;
  float homeOffset = 0;
  int32_t pressureCorrection = 0;
};

// Files of the store that keep the set values, one per table.
inline constexpr const char *kSystemStoreFile = "SYS";
inline constexpr const char *kMachineStoreFile = "MECH";
inline constexpr const char *kTemporaryStoreFile = "TMP1";
// The printer's own files carry a type that no download command can name.
inline constexpr int kInternalFileType = 20;

class VariableTables {
 public:
  // The store may be null: values are then kept in memory only.
  explicit VariableTables(Clock &clock, FileStore *store = nullptr);

  void setStore(FileStore *store) { store_ = store; }
  // Bit value 8 selects the third triple, bit value 1 the second; the printer
  // this library emulates is kind 2, which uses the first.
  void setMachineKind(uint8_t kind) { machineKind_ = kind; }

  // System variables, then machine parameters; names are matched ignoring case.
  std::optional<VariableRef> find(std::string_view name) const;
  const VariableRecord &record(VariableRef ref) const;
  const VariableTriple &triple(const VariableRecord &record) const;

  // Every operation returns 0 or the printer's error code.
  int set(std::string_view name, std::string_view value, bool persist);
  // The same for a value that a command line carried up to its line end: a
  // name list is stored as that text followed by LF.
  int setFromLine(std::string_view name, std::string_view value, bool persist);
  int setFormatParameter(std::string_view name, std::string_view value);
  int read(std::string_view name, std::string &text) const;
  int readFormatParameter(std::string_view name, std::string &text) const;
  int reset();
  int reset(std::string_view name);
  int loadDefaults();
  void loadFormatDefaults();

  // Typed access for the rest of the printer; unknown names read as 0 or "".
  int32_t integer(std::string_view name) const;
  double real(std::string_view name) const;
  std::string text(std::string_view name) const;
  int32_t formatInteger(std::string_view name) const;
  double formatReal(std::string_view name) const;

  const PrintSettings &printSettings() const { return print_; }

  // The run-time buffers that two defaults copy: the burn file in use and the
  // communication trigger text.
  void setBurnFileBuffer(std::string text) { burnFileBuffer_ = std::move(text); }
  void setTriggerBuffer(std::string text) { triggerBuffer_ = std::move(text); }
  const std::vector<std::string> &communicationTriggers() const { return triggers_; }

 private:
  struct Value {
    int32_t integer = 0;
    float real = 0;
    std::string text;
  };

  std::vector<Value> &values(VariableTable table);
  const std::vector<Value> &values(VariableTable table) const;
  std::optional<VariableRef> findIn(VariableTable table, std::string_view name) const;
  int setValue(VariableRef ref, std::string_view value, bool persist);
  int loadDefault(VariableRef ref);
  std::string readValue(VariableRef ref) const;
  // The text kept in the store file for the variable.
  std::string storedText(VariableRef ref) const;
  int persist(VariableRef ref);

  Clock &clock_;
  FileStore *store_;
  uint8_t machineKind_ = 2;
  std::vector<Value> system_, format_, machine_;
  PrintSettings print_;
  std::string burnFileBuffer_, triggerBuffer_;
  std::vector<std::string> triggers_;
};

// The n-th item (from 0) of a comma-separated list text, ending at a comma or
// a line feed; empty when the list is shorter.
std::string listItem(std::string_view list, int n);

}  // namespace ziva::preview
