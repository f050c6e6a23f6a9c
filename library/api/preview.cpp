// Preview exports.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "Ziva_XDQ.h"
#include "common/export_guard.h"
#include "preview/pipeline/preview_pipeline.h"

namespace {
// Writes only through a non-null pointer, which keeps each area output optional; the value is
// truncated to int16_t.
void put(int16_t *out, int value) {
  if (out) *out = static_cast<int16_t>(value);
}

// The label's size and printed area into the caller's optional outputs.
void putArea(const ziva::preview::PreviewResult &r, int16_t *width, int16_t *height, int16_t *left,
             int16_t *right, int16_t *top, int16_t *bottom) {
  put(width, r.width);
  put(height, r.height);
  put(left, r.area.left);
  put(right, r.area.right);
  put(top, r.area.top);
  put(bottom, r.area.bottom);
}
}  // namespace

extern "C" XDQ_API int16_t XDQ_GetPreviewFromFormat_XY(const char *format_path, const char *picture_path,
                                                       int16_t reset, int16_t *width, int16_t *height,
                                                       int16_t *left, int16_t *right, int16_t *top,
                                                       int16_t *bottom) {
  const ziva::ExportLock lock;
  // The six outputs are zeroed before any check, so a caller sees zeros rather than stale values
  // after a null path or an exception.
  for (int16_t *out : {width, height, left, right, top, bottom}) put(out, 0);
  // A missing path gives the nothing-printed code without touching the pipeline.
  if (!format_path || !picture_path) return ziva::preview::kPreviewNothingPrinted;
  try {
    auto r = ziva::preview::libraryPipeline().run(format_path, picture_path, reset != 0);
    putArea(r, width, height, left, right, top, bottom);
    return static_cast<int16_t>(r.code);
  } catch (...) {
    return ziva::preview::kPreviewNothingPrinted;
  }
}

extern "C" XDQ_API int16_t XDQ_GetPreviewFromFormat(const char *format_path, const char *picture_path,
                                                    int16_t reset) {
  const ziva::ExportLock lock;
  // Runs the _XY form with all six outputs null, so put writes none of them.
  return XDQ_GetPreviewFromFormat_XY(format_path, picture_path, reset, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr);
}

extern "C" XDQ_API int16_t XDQ_GetPreviewToMemory(const char *format_path, int16_t reset, char *picture,
                                                  int32_t capacity, int32_t *size, int16_t *width,
                                                  int16_t *height, int16_t *left, int16_t *right,
                                                  int16_t *top, int16_t *bottom) {
  const ziva::ExportLock lock;
  using namespace ziva::preview;
  for (int16_t *out : {width, height, left, right, top, bottom}) put(out, 0);
  // size is zeroed along with the area outputs, so it reads 0 after a null format_path or an
  // exception.
  if (size) *size = 0;
  if (!format_path) return kPreviewNothingPrinted;
  try {
    std::int32_t needed = 0;
    // The pipeline hands this the drawn canvas; needed is recorded before the capacity check, so a
    // too-small buffer still reports the size to ask for. Example: a 5000-byte encoding with
    // capacity 4096 sets needed to 5000 and returns kPreviewBufferTooSmall without copying.
    auto toBuffer = [&](const Canvas &canvas, const UsedArea &used) -> int {
      // Nothing drawn means nothing encoded, and needed stays 0.
      if (used.empty()) return kPreviewNothingPrinted;
      const std::string bytes = encodePicture(canvas, used);
      needed = static_cast<std::int32_t>(bytes.size());
      if (!picture || capacity < needed) return kPreviewBufferTooSmall;
      std::memcpy(picture, bytes.data(), bytes.size());
      return kPreviewOk;
    };
    auto r = libraryPipeline().run(format_path, toBuffer, reset != 0);
    // Written whatever r.code is, including the too-small case.
    if (size) *size = needed;
    putArea(r, width, height, left, right, top, bottom);
    return static_cast<int16_t>(r.code);
  } catch (...) {
    return kPreviewNothingPrinted;
  }
}

extern "C" XDQ_API int32_t XDQ_GetPreviewReport(char *out, int32_t size) {
  const ziva::ExportLock lock;
  try {
    const std::string text = ziva::preview::libraryPipeline().report().text();
    if (out && size > 0) {
      // Copies at most size-1 bytes and always terminates, but returns the full length, so a
      // return of size or more means truncation. Example: a 10-character report with size 4 copies
      // 3 characters and returns 10.
      const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
      std::memcpy(out, text.data(), n);
      out[n] = '\0';
    }
    return static_cast<int32_t>(text.size());
  } catch (...) {
    if (out && size > 0) out[0] = '\0';
    return 0;
  }
}

extern "C" XDQ_API int16_t XDQ_SetPreviewClock(int16_t year, int16_t month, int16_t day, int16_t hour,
                                               int16_t minute, int16_t second) {
  constexpr int16_t kSet = 1000, kNoSuchMoment = 1084;
  const ziva::ExportLock lock;
  try {
    auto &pipeline = ziva::preview::libraryPipeline();
    // All six fields zero passes nullopt to setClock and returns kSet without looking at any
    // result.
    if (year == 0 && month == 0 && day == 0 && hour == 0 && minute == 0 && second == 0) {
      pipeline.setClock(std::nullopt);
      return kSet;
    }
    // A moment setClock rejects gives kNoSuchMoment, as does any exception.
    return pipeline.setClock(ziva::preview::ClockMoment{year, month, day, hour, minute, second})
               ? kSet
               : kNoSuchMoment;
  } catch (...) {
    return kNoSuchMoment;
  }
}
