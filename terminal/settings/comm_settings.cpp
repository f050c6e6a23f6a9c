/*
 * Translates between the settings object and the fields of the communication settings dialog.
 * InitializeValues turns stored values into list positions and texts, CheckFields refuses a
 * timeout or TCP port outside its range, and SaveCommSetting writes the fields back. Each list
 * position is resolved against the same CGen Fill lists in both directions. Helpers give the
 * captions, the model list and the framing codes that each model needs.
 */
#include "settings/comm_settings.h"

#include <charconv>

#include "settings/printer_models.h"

namespace vastrel {
namespace {

// The codes whose identifiers the model list shows; the last stands for
// every printer the list does not name.
constexpr const char *kModelCodes[] = {"62S", "62M", "62L", "218S", "218L", "218M", "9174", "tagada"};

// Models that take commands without a network number or middle codes.
constexpr const char *kPlainModels[] = {"Other Printer", "ZL_QUILLMATIC9174"};

// A whole decimal number of digits only, within [low, high].
std::optional<long> numberIn(const std::string &text, long low, long high) {
  // At most 9 characters keeps the value within long's range. from_chars reads no '+', so "+5" is
  // refused, and the '-' test below refuses negatives.
  if (text.empty() || text.size() > 9) return std::nullopt;
  long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || text[0] == '-') return std::nullopt;
  if (v < low || v > high) return std::nullopt;
  return v;
}

// The code at a list position: position p is item p+1 of the enumeration.
void takeCode(const std::vector<ListItem> &items, int position, int32_t &code) {
  // A position outside the list, such as -1 for no selection, leaves the code unchanged.
  if (position >= 0 && position < static_cast<int>(items.size())) code = items[position].value;
}

// Matches by value rather than text, because the data bits list shows plain numbers.
int positionOfCode(const std::vector<ListItem> &items, int32_t code) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].value == code) return static_cast<int>(i);
  return -1;
}

constexpr CaptionText kCaptions[] = {
    {"PageLink", 4301},
    {"PageFraming", 4302},
    {"PageFiles", 4303},
    {"PageLanguage", 4304},
    {"OptionCommunication(0)", 4305},
    {"OptionCommunication(1)", 4306},
    {"FrameSerial", 4307},
    {"FrameTcpIp", 4308},
    {"LabelPort", 4309},
    {"LabelDevice", 4310},
    {"LabelSpeed", 4311},
    {"LabelDataBits", 4312},
    {"LabelParity", 4313},
    {"LabelStopBit", 4314},
    {"LabelDataControl", 4315},
    {"LabelTcpIpAdress", 4316},
    {"LabelTcpIpPortNumber", 4317},
    {"FramePrinter", 4318},
    {"LabelStartCode1", 4319},
    {"LabelMiddleCode1", 4320},
    {"LabelMiddleCode2", 4321},
    {"LabelEndCode1", 4322},
    {"CheckNetwork", 4323},
    {"LabelTimeout", 4324},
    {"FrameFolder", 4325},
    {"LabelFileToPrint", 4326},
    {"FrameLanguage", 4327},
    {"cmdOK", 4328},
    {"cmdCancel", 4329},
    {"CmdSetCS", 4332},
    {"BrowseFileToPrint", 4333},
    {"FrameLink", 4334},
    {"FrameReply", 4335},
    {"FrameCodes", 4336},
    {"FrameFile", 4337},
};

}  // namespace

std::span<const CaptionText> CommSettingsCaptions() { return kCaptions; }

std::vector<std::string> PrinterModelList() {
  std::vector<std::string> list;
  for (const char *code : kModelCodes) list.push_back(ModelIdentifier(code));
  return list;
}

ModelFraming FramingForModel(const std::string &identifier) {
  for (const char *plain : kPlainModels)
    if (identifier == plain) return {"<ESC>", false, "", "", "<CR><LF>"};
  return {"<ESC>", true, ",", "0", "<CR><LF>"};
}

std::string MiddleCodeForNetwork(bool checked) { return checked ? "," : ""; }

std::vector<std::string> SplitLanguageNames(const std::string &names) {
  std::vector<std::string> out;
  std::string name;
  for (char c : names) {
    if (c == ',') {
      // Empty names are dropped, so "a,,b," gives "a" and "b".
      if (!name.empty()) out.push_back(name);
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  if (!name.empty()) out.push_back(name);
  return out;
}

// Returns the first entry whose shown text matches, or -1.
int PositionOf(const std::vector<ListItem> &items, const QString &text) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].text == text) return static_cast<int>(i);
  return -1;
}

