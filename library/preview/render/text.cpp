#include "preview/render/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

namespace ziva::preview {

char32_t cp1252ToUnicode(unsigned char c) {
  static constexpr char16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (c >= 0x80 && c < 0xA0) return high[c - 0x80];
  return c;
}

struct TextRenderer::Impl {
  FT_Library library = nullptr;
  struct Face {
    FT_Face face = nullptr;
    const void *data = nullptr;
    std::size_t size = 0;
  };
  std::map<std::string, Face> faces;

  void dropFaces() {
    for (auto &[key, f] : faces)
      if (f.face) FT_Done_Face(f.face);
    faces.clear();
  }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;
}

TextRenderer::~TextRenderer() {
  impl_->dropFaces();
  if (impl_->library) FT_Done_FreeType(impl_->library);
}

void TextRenderer::forget() { impl_->dropFaces(); }

int TextRenderer::render(const std::string &fontKey, std::string_view fontBytes, int heightPt, int widthPt,
                         std::string_view text, Dots &out, int dpi) {
  out = Dots();
  if (!impl_->library || fontBytes.empty()) return kFontNotFound;
  auto &slot = impl_->faces[fontKey];
  if (slot.face && (slot.data != fontBytes.data() || slot.size != fontBytes.size())) {
    FT_Done_Face(slot.face);
    slot.face = nullptr;
  }
  if (!slot.face) {
    if (FT_New_Memory_Face(impl_->library, reinterpret_cast<const FT_Byte *>(fontBytes.data()),
                           static_cast<FT_Long>(fontBytes.size()), 0, &slot.face) != 0) {
      slot.face = nullptr;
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

  const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  struct Placed {
    std::vector<uint8_t> rows;  // 1 byte per dot
    int left, top, w, h, penX;
  };
  std::vector<Placed> glyphs;
  glyphs.reserve(text.size());
  long pen = 0;
  for (unsigned char c : text) {
    FT_UInt index = FT_Get_Char_Index(face, cp1252ToUnicode(c));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return kFontGlyphFailed;
    const FT_Bitmap &bm = face->glyph->bitmap;
    Placed p{{}, face->glyph->bitmap_left, face->glyph->bitmap_top, static_cast<int>(bm.width),
             static_cast<int>(bm.rows), static_cast<int>(pen)};
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO && bm.buffer) {
      const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
      p.rows.assign(static_cast<std::size_t>(p.w) * p.h, 0);
      for (int y = 0; y < p.h; ++y) {
        const unsigned char *src = bm.pitch < 0 ? bm.buffer + static_cast<std::size_t>(p.h - 1 - y) * pitch
                                                : bm.buffer + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < p.w; ++x)
          if (src[x >> 3] & (0x80 >> (x & 7))) p.rows[static_cast<std::size_t>(y) * p.w + x] = 1;
      }
    } else {
      p.w = p.h = 0;
    }
    glyphs.push_back(std::move(p));
    pen += face->glyph->advance.x >> 6;
    // A strip longer than two canvas lengths cannot show more on the canvas.
    if (pen > 2 * Canvas::kHeight) break;
  }
  int width = static_cast<int>(pen);
  for (const auto &g : glyphs) width = std::max(width, g.penX + g.left + g.w);
  const int height = ascent + descent;
  if (width <= 0 || height <= 0) return 0;
  out = Dots(width, height);
  for (const auto &g : glyphs) {
    for (int y = 0; y < g.h; ++y) {
      int ty = ascent - g.top + y;
      if (ty < 0 || ty >= height) continue;
      for (int x = 0; x < g.w; ++x) {
        int tx = g.penX + g.left + x;
        if (tx < 0 || tx >= width) continue;
        if (g.rows[static_cast<std::size_t>(y) * g.w + x]) out.at(tx, ty) = 1;
      }
    }
  }
  return 0;
}

}  // namespace ziva::preview
