// The library-wide last-error code of the graphics services and the texts
// their message boxes show for it. 0 at load; each failure overwrites it and
// no success clears it.
#pragma once

#include <cstdint>

namespace ziva {

enum ErrorCode : std::int16_t {
  kNoError = 0,
  kErrorCaption = 100,
  kVersionCaption = 101,
  kOpenSourceFile = 200,
  kOpenDestinationFile = 201,
  kPositionFilePointer = 202,
  kMoreThanTwoColors = 300,
  kGraphicsFileMissing = 301,
};

std::int16_t lastError();
void setLastError(std::int16_t code);

// The text of a code; a single blank for a code without one (0 included).
const char *errorText(std::int16_t code);

}  // namespace ziva
