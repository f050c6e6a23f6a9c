/*
 * Keeps the terminal's settings and moves them between the object, the settings file's text and
 * the communication objects. The table of keys drives both directions: SettingsText writes each
 * key line followed by its value line, and ReadSettingsText looks each line up in the same table
 * and hands the following line to that key's setter. LoadIinitValues resets to defaults, reads the
 * file and then rewrites it complete. When the file exists but cannot be read, the reason is kept
 * so that the next SaveInitValues asks the user before replacing it. The Fill functions build the
 * dialog's lists.
 */
#include "settings/cgen.h"

#include <QDir>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include <platform/files.h>

#include "settings/printer_models.h"
#include "shell/dialogs.h"
#include "shell/language_texts.h"
#include "shell/program_folder.h"

namespace vastrel {
namespace {

// A whole decimal number in range, else nothing: a value that does not
// convert leaves the default in place.
template <class Int>
std::optional<Int> toInt(const std::string &text) {
  // Spaces and tabs are trimmed at both ends and one leading '+' is skipped, so " +42 " gives 42.
  // A lone "+" leaves nothing to parse and is refused by the b == e test.
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b < e && text[b] == '+') ++b;
  long long v = 0;
  // The value is parsed as long long first and then checked against Int's range. For int16_t,
  // "70000" parses but is refused, and the caller keeps its old value.
  auto [p, ec] = std::from_chars(text.data() + b, text.data() + e, v);
  if (ec != std::errc() || p != text.data() + e || b == e) return std::nullopt;
  if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max()) return std::nullopt;
  return static_cast<Int>(v);
}

// Each key has a getter that turns the member into the file's text and a setter that takes it
// back. Captureless lambdas convert to these plain function pointers.
struct SettingKey {
  const char *key;
  std::string (*get)(const CGen &);
  void (*set)(CGen &, const std::string &);
};

#define TEXT_KEY(name, member)                                                                        \
  {                                                                                                   \
    name, [](const CGen &g) { return g.member; }, [](CGen &g, const std::string &v) { g.member = v; } \
  }
#define INT_KEY(name, type, member)                                                                   \
  {                                                                                                   \
    name, [](const CGen &g) { return std::to_string(g.member); }, [](CGen &g, const std::string &v) { \
      if (auto n = toInt<type>(v)) g.member = *n;                                                     \
    }                                                                                                 \
  }

// The file's keys in the order they are written.
const SettingKey kKeys[] = {
    INT_KEY("[CommunicationUsed]", int32_t, CommunicationUsed),
    TEXT_KEY("[TcpIpPortNumberClient]", TcpIpPortNumberClient),
    TEXT_KEY("[TcpIpAdress]", TcpIpAdress),
    TEXT_KEY("[CurrentPort]", NumPort),
    {"[CurrentFile]", [](const CGen &g) { return g.GLB_FileToPrint; },
     [](CGen &g, const std::string &v) {
       // An empty value keeps the default path, so a blank line never clears the file to print.
       if (!v.empty()) g.GLB_FileToPrint = v;
     }},
    TEXT_KEY("[DefaultDirectory]", DefaultDirectory),
    TEXT_KEY("[DefaultDrive]", DefaultDrive),
    TEXT_KEY("[Speed]", Speed),
    INT_KEY("[Parity_01]", int32_t, cCommGeneral.Parity),
    INT_KEY("[DataControl_01]", int32_t, cCommGeneral.DataControl),
    INT_KEY("[DataBits_01]", int32_t, cCommGeneral.DataBits),
    INT_KEY("[StopBit_01]", int32_t, cCommGeneral.StopBit),
    TEXT_KEY("[PrinterVersion]", DeviceName),
    TEXT_KEY("[StartCode1]", StartCode1),
    {"[CheckNetwork]", [](const CGen &g) { return std::string(g.CheckNetwork ? "True" : "False"); },
     [](CGen &g, const std::string &v) { g.CheckNetwork = v == "True"; }},
    TEXT_KEY("[EndCode1]", EndCode1),
    TEXT_KEY("[MiddleCode1]", MiddleCode1),
    TEXT_KEY("[MiddleCode2]", MiddleCode2),
    TEXT_KEY("[CurrentNetwork]", CurrentNetwork),
    TEXT_KEY("[Password]", Password),
    INT_KEY("[TimeOutInSeconds]", int16_t, cCommGeneral.iTimeOutInSeconds),
};

