/*
 * Holds the fixed table of main-window command buttons and turns a click on one into new
 * command-field text and a decision to send. ClickCommandButton first lets clickOf pick the text
 * by the button's family. FindPlaceholder then turns any command holding a non-token "<...>" into
 * an unsent template with that span selected. NextField walks comma lists. CustomizedButtonFrom
 * packs a caption, request and example from one INI value into a tag, and CustomizedCommand later
 * unpacks that tag. ReadCustomizedButtons reads the customized buttons from the button file under
 * the keys "0" to "15".
 */
#include "shell/command_buttons.h"

#include "shell/ini_reader.h"
#include "shell/program_folder.h"

namespace vastrel {
namespace {

using F = ButtonFamily;

// Object names of the frames that hold the buttons; the fifth column of each kButtons row points
// at one of these.
constexpr const char *kReq = "FrameRequest";
constexpr const char *kDel = "FrameDelete";
constexpr const char *kFmt = "FrameFormat";
constexpr const char *kFnt = "FrameFonts";
constexpr const char *kVar = "FrameVariables";
constexpr const char *kGlb = "FrameGlobal";
constexpr const char *kCmd = "FrameCommand";
constexpr const char *kSys = "Frame8";
constexpr const char *kEng = "FrameEngineer";
// Empty frame name, used only by the AutoPrint row.
constexpr const char *kBottom = "";

// One row per button, in the order CommandButtons hands them out; the last number is the caption's
// language text, the same number form1_captions lists under the same control name. Rows whose
// request and example are equal show one form in the tooltip.
constexpr CommandButton kButtons[] = {
    {"CommandReqStatus", F::A, "ZS", nullptr, kReq, 1600},
    {"CommandReqAll", F::A, "ZF", nullptr, kFmt, 1601},
    {"CommandReq1Form", F::A, "ZF<Name>", nullptr, kFmt, 1602},
    {"CommandReqCurrentVar", F::A, "ZI", nullptr, kVar, 1603},
    {"CommandReq1Font", F::A, "ZA<FontName>", nullptr, kFnt, 1604},
    {"VarRequest", F::A, "ZE", nullptr, kVar, 1605},
    {"VarDelOne", F::A, "DE<Name>", nullptr, kDel, 1606},
    {"VarDelAll", F::A, "DE", nullptr, kDel, 1607},
    {"GrafRequest", F::A, "ZV", nullptr, kGlb, 1608},
    {"GrafDelOne", F::A, "DV<Name>", nullptr, kGlb, 1609},
    {"GrafDelAll", F::A, "DV", nullptr, kGlb, 1610},
    {"CommandInew", F::A, "CINEW", nullptr, kEng, 1611},
    {"CommandInit", F::A, "CINIT", nullptr, kEng, 1612},
    {"CmdSysVarAll", F::A, "ZX", nullptr, kSys, 1613},
    {"CommandSysMonth", F::A, "ZXSYSMONTH", nullptr, kSys, 1614},
    {"CommandActiveForm", F::B, "S<Name>", nullptr, kFmt, 1615},
    {"CommandDel1Form", F::B, "DF<Name>", nullptr, kDel, 1616},
    {"CommandDelAllFormats", F::B, "DF", nullptr, kDel, 1617},
    {"CommandDel1Font", F::B, "DA<FontName>", nullptr, kDel, 1618},
    {"CommandDelFonts", F::B, "DA", nullptr, kDel, 1619},
    {"CommandErrorGet", F::C, "ZZ", nullptr, kReq, 1620},
    {"CommandErrorDel", F::C, "DZ", nullptr, kDel, 1621},
    {"CommandIProg", F::C, "CIPROG", nullptr, kEng, 1622},
    {"CommandReqMem", F::D, "ZM", "M2048,1024", kCmd, 1623},
    {"CommandReqTotalPrints", F::D, "ZT", "T0000000000", kCmd, 1624},
    {"CommandRwqTotQty", F::D, "ZQ", "Q000000", kCmd, 1625},
    {"CommandRemoteQty", F::D, "GQ", "GQ 000005", kCmd, 1626},
    {"CommandReqAllFonts", F::D, "ZA", "A FontName", kFnt, 1627},
    {"CommandSysVersion", F::D, "Z", "Z", kReq, 1628},
    {"CommandPPM", F::D, "ZXSYSPPM", "ZXSYSPPM", kSys, 1629},
    {"CommandSysRLeft", F::D, "ZXSYSRLEFT", "ZXSYSRLEFT", kSys, 1630},
    {"CommandSysRTotal", F::D, "ZXSYSREEL", "XSYSREEL 100", kSys, 1631},
    {"CommandSysRGap", F::D, "ZXSYSRIBGAP", "XSYSRIBGAP 0", kSys, 1632},
    {"CommandRoller", F::D, "ZXSYSROLLER", "XSYSROLLER 31.83", kEng, 1633},
    {"CommandNet", F::D, "ZXSYSNETNUM", "XSYSNETNUM 0", kEng, 1634},
    {"CmdSysUpMod", F::D, "ZXSYSUPMOD ", "XSYSUPMOD 0", kEng, 1635},
    {"CommandSysDate", F::D, "ZXSYSDATE", "XSYSDATE DDMMYYYY", kSys, 1636},
    {"CommandSysTime", F::D, "ZXSYSTIME", "XSYSTIME HHMM", kSys, 1637},
    {"CommandSysDay", F::D, "ZXSYSDAY", "XSYSDAY", kSys, 1638},
    {"CommandSysDSave", F::D, "ZXSYSDSAVE", "XSYSDSAVE MMDD1,MMDD2,0", kSys, 1639},
    {"CommandSysDirect", F::D, "ZXSYSDIREC", "XSYSDIREC 1", kEng, 1640},
    {"CommandSysHeight", F::D, "ZXSYSHEIGHT", "XSYSHEIGHT", kEng, 1641},
    {"CommandSysHome", F::D, "ZXSYSHOME", "XSYSHOME 1", kEng, 1642},
    {"CommandSysIOffset", F::D, "ZXSYSIOFFSET", "XSYSIOFFSET 0.0", kEng, 1643},
    {"CommandSysLang", F::D, "ZXSYSLANG", "XSYSLANG 1", kSys, 1644},
    {"CommandSysMirror", F::D, "ZXSYSMIRROR", "XSYSMIRROR 0", kEng, 1645},
    {"CommandSysRotate", F::D, "ZXSYSDEFROT", "XSYSDEFROT 2", kEng, 1646},
    {"CommandSysWact", F::D, "ZXSYSWACT", "XSYSWACT 0", kEng, 1647},
    {"CommandWarn", F::D, "ZXSYSWARN", "XSYSWARN 99", kSys, 1648},
    {"Password1", F::D, "ZXSYSPASS1", "XSYSPASS1 0,LEVEL1,7468", kEng, 1649},
    {"Password2", F::D, "ZXSYSPASS2", "XSYSPASS2 0,LEVEL2,6991", kEng, 1650},
    {"Password3", F::D, "ZXSYSPASS3", "XSYSPASS3 0,LEVEL3,4657", kEng, 1651},
    {"Password4", F::D, "ZXSYSPASS4", "XSYSPASS4 0,LEVEL4,3181", kEng, 1652},
    {"Password5", F::D, "ZXSYSPASS5", "XSYSPASS5 0,LEVEL5,7867", kEng, 1653},
    {"Password6", F::D, "ZXSYSPASS6", "XSYSPASS6 0,LEVEL6,9858", kEng, 1654},
    {"Password7", F::D, "ZXSYSPASS7", "XSYSPASS7 0,LEVEL7,4078", kEng, 1655},
    {"Password8", F::D, "ZXSYSPASS8", "XSYSPASS8 0,LEVEL8,9974", kEng, 1656},
    {"Password9", F::D, "ZXSYSPASS9", "XSYSPASS9 0,LEVEL9,9711", kEng, 1700},
    {"AutoPrint", F::AutoPrint, "GP", nullptr, kBottom, 1407},
};

}  // namespace

// A span over the static table, valid for the whole program.
std::span<const CommandButton> CommandButtons() { return kButtons; }

// Linear search on the object name; the first matching row wins, and nullptr means the control is
// not a command button.
const CommandButton *FindCommandButton(const QString &control) {
  for (const CommandButton &b : kButtons)
    if (control == QLatin1String(b.control)) return &b;
  return nullptr;
}

// Each '<' is paired with the first '>' after it. For "DE<Name>", open is 2 and close is 7, so the
// candidate is "<Name>" and the result is {2, 6}.
std::pair<int, int> FindPlaceholder(const QString &command) {
  static const QLatin1String tokens[] = {
      QLatin1String("<CR>"),  QLatin1String("<Cr>"),  QLatin1String("<LF>"), QLatin1String("<Lf>"),
      QLatin1String("<ESC>"), QLatin1String("<Esc>"), QLatin1String("<FF>"), QLatin1String("<Ff>")};
  for (qsizetype open = command.indexOf(QLatin1Char('<')); open >= 0;
       open = command.indexOf(QLatin1Char('<'), open + 1)) {
    const qsizetype close = command.indexOf(QLatin1Char('>'), open + 1);
    // Without a '>' after this '<', no later '<' can have one either, so the scan stops.
    if (close < 0) break;
    const QStringView candidate = QStringView(command).mid(open, close - open + 1);
    // Only "<>" is this short, so an empty pair never counts as a placeholder.
    if (candidate.size() < 3) continue;
    bool token = false;
    // The match is exact and case-sensitive, so "<esc>" counts as a placeholder while "<ESC>" and
    // "<Esc>" do not.
    for (const auto &t : tokens) token = token || candidate == t;
    if (!token) return {int(open), int(candidate.size())};
  }
  // A length of 0 tells the caller there is no placeholder.
  return {0, 0};
}

namespace {

// A returns the request and sends only with sendDirectly. B never sends. C fills the field only in
// request form and otherwise leaves it unchanged. D picks the request or the example by
// requestForm. AutoPrint always sends.
ButtonClick clickOf(const CommandButton &button, bool requestForm, bool sendDirectly) {
  const QString request = QString::fromLatin1(button.request);
  switch (button.family) {
    case ButtonFamily::A: return {request, sendDirectly};
    case ButtonFamily::B: return {request, false};
    case ButtonFamily::C: return {requestForm ? std::optional<QString>(request) : std::nullopt, sendDirectly};
    case ButtonFamily::D: return {requestForm ? request : QString::fromLatin1(button.example), sendDirectly};
    case ButtonFamily::AutoPrint: return {request, true};
  }
  // Reached only for a value outside the enum: the field stays unchanged and nothing is sent.
  return {};
}

}  // namespace

// For "CommandReq1Form" (family A, "ZF<Name>") with sendDirectly set, the placeholder is found at
// 2 with length 6, so send becomes false and those six characters are selected instead.
ButtonClick ClickCommandButton(const CommandButton &button, bool requestForm, bool sendDirectly) {
  ButtonClick click = clickOf(button, requestForm, sendDirectly);
  // A C-family click in example form has no text, so there is nothing to scan.
  if (!click.commandToSend) return click;
  const auto [from, length] = FindPlaceholder(*click.commandToSend);
  if (length > 0) {
    click.send = false;
    click.placeholderFrom = from;
    click.placeholderLength = length;
  }
  return click;
}

// For "CommandReqMem" this gives "ZM  |  M2048,1024". "CommandSysVersion" has an example equal to
// its request, so it shows only "Z".
QString ButtonToolTip(const CommandButton &button) {
  QString tip = QString::fromLatin1(button.request);
  if (button.example && qstrcmp(button.example, button.request) != 0)
    tip += QLatin1String("  |  ") + QString::fromLatin1(button.example);
  return tip;
}

NextField::NextField(QString text, QString separator)
    : text_(std::move(text)), separator_(std::move(separator)) {}

std::optional<QString> NextField::operator()() {
  // Positions count from 1; past the end means no field is left.
  if (position_ > text_.size()) return std::nullopt;
  // position_ counts from 1, so the field starts one earlier in QString indexing.
  const qsizetype from = position_ - 1;
  // An empty separator makes the whole rest of the text one field.
  const qsizetype at = separator_.isEmpty() ? -1 : text_.indexOf(separator_, from);
  if (at < 0) {
    position_ = int(text_.size()) + 1;
    return text_.mid(from);
  }
  // For "A,B": the first call returns "A" and sets the position to 3, the second returns "B" and
  // sets it to 4, and the third finds 4 > 3 and returns nullopt. An empty text returns nullopt at
  // once.
  position_ = int(at + separator_.size()) + 1;
  return text_.mid(from, at - from);
}

CustomizedButton CustomizedButtonFrom(const QString &value) {
  CustomizedButton b;
  // An empty INI value leaves the button hidden with an empty caption and tag.
  if (value.isEmpty()) return b;
  NextField next(value, QStringLiteral(","));
  b.visible = true;
  // Missing fields become empty, and fields after the third are ignored. "Go" gives the caption
  // "Go" and the tag ",".
  b.caption = next().value_or(QString());
  const QString request = next().value_or(QString());
  const QString example = next().value_or(QString());
  // The comma is always written, even when both parts are empty, so CustomizedCommand can split
  // the tag again.
  b.tag = request + QLatin1Char(',') + example;
  return b;
}

std::vector<CustomizedButton> ReadCustomizedButtons(const std::string &buttonFile) {
  // Every slot starts hidden, so a missing file, or a key whose value is empty, leaves that button
  // hidden.
  std::vector<CustomizedButton> buttons(kCustomizedButtons);
  if (!FileExists(buttonFile)) return buttons;
  for (int i = 0; i < kCustomizedButtons; ++i) {
    const std::string value = ReadIniValue(buttonFile, kCustomizedSection, std::to_string(i));
    // The INI value is taken byte for byte as Latin-1 text.
    buttons[size_t(i)] = CustomizedButtonFrom(QString::fromLatin1(value.data(), qsizetype(value.size())));
  }
  return buttons;
}

// A trailing separator yields no empty field. For the tag "ZS,", the second next() returns nullopt
// (position 4 > size 3), so an empty example falls back to the request "ZS".
QString CustomizedCommand(const QString &tag, bool requestForm) {
  NextField next(tag, QStringLiteral(","));
  const QString request = next().value_or(QString());
  const std::optional<QString> second = next();
  QString example = second.value_or(QString());
  if (!second && example.isEmpty()) example = request;
  return requestForm ? request : example;
}

}  // namespace vastrel
