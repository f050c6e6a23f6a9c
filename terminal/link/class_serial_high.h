// Port number and speed of the serial link.
#pragma once

#include <QString>

#include <cstdint>

namespace links {

class ClassSerialHigh {
 public:
  int16_t NumPort = 2;
  int32_t Speed = 115200;

  // Walks the speed table: index 1..11 gives that row and moves on; any
  // other index gives -1 and sets the index to -1.
  static int32_t GetSpeedOneByOne(int16_t &index);
  static bool IsKnownSpeed(int32_t speed);

  void SetDefaultValues();
  void CheckValues();
  // Reads the pair from the per-user store (section "ClassSerial" when
  // empty); false, with the defaults kept, when nothing is stored.
  bool LoadValues(const QString &section = {});
};

}  // namespace links
