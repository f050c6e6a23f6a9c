// Command builders, numbered command builder, status classification,
// constants and version.
#include "Ziva_XDQ.h"
#include "common/export_guard.h"
#include "protocol/builders.h"
#include "protocol/constants.h"
#include "protocol/status.h"

namespace {

using namespace ziva::protocol;

// Writes a built command into the caller's buffer. A refusal leaves the
// buffer as it was and gives 0; nothing to send writes the empty string.
template <typename Build>
int16_t deliver(char *out, Build &&build) noexcept {
  // guarded is handed 0 as its fallback, so a null out, a refused command and whatever guarded
  // falls back on all come out as 0; the caller cannot tell these apart from the return value
  // alone.
  return ziva::guarded<int16_t>(0, [&]() -> int16_t {
    if (out == nullptr) return 0;
    // The builder runs only after out is known to be non-null, so a call without a buffer builds
    // nothing.
    const Command command = build();
    // A refusal returns before copyOut, which is what leaves the caller's buffer exactly as it
    // was.
    if (command.refused()) return 0;
    // The count copyOut gives back is narrowed to int16_t, the return type of the exports that use
    // deliver.
    return static_cast<int16_t>(ziva::copyOut(command.bytes(), out));
  });
}

// Packs the two network arguments each export receives into the Address the builders take,
// unchanged.
Address address(int16_t networkFlag, uint16_t networkNumber) { return Address{networkFlag, networkNumber}; }

}  // namespace

// Stamps out one export per command that needs nothing but the address: it takes the export lock
// and asks plain for the address followed by the given letters.
#define XDQ_PLAIN_COMMAND(exportName, letters)                                                    \
  extern "C" XDQ_API int16_t exportName(int16_t networkFlag, uint16_t networkNumber, char *out) { \
    const ziva::ExportLock lock;                                                                  \
    return deliver(out, [&] { return plain(address(networkFlag, networkNumber), letters); });     \
  }

// Names and letters don't map one to one: GetClearError_ESC_DZ and GetDeleteErrors_ESC_DZ both
// pass DZ, so for the same address plain gets identical arguments from them.
XDQ_PLAIN_COMMAND(XDQ_CMD_GetActiveFormat_ESC_ZN, "ZN")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetTotalPrints_ESC_ZT, "ZT")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetStatus_ESC_ZS, "ZS")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetGroupInformation_ESC_Z9, "Z9")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetGroupInformation_ESC_ZH, "ZH")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetMemory_ESC_ZM, "ZM")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetVersion_ESC_Z, "Z")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetClearError_ESC_DZ, "DZ")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetDeleteErrors_ESC_DZ, "DZ")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetQuantity_ESC_ZQ, "ZQ")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetEndOfFormat_ESC_K, "K")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetPausePrinting_ESC_CC, "CC")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetRequestFonts_ESC_ZA, "ZA")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetCurrentVariables_ESC_ZI, "ZI")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetCurrentErrors_ESC_ZZ, "ZZ")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetRequestFormats_ESC_ZF, "ZF")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetDeleteGraphics_ESC_DV, "DV")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetRibbonLeft_ESC_SYS_RLEFT, "ZXSYSRLEFT")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetRibbonTotal_ESC_SYS_REEL, "ZXSYSREEL")
XDQ_PLAIN_COMMAND(XDQ_CMD_GetPrintsPerMinute_ESC_SYS_PPM, "ZXSYSPPM")

#undef XDQ_PLAIN_COMMAND