#undef TEXT_KEY
#undef INT_KEY

// Matches the whole line, brackets included, so a key with surrounding spaces is not found.
const SettingKey *findKey(const std::string &line) {
  for (const auto &k : kKeys)
    if (line == k.key) return &k;
  return nullptr;
}

// Lines end in CR LF; a lone CR or LF ends one too.
std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // A CR followed by LF is skipped as one line end. "a\r\n\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  // A final line without a line end is kept only when it is non-empty, so a trailing line end adds
  // no empty line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string homeFolder() {
  std::string home = QDir::homePath().toStdString();
  // A trailing slash is ensured so that file names can be appended directly.
  if (home.empty() || home.back() != '/') home += '/';
  return home;
}

std::string defaultTcpAddress() {
  using T = links::ClassTcpIp;
  return std::to_string(T::kDefaultA) + "." + std::to_string(T::kDefaultB) + "." +
         std::to_string(T::kDefaultC) + "." + std::to_string(T::kDefaultD);
}

// The text number of a failed save: 400 when the file cannot be made or
// opened at all, 402 when it stands refused or the writing failed.
int saveFailureText(int error) {
  // Only these four errors map to 400; every other nonzero error, including ones this table does
  // not list, maps to 402.
  return error == ENOENT || error == EACCES || error == EPERM || error == EROFS ? 400 : 402;
}

}  // namespace

CGen::CGen() { DefaultValues(); }

// Sets every field, the settings file path included. The constructor and each load call it, so
// keys missing from a file keep these values.
void CGen::DefaultValues() {
  CommunicationUsed = links::kLinkSerial;
  TcpIpPortNumberClient = std::to_string(links::ClassTcpIp::kDefaultPort);
  TcpIpAdress = defaultTcpAddress();
  NumPort = "1";
  GLB_FileToPrint = JoinPath(UserFilesFolder(), kDefaultFileToPrint);
  GLB_FileSaveSettings = InUserFilesFolder(kSettingsFileName);
  // Browsing starts in the user's home; there is a single root to choose.
  DefaultDirectory = homeFolder();
  DefaultDrive = "/";
  Speed = "115200";
  cCommGeneral.SetDefaultValues();
  DeviceName = ModelIdentifier(kDefaultModelCode);
  StartCode1 = "<ESC>";
  CheckNetwork = true;
  EndCode1 = "<CR><LF>";
  MiddleCode1 = ",";
  MiddleCode2 = "0";
  CurrentNetwork = "0";
  Password = "417263";
}

std::string CGen::SettingsText() const {
  std::string text;
  for (const auto &k : kKeys) {
    text += k.key;
    text += "\r\n";
    text += k.get(*this);
    text += "\r\n";
  }
  return text;
}

// A line that names a key takes the next line as its value, and ++i consumes that value so it is
// never looked up as a key itself. Unknown lines are skipped. A key on the last line is ignored.
// When a key repeats, the later value wins.
void CGen::ReadSettingsText(const std::string &text) {
  const auto lines = splitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SettingKey *key = findKey(lines[i]);
    if (!key || i + 1 >= lines.size()) continue;
    key->set(*this, lines[++i]);
  }
}

