/*
 * Rasterises text with FreeType into monochrome glyph bitmaps and puts them on the canvas.
 * TextRenderer keeps one loaded face per font key, each with a cache of rendered glyphs. render
 * lays out a TextRun of glyph positions along a pen, and each glyph shares its bitmaps with the
 * cache. The run is then either flattened into one Dots by strip, or placed glyph by glyph by
 * place, which sets upright glyphs a word at a time and turns the others through placePiece.
 */
#include "preview/render/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "preview/render/dots.h"

namespace ziva::preview {

// Bytes 0x80 to 0x9F are looked up in the table; every other byte is taken as the same code point.
char32_t cp1252ToUnicode(unsigned char c) {
  static constexpr char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (c >= 0x80 && c < 0xA0) return high[c - 0x80];
  return c;
}

struct TextRenderer::Impl {
  FT_Library library = nullptr;
  // A rendered glyph, kept so that repeated characters skip hinting and
  // rasterising.
  struct Rendered {
    std::shared_ptr<const Dots> dots;
    std::shared_ptr<const std::vector<uint16_t>> packed;  // see TextRun::Glyph
    int left = 0;
    int top = 0;
    long advance = 0;
  };
  // When a face's cache reaches this size it is emptied whole before the next glyph is added; runs
  // already built keep their glyphs through the shared pointers.
  static constexpr std::size_t kMaxCachedGlyphs = 4096;
  struct Face {
    FT_Face face = nullptr;
    // The font bytes the face was loaded from. FreeType reads them in place, so they must outlive
    // the face; a different pointer or size reloads it.
    const void *data = nullptr;
    std::size_t size = 0;
    std::unordered_map<uint64_t, Rendered> glyphs;  // by size, dpi and character
  };
  std::map<std::string, Face> faces;

  void dropFaces() {
    for (auto &[key, f] : faces)
      if (f.face) FT_Done_Face(f.face);
    faces.clear();
  }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {
  // If init fails, library stays null and every render returns kFontNotFound.
  if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;
}

TextRenderer::~TextRenderer() {
  impl_->dropFaces();
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

void TextRenderer::forget() { impl_->dropFaces(); }

void TextRenderer::forget(const std::string &fontKey) {
  auto it = impl_->faces.find(fontKey);
  if (it == impl_->faces.end()) return;
  if (it->second.face) FT_Done_Face(it->second.face);
  impl_->faces.erase(it);
}

// Flattens the run into one bitmap of its own width and height; dots outside that box are dropped.
Dots TextRun::strip() const {
  Dots out(width, height);
  for (const Glyph &g : glyphs)
    for (int y = 0; y < g.dots->height; ++y) {
      int ty = g.y + y;
      if (ty < 0 || ty >= height) continue;
      for (int x = 0; x < g.dots->width; ++x) {
        int tx = g.x + x;
        if (tx >= 0 && tx < width && g.dots->at(x, y)) out.at(tx, ty) = 1;
      }
    }
  return out;
}

void TextRun::place(Canvas &canvas, int x, int y, int rotation) const {
  for (const Glyph &g : glyphs) {
    // Upright and whole on the canvas, a glyph's rows go on a word at a time.
    const int left = x + g.x, top = y + g.y;
    if ((rotation & 3) == 0 && g.packed && left >= 0 && top >= 0 && left + g.dots->width <= canvas.width() &&
        top + g.dots->height <= canvas.height()) {
      const int n = (g.dots->width + 15) / 16;
      for (int row = 0; row < g.dots->height; ++row)
        canvas.orPackedInside(left, top + row, g.packed->data() + static_cast<std::size_t>(row) * n, n);
      continue;
    }
    // The run's whole box is the picture each glyph is a piece of, so a turned run keeps its glyph
    // order and spacing.
    placePiece(canvas, *g.dots, g.x, g.y, width, height, x, y, rotation);
  }
}

int TextRenderer::render(const std::string &fontKey, std::string_view fontBytes, int heightPt, int widthPt,
                         std::string_view text, Dots &out, int dpi) {
  TextRun run;
  int e = render(fontKey, fontBytes, heightPt, widthPt, text, run, dpi);
  out = run.strip();
  return e;
}

int TextRenderer::render(const std::string &fontKey, std::string_view fontBytes, int heightPt, int widthPt,
                         std::string_view text, TextRun &out, int dpi) {
  // The run is emptied first, so any error leaves the caller an empty run.
  out = TextRun();
  if (!impl_->library || fontBytes.empty()) return kFontNotFound;
  auto &slot = impl_->faces[fontKey];
  if (slot.face && (slot.data != fontBytes.data() || slot.size != fontBytes.size())) {
    FT_Done_Face(slot.face);
    slot.face = nullptr;
    slot.glyphs.clear();
  }
  if (!slot.face) {
    if (FT_New_Memory_Face(impl_->library, reinterpret_cast<const FT_Byte *>(fontBytes.data()),
                           static_cast<FT_Long>(fontBytes.size()), 0, &slot.face) != 0) {
      slot.face = nullptr;
      // A failed load removes the slot, so the next call tries again.
      impl_->faces.erase(fontKey);
      return kFontUnreadable;
    }
    slot.data = fontBytes.data();
    slot.size = fontBytes.size();
  }
  FT_Face face = slot.face;
  if (heightPt < 1 || widthPt < 1) return kFontSizeRefused;
  if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(widthPt) * 64, static_cast<FT_F26Dot6>(heightPt) * 64,
                       static_cast<FT_UInt>(dpi), static_cast<FT_UInt>(dpi)) != 0)
    return kFontSizeRefused;