extern "C" XDQ_API int16_t XDQ_CMD_GetStart_ESC_NN_0(int16_t networkFlag, uint16_t networkNumber, char *out) {
  // prefixOnly is given the address alone, with no letters, unlike the plain commands above.
  const ziva::ExportLock lock;
  return deliver(out, [&] { return prefixOnly(address(networkFlag, networkNumber)); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetSelectActiveFormat_ESC_S(int16_t networkFlag, uint16_t networkNumber,
                                                               const char *name, char *out) {
  const ziva::ExportLock lock;
  // The select-active and format exports differ only in the letters S and F handed to withName15;
  // the name goes through textArg first.
  return deliver(out, [&] { return withName15(address(networkFlag, networkNumber), "S", textArg(name)); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetFormat_ESC_F(int16_t networkFlag, uint16_t networkNumber,
                                                   const char *name, char *out) {
  const ziva::ExportLock lock;
  return deliver(out, [&] { return withName15(address(networkFlag, networkNumber), "F", textArg(name)); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetSpeed_ESC_P_SPEED(int16_t networkFlag, uint16_t networkNumber,
                                                        uint16_t value, char *out) {
  const ziva::ExportLock lock;
  // value is passed as given; any range limit is speed's to enforce, and a refusal there gives 0
  // with out untouched by way of deliver.
  return deliver(out, [&] { return speed(address(networkFlag, networkNumber), value); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetBurnAB_ESC_P_BURN1(int16_t networkFlag, uint16_t networkNumber,
                                                         uint16_t value, char *out) {
  const ziva::ExportLock lock;
  // The two burn exports call the same burn builder and differ only in the BURN1 or BURN2
  // argument.
  return deliver(out, [&] { return burn(address(networkFlag, networkNumber), "BURN1", value); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetBurnAB_ESC_P_BURN2(int16_t networkFlag, uint16_t networkNumber,
                                                         uint16_t value, char *out) {
  const ziva::ExportLock lock;
  return deliver(out, [&] { return burn(address(networkFlag, networkNumber), "BURN2", value); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetPressure_ESC_P_PRESSURE(int16_t networkFlag, uint16_t networkNumber,
                                                              uint16_t value, char *out) {
  const ziva::ExportLock lock;
  // pressure gets the value unchanged, with the same refusal rule as speed.
  return deliver(out, [&] { return pressure(address(networkFlag, networkNumber), value); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetHomeOffset_ESC_P_HOMOFF(int16_t networkFlag, uint16_t networkNumber,
                                                              uint16_t hundredths, char *out) {
  const ziva::ExportLock lock;
  // The home-offset and peel-height exports hand hundredths straight to their builders; no scaling
  // happens here.
  return deliver(out, [&] { return homeOffset(address(networkFlag, networkNumber), hundredths); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetPeelHeight_ESC_P_PEEL(int16_t networkFlag, uint16_t networkNumber,
                                                            uint16_t hundredths, char *out) {
  const ziva::ExportLock lock;
  return deliver(out, [&] { return peelHeight(address(networkFlag, networkNumber), hundredths); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetQuantity_ESC_Q(int16_t networkFlag, uint16_t networkNumber,
                                                     int32_t value, char *out) {
  const ziva::ExportLock lock;
  // value is int32_t here, unlike the uint16_t settings, so negative counts reach quantity
  // unchanged along with the letter Q.
  return deliver(out, [&] { return quantity(address(networkFlag, networkNumber), "Q", value); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetLoadAFont_ESC_A(int16_t networkFlag, uint16_t networkNumber,
                                                      char *out) {
  const ziva::ExportLock lock;
  // open is called with the letter A and nothing beyond the address.
  return deliver(out, [&] { return open(address(networkFlag, networkNumber), "A"); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetLineBox_ESC_L(int16_t networkFlag, uint16_t networkNumber, int16_t x,
                                                    int16_t y, int16_t p1, int16_t p2, int16_t p3, int16_t p4,
                                                    char *out) {
  const ziva::ExportLock lock;
  // x, y and the four p values reach lineBox in the order received, each still an int16_t.
  return deliver(out, [&] { return lineBox(address(networkFlag, networkNumber), x, y, p1, p2, p3, p4); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetDeleteAGraphic_ESC_DV(int16_t networkFlag, uint16_t networkNumber,
                                                            const char *name, char *out) {
  const ziva::ExportLock lock;
  // The three delete exports differ only in the letters DV, DA or DF handed to withText with the
  // name; GetDeleteGraphics_ESC_DV passes the same DV letters to plain with no name.
  return deliver(out, [&] { return withText(address(networkFlag, networkNumber), "DV", textArg(name)); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetDeleteAFont_ESC_DA(int16_t networkFlag, uint16_t networkNumber,
                                                         const char *name, char *out) {
  const ziva::ExportLock lock;
  return deliver(out, [&] { return withText(address(networkFlag, networkNumber), "DA", textArg(name)); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetDeleteAFormat_ESC_DF(int16_t networkFlag, uint16_t networkNumber,
                                                           const char *name, char *out) {
  const ziva::ExportLock lock;
  // A refusal from withText, like any other, leaves out unchanged and returns 0.
  return deliver(out, [&] { return withText(address(networkFlag, networkNumber), "DF", textArg(name)); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetDownloadAFont_ESC_DA(int16_t networkFlag, uint16_t networkNumber,
                                                           const char *name, uint16_t fontNumber,
                                                           int32_t size, char *out) {
  const ziva::ExportLock lock;
  // Name, font number and size go to downloadFont; size is the only int32_t among them.
  return deliver(out, [&] {
    return downloadFont(address(networkFlag, networkNumber), textArg(name), fontNumber, size);
  });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetSetDate_ESC_SYS_DATE(int16_t networkFlag, uint16_t networkNumber,
                                                           uint16_t day, uint16_t month, uint16_t year,
                                                           char *out) {
  const ziva::ExportLock lock;
  // The date is passed day, month, year, the order this export takes its arguments.
  return deliver(out, [&] { return setDate(address(networkFlag, networkNumber), day, month, year); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetSetTime_ESC_SYS_TIME(int16_t networkFlag, uint16_t networkNumber,
                                                           uint16_t hours, uint16_t minutes, char *out) {
  const ziva::ExportLock lock;
  // hours and minutes are passed unchanged; no seconds are taken.
  return deliver(out, [&] { return setTime(address(networkFlag, networkNumber), hours, minutes); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetIprog_ESC_CIPROG(int16_t networkFlag, uint16_t networkNumber,
                                                       char *out) {
  const ziva::ExportLock lock;
  // enterProgramming gets only the address.
  return deliver(out, [&] { return enterProgramming(address(networkFlag, networkNumber)); });
}

extern "C" XDQ_API int32_t GetTheVersionString(char *out) {
  const ziva::ExportLock lock;
  // Not routed through deliver, yet it keeps the same rule: a null out gives 0, and otherwise the
  // count copyOut gives for kVersionString is returned.
  return ziva::guarded<int32_t>(0, [&]() -> int32_t {
    if (out == nullptr) return 0;
    return static_cast<int32_t>(ziva::copyOut(kVersionString, out));
  });
}

extern "C" XDQ_API int32_t GetTheVersionDword(void) {
  const ziva::ExportLock lock;
  // kVersionNumber, kPrinterGenerationOld and kPrinterGenerationNew come back as stored, under the
  // same lock as the other exports.
  return kVersionNumber;
}
extern "C" XDQ_API int32_t GetPrinterVersionOLD(void) {
  const ziva::ExportLock lock;
  return kPrinterGenerationOld;
}
extern "C" XDQ_API int32_t GetPrinterVersionNEW(void) {
  const ziva::ExportLock lock;
  return kPrinterGenerationNew;
}

// ---- numbered command builder ------------------------------------------------

extern "C" XDQ_API int16_t XDQ_CMD_GetOneCommand(int16_t networkFlag, uint16_t networkNumber,
                                                 uint16_t commandNumber, const char *text, char *out) {
  const ziva::ExportLock lock;
  // text reaches numberedCommand as the raw pointer, not through textArg as the name-taking
  // exports pass theirs, so null handling rests with numberedCommand.
  return deliver(out,
                 [&] { return numberedCommand(address(networkFlag, networkNumber), commandNumber, text); });
}

extern "C" XDQ_API int16_t XDQ_CMD_GetRequestOrSendSystemVariables(int16_t networkFlag,
                                                                   uint16_t networkNumber, int16_t request,
                                                                   const char *name, const char *value,
                                                                   char *out) {
  const ziva::ExportLock lock;
  // request != 0 becomes the bool systemVariable receives; name and value both pass through
  // textArg either way.
  return deliver(out, [&] {
    return systemVariable(address(networkFlag, networkNumber), request != 0, textArg(name), textArg(value));
  });
}

// ---- status classification and constants -------------------------------------

extern "C" XDQ_API int16_t XDQ_CONST_All_ZS(const char *reply) {
  const ziva::ExportLock lock;
  // kStatusUnknown is guarded's fallback here, the same value XDQ_CONST_MsgError_ZS returns, so
  // callers can compare a classification against that export.
  return ziva::guarded<int16_t>(kStatusUnknown, [&] { return classifyStatus(textArg(reply)); });
}

extern "C" XDQ_API int16_t XDQ_CONST_MsgError_ZS(void) {
  const ziva::ExportLock lock;
  // Gives the fallback value that XDQ_CONST_All_ZS returns when guarded takes over.
  return kStatusUnknown;
}
extern "C" XDQ_API int16_t XDQ_CONST_FirstNetworkPrinter_0(void) {
  const ziva::ExportLock lock;
  // The first and last network-printer constants are cast to int16_t for this interface.
  return static_cast<int16_t>(kFirstNetworkPrinter);
}
extern "C" XDQ_API int16_t XDQ_CONST_LastNetworkPrinter_99(void) {
  const ziva::ExportLock lock;
  return static_cast<int16_t>(kLastNetworkPrinter);
}
extern "C" XDQ_API int16_t XDQ_CONST_VariableFixedText(void) {
  const ziva::ExportLock lock;
  // The variable-kind exports each return their kVariable constant unchanged under the lock.
  return kVariableFixedText;
}
extern "C" XDQ_API int16_t XDQ_CONST_VariableUsingLimit(void) {
  const ziva::ExportLock lock;
  return kVariableUsingLimit;
}
extern "C" XDQ_API int16_t XDQ_CONST_VariableTime24Hour(void) {
  const ziva::ExportLock lock;
  return kVariableTime24Hour;
}
extern "C" XDQ_API int16_t XDQ_CONST_VariableCounter(void) {
  const ziva::ExportLock lock;
  return kVariableCounter;
}
extern "C" XDQ_API int16_t XDQ_CONST_VariableDay(void) {
  const ziva::ExportLock lock;
  return kVariableDay;
}
extern "C" XDQ_API int16_t XDQ_CONST_VariableYear(void) {
  const ziva::ExportLock lock;
  return kVariableYear;
}
extern "C" XDQ_API int16_t XDQ_CONST_VariableMonth(void) {
  const ziva::ExportLock lock;
  return kVariableMonth;
}
extern "C" XDQ_API int16_t XDQ_CONST_VariableTime12Hour(void) {
  const ziva::ExportLock lock;
  return kVariableTime12Hour;
}