void CGen::LoadIinitValues() {
  DefaultValues();
  keptFileReason_.clear();
  askBeforeSave_ = false;
  std::string content;
  // A return of 0 means the content was read; ENOENT means there is no file.
  const int error = platform::readRegularFile(GLB_FileSaveSettings, platform::kProfileFileLimit, content);
  if (error == ENOENT) {
    // A missing file is created at once with the defaults.
    SaveInitValues();
    return;
  }
  // What cannot be read as settings is someone's file: say why, and leave
  // it until the user agrees to replace it.
  if (error) {
    keptFileReason_ = platform::fileErrorText(error);
    // A folder or a device is never replaced; the save says so itself.
    askBeforeSave_ = error != EISDIR && error != platform::kNotRegularFile;
    ShowMessage(GetLanguageText(403), GLB_FileSaveSettings + ": " + keptFileReason_);
    return;
  }
  // After a successful read, the file is written back so that any keys it lacked are added.
  ReadSettingsText(content);
  ClearError();
  SaveInitValues();
}

bool CGen::SaveInitValues() {
  if (askBeforeSave_) {
    // When the user declines, nothing is written and false is returned. When the user agrees, the
    // flag is cleared so later saves in the session do not ask again.
    if (!AskYesNo(GLB_FileSaveSettings + ": " + keptFileReason_, GetLanguageText(418))) return false;
    askBeforeSave_ = false;
  }
  const int error = platform::replaceFile(GLB_FileSaveSettings, SettingsText());
  if (error == 0) return true;
  RaiseError(platform::fileErrorText(error) + ": " + GLB_FileSaveSettings);
  ReportError(saveFailureText(error));
  return false;
}

void CGen::ExportToClassComm() {
  cComm.GlobTypeCommunication = CommunicationUsed;
  // Text that does not parse leaves cComm's previous port or speed unchanged.
  if (auto n = toInt<int16_t>(NumPort)) cComm.cCommSerialPort.NumPort = *n;
  if (auto n = toInt<int32_t>(Speed)) cComm.cCommSerialPort.Speed = *n;
  const auto port = toInt<uint16_t>(TcpIpPortNumberClient);
  // An unusable TCP port text falls back to the port cComm already holds, while the address is
  // always passed on.
  cComm.cCommTcpIpPort.SetValues(port ? *port : cComm.cCommTcpIpPort.NumPortClient,
                                 QString::fromStdString(TcpIpAdress));
}

namespace {

template <class Next>
std::vector<ListItem> walk(Next next, bool codes) {
  std::vector<ListItem> items;
  int16_t index = 1;
  // walk itself never changes index. The loop ends when next returns a negative value or index
  // turns negative, and the guard limits it to 1000 calls.
  for (int guard = 0; guard < 1000 && index >= 0; ++guard) {
    const int32_t value = next(index);
    if (value < 0) break;
    // With codes set, the entry shows the code's display text; otherwise it shows the number
    // itself.
    items.push_back(
        {codes ? links::ClassGeneralComm::StringToDisplay(value) : QString::number(value), value});
  }
  return items;
}

}  // namespace

std::vector<ListItem> CGen::FillListPortNumbers() {
  std::vector<ListItem> items;
  // Position p holds port p+1, which SaveCommSetting relies on when it maps a position back to a
  // port.
  for (int32_t n = 1; n <= 19; ++n) items.push_back({QString::number(n), n});
  return items;
}

std::vector<ListItem> CGen::FillListSpeed() { return walk(&links::ClassSerialHigh::GetSpeedOneByOne, false); }
std::vector<ListItem> CGen::FillListDataBits() {
  return walk(&links::ClassGeneralComm::GetDataBitsOneByOne, false);
}
std::vector<ListItem> CGen::FillListParity() {
  return walk(&links::ClassGeneralComm::GetParityOneByOne, true);
}
std::vector<ListItem> CGen::FillListStopBits() {
  return walk(&links::ClassGeneralComm::GetStopBitsOneByOne, true);
}
std::vector<ListItem> CGen::FillListProtocol() {
  return walk(&links::ClassGeneralComm::GetDataControlOneByOne, true);
}

}  // namespace vastrel
