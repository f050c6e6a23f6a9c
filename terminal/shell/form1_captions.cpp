/*
 * Maps each named control of the main window to the language text number of its caption, and hands
 * the mapping out as a span over a static table. The entries cover menus, the frames of the
 * command buttons, window buttons, options, labels and the command buttons themselves. The
 * command-button numbers are the same ones the command button table stores in its caption column.
 * A caller matches names against this list itself; the file neither looks names up nor checks them
 * for duplicates.
 */
#include "shell/form1_captions.h"

namespace vastrel {
namespace {

// Names are object names as spelled in the window, including the "(0)" and "(1)" index suffixes of
// the two option entries. "AutoPrint" with 1407 also appears as the last row of the command button
// table, with the same number. Most numbers run in blocks by group, with 5216 and 1700 as
// exceptions.
constexpr CaptionText kCaptions[] = {
    // menus
    {"MnuFile", 1203}, {"MnuSettings", 1204}, {"MnuExite", 1205}, {"MnuToolss", 1206},
    {"MnuManagement", 1207}, {"MnuLoopOnPort", 1208}, {"MnuHelp", 1209}, {"MnuAbout", 1210},
    // frames of the command buttons
    {"FrameRequest", 1300}, {"FrameDelete", 1301}, {"FrameFormat", 1302}, {"FrameFonts", 1303},
    {"FrameVariables", 1304}, {"FrameGlobal", 1305}, {"FrameCommand", 1306}, {"Frame8", 1307},
    {"FrameEngineer", 1308},
    // window buttons
    {"CmdSend", 1406}, {"AutoPrint", 1407}, {"SendToFile", 1408}, {"EditAFile", 1409},
    {"LoopWait", 1410}, {"Exit", 1507},
    // options
    {"SendDirectly", 1508}, {"CheckDirectToFile", 1509}, {"OptionCommand(0)", 1830},
    {"OptionCommand(1)", 1831}, {"MsgWait", 1832},
    {"CheckErrors", 5216},
    // labels of the command line and its neighbours
    {"LabelStartCodes", 1901}, {"LabelCommand", 1902}, {"LabelEndCode", 1903},
    {"LabelNetwork", 2004}, {"LabelEngineer", 2005},
    // command buttons
    {"CommandReqStatus", 1600}, {"CommandReqAll", 1601}, {"CommandReq1Form", 1602},
    {"CommandReqCurrentVar", 1603}, {"CommandReq1Font", 1604}, {"VarRequest", 1605},
    {"VarDelOne", 1606}, {"VarDelAll", 1607}, {"GrafRequest", 1608}, {"GrafDelOne", 1609},
    {"GrafDelAll", 1610}, {"CommandInew", 1611}, {"CommandInit", 1612}, {"CmdSysVarAll", 1613},
    {"CommandSysMonth", 1614}, {"CommandActiveForm", 1615}, {"CommandDel1Form", 1616},
    {"CommandDelAllFormats", 1617}, {"CommandDel1Font", 1618}, {"CommandDelFonts", 1619},
    {"CommandErrorGet", 1620}, {"CommandErrorDel", 1621}, {"CommandIProg", 1622},
    {"CommandReqMem", 1623}, {"CommandReqTotalPrints", 1624}, {"CommandRwqTotQty", 1625},
    {"CommandRemoteQty", 1626}, {"CommandReqAllFonts", 1627}, {"CommandSysVersion", 1628},
    {"CommandPPM", 1629}, {"CommandSysRLeft", 1630}, {"CommandSysRTotal", 1631},
    {"CommandSysRGap", 1632}, {"CommandRoller", 1633}, {"CommandNet", 1634},
    {"CmdSysUpMod", 1635}, {"CommandSysDate", 1636}, {"CommandSysTime", 1637},
    {"CommandSysDay", 1638}, {"CommandSysDSave", 1639}, {"CommandSysDirect", 1640},
    {"CommandSysHeight", 1641}, {"CommandSysHome", 1642}, {"CommandSysIOffset", 1643},
    {"CommandSysLang", 1644}, {"CommandSysMirror", 1645}, {"CommandSysRotate", 1646},
    {"CommandSysWact", 1647}, {"CommandWarn", 1648}, {"Password1", 1649}, {"Password2", 1650},
    {"Password3", 1651}, {"Password4", 1652}, {"Password5", 1653}, {"Password6", 1654},
    {"Password7", 1655}, {"Password8", 1656}, {"Password9", 1700},
};

}  // namespace

// A span over static storage, valid for the program's whole life, in the order written above.
std::span<const CaptionText> Form1Captions() { return kCaptions; }

}  // namespace vastrel
