// TrueType text of the emulated printer: outlines rendered 1-bit through
// FreeType, upright into a strip, then placed in a quarter-turn rotation.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "preview/render/canvas.h"
#include "preview/render/dots.h"

namespace ziva::preview {

// Text failures, by the kind of failure in the TrueType reader.
constexpr int kFontNotFound = 1075;
constexpr int kFontUnreadable = 1076;
constexpr int kFontSizeRefused = 1077;
constexpr int kFontGlyphFailed = 1078;

// Dots per inch of the emulated head: text sizes are points at this pitch.
constexpr int kHeadDpi = 300;

// Rendered text: glyph pictures at their places in an upright strip as high
// as the face's ascent plus descent and as wide as the advances.
struct TextRun {
  struct Glyph {
    // The renderer's own picture of the glyph, shared rather than copied.
    std::shared_ptr<const Dots> dots;
    int x = 0;
    int y = 0;
    // The same dots packed 16 to a word, row by row, for upright placing.
    std::shared_ptr<const std::vector<uint16_t>> packed;
  };
  int width = 0;
  int height = 0;
  std::vector<Glyph> glyphs;

  Dots strip() const;
  // As placeDots would place strip(), without building it.
  void place(Canvas &canvas, int x, int y, int rotation) const;
};

class TextRenderer {
 public:
  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer &) = delete;
  TextRenderer &operator=(const TextRenderer &) = delete;

  // Renders text (8-bit, each byte one Windows-1252 character) upright:
  // height and width in points (width = height x scale / 100). The strip is
  // as high as the face's ascent plus descent and as wide as the advances.
  // fontKey names the face for the cache; fontBytes must stay valid while it
  // is cached (forget() drops it). Returns 0 or a font error code.
  int render(const std::string &fontKey, std::string_view fontBytes, int heightPt, int widthPt,
             std::string_view text, TextRun &out, int dpi = kHeadDpi);
  // The same composed into one strip.
  int render(const std::string &fontKey, std::string_view fontBytes, int heightPt, int widthPt,
             std::string_view text, Dots &out, int dpi = kHeadDpi);

  void forget();
  void forget(const std::string &fontKey);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Unicode code point of a Windows-1252 byte.
char32_t cp1252ToUnicode(unsigned char c);

}  // namespace ziva::preview