CommSettingsFields InitializeValues(const CGen &g) {
  CommSettingsFields f;
  const auto models = PrinterModelList();
  for (std::size_t i = 0; i < models.size(); ++i)
    if (models[i] == g.DeviceName) f.model = static_cast<int>(i);
  f.link = g.CommunicationUsed == links::kLinkTcpIp ? 1 : 0;
  f.tcpAddress = g.TcpIpAdress;
  f.tcpPort = g.TcpIpPortNumberClient;
  // NumPort "3" selects position 2; a port outside 1 to 19, or text that is not a plain number,
  // gives -1.
  f.port = PositionOf(CGen::FillListPortNumbers(), QString::fromStdString(g.NumPort));
  f.speed = g.Speed;
  // The lists select by what they show, the display text of the code.
  using links::ClassGeneralComm;
  f.parity = PositionOf(CGen::FillListParity(), ClassGeneralComm::StringToDisplay(g.cCommGeneral.Parity));
  f.dataControl =
      PositionOf(CGen::FillListProtocol(), ClassGeneralComm::StringToDisplay(g.cCommGeneral.DataControl));
  f.dataBits = positionOfCode(CGen::FillListDataBits(), g.cCommGeneral.DataBits);
  f.stopBit = PositionOf(CGen::FillListStopBits(), ClassGeneralComm::StringToDisplay(g.cCommGeneral.StopBit));
  f.drive = g.DefaultDrive;
  f.directory = g.DefaultDirectory;
  f.fileToPrint = g.GLB_FileToPrint;
  f.startCode1 = g.StartCode1;
  f.middleCode1 = g.MiddleCode1;
  f.middleCode2 = g.MiddleCode2;
  f.endCode1 = g.EndCode1;
  f.checkNetwork = g.CheckNetwork;
  f.timeout = std::to_string(g.cCommGeneral.iTimeOutInSeconds);
  return f;
}

void SaveCommSetting(const CommSettingsFields &f, CGen &g) {
  // A position of -1 gives 0, which fails the check, so the stored port stays.
  const int portNumber = f.port + 1;
  if (portNumber >= 1 && portNumber <= 998) g.NumPort = std::to_string(portNumber);
  takeCode(CGen::FillListDataBits(), f.dataBits, g.cCommGeneral.DataBits);
  takeCode(CGen::FillListProtocol(), f.dataControl, g.cCommGeneral.DataControl);
  takeCode(CGen::FillListParity(), f.parity, g.cCommGeneral.Parity);
  takeCode(CGen::FillListStopBits(), f.stopBit, g.cCommGeneral.StopBit);
  // Speed text is taken as typed; ExportToClassComm later keeps the previous speed when it does
  // not parse.
  g.Speed = f.speed;
  const auto models = PrinterModelList();
  if (f.model >= 0 && f.model < static_cast<int>(models.size())) g.DeviceName = models[f.model];
  g.StartCode1 = f.startCode1;
  g.CheckNetwork = f.checkNetwork;
  g.EndCode1 = f.endCode1;
  g.MiddleCode1 = f.middleCode1;
  g.MiddleCode2 = f.middleCode2;
  g.DefaultDrive = f.drive;
  g.DefaultDirectory = f.directory;
  g.GLB_FileToPrint = f.fileToPrint;
  // Any link value other than 0 selects TCP/IP.
  g.CommunicationUsed = f.link == 0 ? links::kLinkSerial : links::kLinkTcpIp;
  g.TcpIpAdress = f.tcpAddress;
  // A port text that cannot be a port leaves the stored one (the serial
  // link may be in use, with the TCP/IP fields out of reach).
  if (numberIn(f.tcpPort, 1, 65535)) g.TcpIpPortNumberClient = f.tcpPort;
  if (auto t = numberIn(f.timeout, kMinTimeout, kMaxTimeout))
    g.cCommGeneral.iTimeOutInSeconds = static_cast<int16_t>(*t);
}

std::optional<FieldProblem> CheckFields(const CommSettingsFields &f) {
  // Only the first problem is returned, with the timeout checked first. The TCP port is checked
  // only when the TCP/IP link is chosen, which matches how SaveCommSetting keeps the stored port.
  if (!numberIn(f.timeout, kMinTimeout, kMaxTimeout))
    return FieldProblem{"TextTimeoutInSeconds", kTimeoutRangeText};
  if (f.link == 1 && !numberIn(f.tcpPort, 1, 65535))
    return FieldProblem{"TextTcpIpPortNumber", kTcpPortRangeText};
  return std::nullopt;
}

}  // namespace vastrel
