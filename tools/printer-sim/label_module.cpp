// printer-sim-labels.so: the preview's canvas painter for the simulator, and
// the PNG writer of its labels.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "label_renderer.h"
#include "platform/files.h"
#include "preview/painter/canvas_painter.h"
#include "preview/render/canvas.h"
#include "preview/render/picture_writer.h"
#include "preview/render/text.h"

namespace printersim {
namespace {

using namespace ziva::preview;

// libpng's write callback: the io pointer is the std::string that encodeRows passes to
// png_set_write_fn, so the encoded PNG builds up in memory.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), length);
}

// The output is a string, so there is nothing to flush.
void flushNothing(png_structp) {}

// Rows of the area as the preview's bitmap holds them: whole words, their
// count rounded up to an even number, white padding; here 0 is black.
// No object with a destructor may live in here: libpng leaves by longjmp.
bool encodeRows(const Canvas &canvas, const UsedArea &area, png_byte *row, std::string &out) {
  // Counts the 16-bit words across the used area, rounds them up to an even number, and takes 16
  // pixels per word. For example, left 3 and right 7 give 5 words, padded to 6, for a width of 96
  // pixels.
  const int words = area.right - area.left + 1;
  const int paddedWords = (words + 1) & ~1;
  const int width = paddedWords * 16;
  const int height = area.bottom - area.top + 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Any libpng error jumps back here: both structures are freed and false is returned, so out may
  // hold a partial PNG that the caller must ignore.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendPng, flushNothing);
  // A bit depth of 1 in grayscale puts 8 pixels in each row byte, most significant bit first.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = area.top; y <= area.bottom; ++y) {
    // 0xFF sets the padding word, if there is one, to white.
    std::memset(row, 0xFF, static_cast<std::size_t>(paddedWords) * 2);
    for (int w = 0; w < words; ++w) {
      const uint16_t word = canvas.word(y, area.left + w);
      // The high byte of the word goes first, and both bytes are inverted because 0 is black in
      // the PNG.
      row[w * 2] = static_cast<png_byte>(~(word >> 8));
      row[w * 2 + 1] = static_cast<png_byte>(~word);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool encodePng(const Canvas &canvas, const UsedArea &area, std::string &out, std::string &error) {
  // Holds (words + 1) * 2 bytes, which is at least the padded row: 5 words give 12 bytes for 6
  // padded words. The vector lives out here so that no destructor is skipped by libpng's longjmp.
  std::vector<png_byte> row(static_cast<std::size_t>(area.right - area.left + 2) * 2);
  if (encodeRows(canvas, area, row.data(), out)) return true;
  error = "the PNG writer failed";
  return false;
}

class CanvasLabelRenderer : public LabelRenderer {
 public:
  FieldPainter &painter() override { return painter_; }
  void clear() override { canvas_.clear(); }

  // A blank canvas is reported as a problem. Since the PNG is encoded fully in memory before
  // replaceFile is called, a failed encoding never touches path.
  std::string writePng(const std::string &path) override {
    const UsedArea area = findUsedArea(canvas_);
    if (area.empty()) return "nothing printed: the label is blank";
    std::string bytes, error;
    if (!encodePng(canvas_, area, bytes, error)) return error;
    if (int e = platform::replaceFile(path, bytes, platform::Links::Refuse, platform::Flush::No))
      return "cannot write " + path + ": " + platform::fileErrorText(e);
    return {};
  }

  // Each byte is mapped through cp1252ToUnicode and then encoded in two or three bytes as needed.
  // For example, 0xE9 gives U+00E9, written as C3 A9, and 0x80 gives U+20AC, written as E2 82 AC.
  std::string utf8(std::string_view text) override {
    std::string out;
    for (unsigned char c : text) {
      const char32_t u = cp1252ToUnicode(c);
      if (u < 0x80) {
        out.push_back(static_cast<char>(u));
      } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
      }
    }
    return out;
  }

 private:
  Canvas canvas_;
  // This member is declared after canvas_, so canvas_ is already constructed when the painter
  // takes its reference to it.
  CanvasPainter painter_{canvas_};
};

}  // namespace
}  // namespace printersim

// The only exported entry point. With nothrow new, a failed allocation returns null;
// LabelFolder::newRenderer passes that on and Simulator::start reports it.
extern "C" __attribute__((visibility("default"))) printersim::LabelRenderer *
printersim_create_label_renderer() {
  return new (std::nothrow) printersim::CanvasLabelRenderer();
}
