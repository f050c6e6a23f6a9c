// Reply time-out and serial line settings shared by both links, with the
// codes of the serial line and their effect on the device control block.
#pragma once

#include <QString>

#include <cstdint>

namespace links {

enum LineCode : int32_t {
  kFlowDefault = 1001,
  kFlowDsr = 1002,
  kFlowXonXoffRts = 1003,
  kFlowRts = 1004,
  kParityEven = 1005,
  kParityOdd = 1006,
  kParityNone = 1007,
  kParityMark = 1008,
  kParitySpace = 1009,
  kStopOne = 1010,
  kStopOneAndHalf = 1011,
  kStopTwo = 1012,
};

class ClassGeneralComm {
 public:
  int16_t iTimeOutInSeconds = 8;
  int32_t DataBits = 8;
  int32_t DataControl = kFlowDefault;
  int32_t Parity = kParityNone;
  int32_t StopBit = kStopOne;

  // Display text of a line code; an unknown code shows as its number.
  static QString StringToDisplay(int32_t code);
  // True when `code` is one of the line codes of the table.
  static bool IsKnownCode(int32_t code);

  // Enumerations for the settings dialog: an index in range gives its
  // value and moves on; any other gives -1 and sets the index to -1.
  static int32_t GetDataBitsOneByOne(int16_t &index);
  static int32_t GetStopBitsOneByOne(int16_t &index);
  static int32_t GetDataControlOneByOne(int16_t &index);
  static int32_t GetParityOneByOne(int16_t &index);

  void SetDefaultValues();
  void CheckValues();

  // Device control block values for the port configuration.
  int16_t PrepareDCB_StopBit() const;
  int16_t PrepareDCB_Parity() const;
  // byteA = bits 0-7 of the DCB flag word, byteB = bits 8-15.
  void PrepareDCB_FlowControl(uint8_t &byteA, uint8_t &byteB) const;
};

}  // namespace links
