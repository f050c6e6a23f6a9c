// What the communication settings dialog does, without its widgets: the
// printer model list and its framing rules, the copy of the settings into
// the dialog's fields and back, and the checks of the typed numbers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/cgen.h"
#include "shell/form1_captions.h"

namespace vastrel {

// The identifiers the model list offers, in order.
std::vector<std::string> PrinterModelList();

// The framing a model needs: what choosing it in the list sets.
struct ModelFraming {
  std::string StartCode1;
  bool CheckNetwork;
  std::string MiddleCode1;
  std::string MiddleCode2;
  std::string EndCode1;
};
ModelFraming FramingForModel(const std::string &identifier);
// MiddleCode1 as the network check box leaves it.
std::string MiddleCodeForNetwork(bool checked);

// The language names of the library's list: each name is followed by a
// comma; an unterminated last name counts too, empty names are dropped.
std::vector<std::string> SplitLanguageNames(const std::string &names);

// The dialog's fields. A list position of -1 means nothing is selected.
struct CommSettingsFields {
  int link = 0;  // 0 serial, 1 TCP/IP
  int port = -1;
  std::string speed;
  int dataBits = -1;
  int parity = -1;
  int stopBit = -1;
  int dataControl = -1;
  std::string tcpAddress;
  std::string tcpPort;
  int model = -1;
  std::string startCode1;
  bool checkNetwork = false;
  std::string middleCode1;
  std::string middleCode2;
  std::string endCode1;
  std::string timeout;
  std::string drive;
  std::string directory;
  std::string fileToPrint;
};

// The settings as the dialog shows them.
CommSettingsFields InitializeValues(const CGen &settings);
// The dialog's fields back into the settings; unselected lists keep theirs,
// and so do a time-out or TCP port that is no number in range.
void SaveCommSetting(const CommSettingsFields &fields, CGen &settings);

// A field whose text the settings cannot hold: its name and the text that
// tells the user why.
struct FieldProblem {
  const char *field;  // objectName of the control
  int text;           // language text number
};
inline constexpr int kTimeoutRangeText = 4330;
inline constexpr int kTcpPortRangeText = 4331;
inline constexpr int kMinTimeout = 1;
inline constexpr int kMaxTimeout = 32767;
// The time-out must be whole seconds of 1..32767; with the TCP/IP link
// chosen, the TCP port 1..65535.
std::optional<FieldProblem> CheckFields(const CommSettingsFields &fields);

// Which language text each caption of the dialog shows.
std::span<const CaptionText> CommSettingsCaptions();
inline constexpr int kCommSettingsTitleText = 4300;

// Position of `text` in `items` by display text; -1 when absent.
int PositionOf(const std::vector<ListItem> &items, const QString &text);

}  // namespace vastrel