  // Metrics are 26.6 fixed point, rounded up: an ascender of 1000 (15.625 dots) gives 16.
  const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  out.height = ascent + descent;
  out.glyphs.reserve(text.size());
  long pen = 0;
  int right = 0;
  // Height, width and dpi, each cut to 16 bits, fill the upper bits, and the character takes the
  // low byte.
  const uint64_t sizeKey = (static_cast<uint64_t>(heightPt & 0xFFFF) << 40) |
                           (static_cast<uint64_t>(widthPt & 0xFFFF) << 24) |
                           (static_cast<uint64_t>(dpi & 0xFFFF) << 8);
  for (unsigned char c : text) {
    auto cached = slot.glyphs.find(sizeKey | c);
    if (cached == slot.glyphs.end()) {
      FT_UInt index = FT_Get_Char_Index(face, cp1252ToUnicode(c));
      if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
        out = TextRun();
        return kFontGlyphFailed;
      }
      const FT_Bitmap &bm = face->glyph->bitmap;
      Impl::Rendered r;
      r.left = face->glyph->bitmap_left;
      r.top = face->glyph->bitmap_top;
      r.advance = face->glyph->advance.x >> 6;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.buffer && bm.width > 0 && bm.rows > 0) {
        auto dots = std::make_shared<Dots>(static_cast<int>(bm.width), static_cast<int>(bm.rows));
        // A negative pitch means the rows are stored bottom up, so row y is read from the far end.
        const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
        for (int y = 0; y < dots->height; ++y) {
          const unsigned char *src = bm.pitch < 0
                                         ? bm.buffer + static_cast<std::size_t>(dots->height - 1 - y) * pitch
                                         : bm.buffer + static_cast<std::size_t>(y) * pitch;
          for (int x = 0; x < dots->width; ++x)
            if (src[x >> 3] & (0x80 >> (x & 7))) dots->at(x, y) = 1;
        }
        // Each row is padded to whole 16-dot words with the leftmost dot in the high bit, which is
        // the layout orPackedInside takes.
        const int n = (dots->width + 15) / 16;
        auto packed = std::make_shared<std::vector<uint16_t>>(static_cast<std::size_t>(n) * dots->height, 0);
        for (int y = 0; y < dots->height; ++y)
          for (int x = 0; x < dots->width; ++x)
            if (dots->at(x, y))
              (*packed)[static_cast<std::size_t>(y) * n + x / 16] |=
                  static_cast<uint16_t>(0x8000u >> (x % 16));
        r.packed = std::move(packed);
        r.dots = std::move(dots);
      }
      if (slot.glyphs.size() >= Impl::kMaxCachedGlyphs) slot.glyphs.clear();
      cached = slot.glyphs.emplace(sizeKey | c, std::move(r)).first;
    }
    const Impl::Rendered &r = cached->second;
    // A glyph without dots, such as a blank, only moves the pen.
    if (r.dots && r.dots->width > 0) {
      TextRun::Glyph g;
      g.x = static_cast<int>(pen) + r.left;
      // bitmap_top counts up from the baseline, which lies ascent rows below the strip's top: with
      // ascent 16 and top 12, the glyph's first row is 4.
      g.y = ascent - r.top;
      g.dots = r.dots;
      g.packed = r.packed;
      right = std::max(right, g.x + g.dots->width);
      out.glyphs.push_back(std::move(g));
    }
    pen += r.advance;
    // A strip longer than two canvas lengths cannot show more on the canvas.
    if (pen > 2 * Canvas::kHeight) break;
  }
  // A glyph can reach past the last advance, so the wider of the two is kept. A run that ends up
  // empty still returns 0.
  out.width = std::max(static_cast<int>(pen), right);
  if (out.width <= 0 || out.height <= 0) out = TextRun();
  return 0;
}

}  // namespace ziva::preview
