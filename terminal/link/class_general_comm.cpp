#include "link/class_general_comm.h"

#include "link/link_globals.h"

#include <array>
#include <span>

namespace links {

namespace {

enum class Kind { Flow, Parity, Stop };

struct CodeRow {
  int32_t code;
  Kind kind;
  int textNumber;       // language text, 0 when `literal` is shown
  const char *literal;  // shown as is
  int16_t dcbValue;     // Parity / StopBits value of the device control block
};

// Win32 values: NOPARITY 0, ODDPARITY 1, EVENPARITY 2, MARKPARITY 3,
// SPACEPARITY 4; ONESTOPBIT 0, ONE5STOPBITS 1, TWOSTOPBITS 2.
constexpr std::array<CodeRow, 12> kCodes{{
    {kFlowDefault, Kind::Flow, 2238, nullptr, 0},
    {kFlowDsr, Kind::Flow, 2231, nullptr, 0},
    {kFlowXonXoffRts, Kind::Flow, 2232, nullptr, 0},
    {kFlowRts, Kind::Flow, 2233, nullptr, 0},
    {kParityEven, Kind::Parity, 2234, nullptr, 2},
    {kParityOdd, Kind::Parity, 2235, nullptr, 1},
    {kParityNone, Kind::Parity, 2233, nullptr, 0},
    {kParityMark, Kind::Parity, 2236, nullptr, 3},
    {kParitySpace, Kind::Parity, 2237, nullptr, 4},
    {kStopOne, Kind::Stop, 0, "1", 0},
    {kStopOneAndHalf, Kind::Stop, 0, "1,5", 1},
    {kStopTwo, Kind::Stop, 0, "2", 2},
}};

const CodeRow *findCode(int32_t code) {
  for (const CodeRow &row : kCodes)
    if (row.code == code) return &row;
  return nullptr;
}

bool isKnown(int32_t code, Kind kind) {
  const CodeRow *row = findCode(code);
  return row && row->kind == kind;
}

int32_t oneByOne(std::span<const int32_t> values, int16_t &index) {
  if (index >= 1 && index <= static_cast<int16_t>(values.size())) {
    const int32_t value = values[static_cast<std::size_t>(index - 1)];
    ++index;
    return value;
  }
  index = -1;
  return -1;
}

constexpr int32_t kDataBits[] = {4, 5, 6, 7, 8};
constexpr int32_t kStopBits[] = {kStopOne, kStopOneAndHalf, kStopTwo};
// The order in which the settings dialog lists them.
constexpr int32_t kFlowControls[] = {kFlowDsr, kFlowXonXoffRts, kFlowRts, kFlowDefault};
constexpr int32_t kParities[] = {kParityEven, kParityOdd, kParityNone, kParityMark, kParitySpace};

// Bits of the DCB flag word, as seen in its two low bytes.
constexpr uint8_t kA_OutxDsrFlow = 0x08;
constexpr uint8_t kB_OutX = 0x01;
constexpr uint8_t kB_InX = 0x02;
constexpr uint8_t kB_RtsHandshake = 0x20;  // upper bit of fRtsControl
constexpr uint8_t kB_AbortOnError = 0x40;

}  // namespace

QString ClassGeneralComm::StringToDisplay(int32_t code) {
  const CodeRow *row = findCode(code);
  if (!row) return QString::number(code);
  if (row->literal) return QString::fromLatin1(row->literal);
  return languageText(row->textNumber);
}

bool ClassGeneralComm::IsKnownCode(int32_t code) { return findCode(code) != nullptr; }

int32_t ClassGeneralComm::GetDataBitsOneByOne(int16_t &index) { return oneByOne(kDataBits, index); }
int32_t ClassGeneralComm::GetStopBitsOneByOne(int16_t &index) { return oneByOne(kStopBits, index); }
int32_t ClassGeneralComm::GetDataControlOneByOne(int16_t &index) { return oneByOne(kFlowControls, index); }
int32_t ClassGeneralComm::GetParityOneByOne(int16_t &index) { return oneByOne(kParities, index); }

void ClassGeneralComm::SetDefaultValues() { *this = ClassGeneralComm{}; }

void ClassGeneralComm::CheckValues() {
  if (DataBits < 4 || DataBits > 8) DataBits = 8;
  // Any code the display table knows passes, whatever its kind, as the
  // display text is the only test; only an unknown one is replaced.
  if (!IsKnownCode(DataControl)) DataControl = kFlowDsr;
  if (!IsKnownCode(Parity)) Parity = kParityNone;
  if (!IsKnownCode(StopBit)) StopBit = kStopOne;
}

int16_t ClassGeneralComm::PrepareDCB_StopBit() const {
  return isKnown(StopBit, Kind::Stop) ? findCode(StopBit)->dcbValue : 0;
}

int16_t ClassGeneralComm::PrepareDCB_Parity() const {
  return isKnown(Parity, Kind::Parity) ? findCode(Parity)->dcbValue : 0;
}

void ClassGeneralComm::PrepareDCB_FlowControl(uint8_t &byteA, uint8_t &byteB) const {
  byteA = static_cast<uint8_t>(byteA & ~kA_OutxDsrFlow);
  byteB = static_cast<uint8_t>(byteB & ~(kB_OutX | kB_InX | kB_RtsHandshake | kB_AbortOnError));
  switch (DataControl) {
    case kFlowXonXoffRts: byteB |= kB_OutX | kB_InX | kB_RtsHandshake; break;
    case kFlowRts: byteB |= kB_RtsHandshake; break;
    default:
      byteA |= kA_OutxDsrFlow;
      byteB |= kB_AbortOnError;
      break;
  }
}

}  // namespace links
