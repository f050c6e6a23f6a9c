/*
 * Holds the graphics services' last error code in one file-level variable and maps codes to
 * message-box texts by a linear scan of a fixed table.
 */
#include "common/last_error.h"

#include <iterator>

namespace ziva {
namespace {

// Calls never overlap (one calling thread), so the code needs no lock.
std::int16_t g_lastError = kNoError;

struct ErrorTextRow {
  std::int16_t code;
  const char *text;
};

constexpr ErrorTextRow kErrorTexts[] = {
    {kErrorCaption, "Error !"},
    {kVersionCaption, "Version Error"},
    {kOpenSourceFile, "open source-file error"},
    {kOpenDestinationFile, "open destination-file error"},
    {kPositionFilePointer, "position file-pointer error"},
    {kMoreThanTwoColors, "Graphic error: more than 2 colors"},
    {kGraphicsFileMissing, "Graphics file missing (no graphic in the printer!)"},
};

}  // namespace

std::int16_t lastError() { return g_lastError; }

void setLastError(std::int16_t code) { g_lastError = code; }

const char *errorText(std::int16_t code) {
  for (const auto &row : kErrorTexts)
    if (row.code == code) return row.text;
  // Unlisted codes, kNoError included, give a single blank rather than null, so callers can append
  // the text directly.
  return " ";
}

}  // namespace ziva
