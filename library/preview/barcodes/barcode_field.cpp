/*
 * Turns one stored barcode record into dots on a canvas and returns the emulated printer's error
 * code. drawBarcodeField drops the record marker and line end, reads the symbology number, and
 * sends the record to drawDataMatrix or drawLinear. drawLinear hands symbols that have digit
 * groups and human-readable text to drawRetail. Each path encodes the data, checks the size and
 * renders the text before it creates a FieldFrame, so an error returns before any dot is drawn.
 * FieldFrame maps field coordinates to canvas rectangles under the combined rotation, and every
 * rectangle it draws also grows the optional BarcodeBox.
 */
#include "preview/barcodes/barcode_field.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "preview/barcodes/datamatrix.h"
#include "preview/barcodes/symbology_table.h"
#include "protocol/record_layouts.h"

namespace ziva::preview {
namespace {

namespace layout = protocol::layout;

// Fixed-width decimal field of a record, read as the C library's atoi reads
// it; missing characters read as nothing.
int number(std::string_view record, layout::Field field) {
  // Leading blanks are skipped, one sign is read, and digits are read until the first non-digit,
  // so "  -12x" gives -12 and an empty or non-numeric field gives 0.
  std::string_view f = layout::field(record, field);
  std::size_t i = 0;
  while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
  bool negative = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
  int v = 0;
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i) v = v * 10 + (f[i] - '0');
  return negative ? -v : v;
}

// Where a field stands: an anchor corner on the canvas and a rotation in
// quarter turns clockwise. Field coordinates run u along the symbol and v
// down its height, from the anchor.
class FieldFrame {
 public:
  FieldFrame(Canvas &canvas, int x, int y, int fieldRotation, int printerRotation, BarcodeBox *box)
      : canvas_(canvas), box_(box) {
    // The double modulo keeps negative sums in 0..3, so -1 becomes 3. Only a half-turn printer
    // rotation moves the anchor; quarter turns leave x and y as given.
    int printer = ((printerRotation % 4) + 4) % 4;
    rotation_ = (((fieldRotation + printerRotation) % 4) + 4) % 4;
    // A printer turned upside down places fields from the opposite corner.
    ax_ = printer == 2 ? canvas.width() - x : x;
    ay_ = printer == 2 ? canvas.height() - y : y;
  }

  // Quarter turns swap w and h. With rotation 1, anchor (100,50), u=10, v=0, w=3 and h=40, the
  // call fills x=60, y=60 with size 40x3, so u runs down the canvas and v runs leftward.
  void fill(int u, int v, int w, int h) {
    switch (rotation_) {
      case 0: put(ax_ + u, ay_ + v, w, h); break;
      case 1: put(ax_ - (v + h), ay_ + u, h, w); break;
      case 2: put(ax_ - (u + w), ay_ - (v + h), w, h); break;
      default: put(ax_ + v, ay_ - (u + w), h, w); break;
    }
  }

  // The bars of a linear symbol at u offsets, each `height` dots tall.
  // Upright or upside down, the module row is built once and repeated down
  // the field in bands of at most 16 dot rows; turned a quarter, each bar is
  // one run along the canvas rows.
  void bars(const std::vector<std::pair<int, int>> &bars, int height) {
    if (height <= 0) return;
    // Turned bars lie along canvas rows, so no single dot row repeats down the field and each bar
    // is filled on its own.
    if (rotation_ % 2 == 1) {
      for (auto [u, w] : bars) fill(u, 0, w, height);
      return;
    }
    // The scratch row is as wide as the canvas. left and right track the dot columns the bars
    // cover, which limits the words copied per row.
    Canvas row(canvas_.width(), 1);
    int left = canvas_.width(), right = -1;
    for (auto [u, w] : bars) {
      int x = rotation_ == 0 ? ax_ + u : ax_ - (u + w);
      row.fillRect(x, 0, w, 1);
      left = std::min(left, x);
      right = std::max(right, x + w - 1);
    }
    int top = rotation_ == 0 ? ay_ : ay_ - height;
    if (box_) {
      for (auto [u, w] : bars) box_->add(rotation_ == 0 ? ax_ + u : ax_ - (u + w), top, w, height);
    }
    // With no bars, or with every bar left of column 0, there is nothing to copy. The box has
    // already been updated at this point.
    if (right < 0) return;
    const uint16_t *pattern = row.words().data();
    // Each canvas word holds 16 dots. Bars covering columns 35..70 copy words 2..4, and a negative
    // left edge is clamped to word 0.
    int first = std::max(left, 0) / 16, last = right / 16;
    constexpr int kBand = 16;
    for (int band = 0; band < height; band += kBand)
      for (int v = band; v < std::min(height, band + kBand); ++v)
        canvas_.orRow(top + v, pattern, first, last);
  }

  // Each dark dot goes through fill, so the text turns and mirrors with the field exactly as the
  // bars do.
  void strip(const TextStrip &t, int u0, int v0) {
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x)
        if (t.dots[static_cast<std::size_t>(y) * t.width + x]) fill(u0 + x, v0 + y, 1, 1);
  }

 private:
  void put(int x, int y, int w, int h) {
    canvas_.fillRect(x, y, w, h);
    if (box_) box_->add(x, y, w, h);
  }

  Canvas &canvas_;
  BarcodeBox *box_;
  int ax_ = 0, ay_ = 0, rotation_ = 0;
};

constexpr int kTextGap = 2;

// Renders the human-readable line before anything is drawn, so that a font
// failure leaves the field out entirely.
int prepareText(const BarcodeContext &context, bool wanted, std::string_view text, int heightDots,
                TextStrip &strip) {
  // The strip is reset first, so every early return leaves an empty strip, which draws nothing.
  strip = {};
  if (!wanted || text.empty() || !context.renderText) return barcode_error::kOk;
  int rc = context.renderText(text, heightDots, strip);
  // Font failures pass through unchanged, and callers return them before anything is drawn.
  if (rc != 0) return rc;
  if (strip.width < 0 || strip.height < 0 ||
      strip.dots.size() < static_cast<std::size_t>(strip.width) * static_cast<std::size_t>(strip.height)) {
    strip = {};  // a malformed strip prints nothing rather than reading past it
  }
  return barcode_error::kOk;
}

// Narrow 3 gives 8 for selector 1 (7.5 rounded up), 6 for selector 2 and 9 for any other selector.
int wideWidth(int narrow, int ratioSelector) {
  switch (ratioSelector) {
    case 1: return (narrow * 5 + 1) / 2;  // 5:2
    case 2: return narrow * 2;
    default: return narrow * 3;
  }
}

// EAN and UPC with their retail text: digit groups under the bars (the
// add-on's above it), guard bars reaching down beside the digits.
int drawRetail(Canvas &canvas, int x, int y, int rotation, int module, int height, int textHeight,
               const LinearSymbol &symbol, const BarcodeContext &context, BarcodeBox *box) {
  // Every group's text is rendered before any bar, so a font failure leaves the field undrawn.
  std::vector<TextStrip> strips(symbol.groups.size());
  int digitsHeight = 0;
  for (std::size_t g = 0; g < symbol.groups.size(); ++g) {
    if (int rc = prepareText(context, true, symbol.groups[g].digits, textHeight, strips[g])) return rc;
    digitsHeight = std::max(digitsHeight, strips[g].height);
  }
  // Guard bars reach past the normal bars by the gap plus half the digit height. Height 100 with
  // 20-dot digits gives 112.
  const int guardBottom = height + kTextGap + digitsHeight / 2;
  // Bars with reach 2 start below the text placed above them. Digits 20 dots tall give a top of
  // 22, capped at height-1.
  const int addOnTop = std::min(digitsHeight + kTextGap, height - 1);
  const int barsLeft = symbol.quietLeft * module;
  FieldFrame frame(canvas, x, y, rotation, context.printerRotation, box);
  int u = barsLeft;
  for (std::size_t i = 0; i < symbol.elements.size(); ++i) {
    const int w = symbol.elements[i] * module;
    const uint8_t reach = i < symbol.reach.size() ? symbol.reach[i] : 0;
    // Even elements are bars and odd elements are spaces that only advance u. A bar without a
    // reach entry is drawn at full height.
    if (i % 2 == 0) {
      if (reach == 2)
        frame.fill(u, addOnTop, w, guardBottom - addOnTop);
      else
        frame.fill(u, 0, w, reach == 1 ? guardBottom : height);
    }
    u += w;
  }
  for (std::size_t g = 0; g < symbol.groups.size(); ++g) {
    const auto &group = symbol.groups[g];
    // Text is centred in its group's module span. With module 2, group.module 3 and width 42, the
    // span is 84 dots; a 60-dot strip gives u0 = barsLeft + 6 + 12.
    const int u0 = barsLeft + group.module * module + (group.width * module - strips[g].width) / 2;
    frame.strip(strips[g], u0, group.above ? 0 : height + kTextGap);
  }
  return barcode_error::kOk;
}

int drawLinear(Canvas &canvas, std::string_view rec, const Symbology &sym, const BarcodeContext &context,
               BarcodeBox *box) {
  namespace f = layout::linear_barcode;
  // The record must reach the data offset, but the data itself may be empty; encode decides
  // whether that is valid.
  if (rec.size() < f::kData.offset) return barcode_error::kInvalidData;
  int x = number(rec, f::kX), y = number(rec, f::kY), height = number(rec, f::kHeight);
  int rotation = number(rec, f::kRotation), narrow = number(rec, f::kNarrow), ratio = number(rec, f::kRatio);
  bool humanReadable = number(rec, f::kReadable) != 0;
  SymbolOptions options{number(rec, f::kCheck)};
  std::string_view data = rec.substr(f::kData.offset);

  LinearSymbol symbol;
  // A narrow width of zero or less is rejected before any width is computed.
  if (narrow <= 0 || !sym.encode(data, options, symbol)) return barcode_error::kInvalidData;

  int wide = wideWidth(narrow, ratio);
  // The total width, quiet zones included, is summed in long. Two-width symbols draw element 2 as
  // wide and every other element as narrow; the rest multiply the element by narrow.
  long width = static_cast<long>(symbol.quietLeft + symbol.quietRight) * narrow;
  for (uint8_t e : symbol.elements)
    width += symbol.twoWidth ? (e == 2 ? wide : narrow) : static_cast<long>(e) * narrow;
  if (width > kMaxBarcodeWidthDots) return barcode_error::kSymbolTooWide;

  // Narrow 1 gives 12 dot rows, 4 gives 36, and 12 or more gives 90.
  const int textHeight = std::clamp(narrow * 9, 12, 90);
  const int barsLeft = symbol.quietLeft * narrow;
  const long barsWidth = width - static_cast<long>(symbol.quietLeft + symbol.quietRight) * narrow;
  if (humanReadable && !symbol.groups.empty())
    return drawRetail(canvas, x, y, rotation, narrow, height, textHeight, symbol, context, box);

  TextStrip text;
  if (int rc = prepareText(context, humanReadable, symbol.text, textHeight, text)) return rc;

  std::vector<std::pair<int, int>> bars;
  bars.reserve(symbol.elements.size() / 2 + 1);
  int u = barsLeft;
  for (std::size_t i = 0; i < symbol.elements.size(); ++i) {
    uint8_t e = symbol.elements[i];
    int w = symbol.twoWidth ? (e == 2 ? wide : narrow) : e * narrow;
    // Only bars are kept, as (u, width) pairs, for FieldFrame::bars.
    if (i % 2 == 0) bars.emplace_back(u, w);
    u += w;
  }
  FieldFrame frame(canvas, x, y, rotation, context.printerRotation, box);
  frame.bars(bars, height);
  // Centred on the bars, not on the quiet zones.
  frame.strip(text, barsLeft + static_cast<int>(barsWidth - text.width) / 2, height + kTextGap);
  return barcode_error::kOk;
}

int drawDataMatrix(Canvas &canvas, std::string_view rec, const BarcodeContext &context, BarcodeBox *box) {
  namespace f = layout::datamatrix_barcode;
  // Encoder codes, and the local kNoData and kTooLarge, all map to 2000 + code.
  auto failed = [](int code) { return barcode_error::kDataMatrixBase + code; };
  // Unlike the linear check, this one needs at least one data character after the offset.
  if (rec.size() <= f::kData.offset) return failed(dm_status::kNoData);
  DataMatrixOptions o;
  int x = number(rec, f::kX), y = number(rec, f::kY);
  o.sizeSelector = number(rec, f::kSizeSelector);
  o.scheme = number(rec, f::kScheme);
  o.rotation = 0;  // the field turns the upright symbol itself
  int rotation = number(rec, f::kRotation);
  o.humanReadable = number(rec, f::kReadable);
  o.moduleSize = number(rec, f::kModuleSize);
  o.moduleHeight = number(rec, f::kModuleHeight);
  o.quietZone = number(rec, f::kQuietZone);
  o.reserved = number(rec, f::kReserved);
  std::string_view data = rec.substr(f::kData.offset);

  ModuleMatrix m;
  // A memo in the context is used when present; otherwise the symbol is encoded directly. Any
  // non-zero result is a failure.
  if (int rc = context.dataMatrix ? context.dataMatrix->encode(data, o, m) : encodeDataMatrix(data, o, m))
    return failed(rc);
  // A module height of zero or less gives square modules.
  int mw = o.moduleSize, mh = o.moduleHeight > 0 ? o.moduleHeight : o.moduleSize;
  if (static_cast<long>(m.cols) * mw > kMaxBarcodeWidthDots ||
      static_cast<long>(m.rows) * mh > kMaxBarcodeWidthDots)
    return failed(dm_status::kTooLarge);

  TextStrip text;
  // The raw data is the text. Its height is four times the module size, clamped to 12..90.
  if (int rc = prepareText(context, o.humanReadable != 0, data, std::clamp(mw * 4, 12, 90), text)) return rc;

  FieldFrame frame(canvas, x, y, rotation, context.printerRotation, box);
  for (int r = 0; r < m.rows; ++r) {
    // Runs of dark modules in a row become one rectangle.
    for (int c = 0; c < m.cols;) {
      if (!m.dark(r, c)) {
        ++c;
        continue;
      }
      int start = c;
      while (c < m.cols && m.dark(r, c)) ++c;
      frame.fill(start * mw, r * mh, (c - start) * mw, mh);
    }
  }
  // The text is centred under the matrix, one gap below its last module row.
  frame.strip(text, (m.cols * mw - text.width) / 2, m.rows * mh + kTextGap);
  return barcode_error::kOk;
}

}  // namespace

void BarcodeBox::add(int x, int y, int w, int h) {
  // Empty rectangles never grow the box.
  if (w <= 0 || h <= 0) return;
  // right below left marks a box with nothing in it yet, so the first rectangle replaces it
  // instead of being joined with the origin.
  if (right < left) {
    left = x;
    top = y;
    right = x + w;
    bottom = y + h;
    return;
  }
  left = std::min(left, x);
  top = std::min(top, y);
  right = std::max(right, x + w);
  bottom = std::max(bottom, y + h);
}

int drawBarcodeField(Canvas &canvas, std::string_view record, const BarcodeContext &context,
                     BarcodeBox *box) {
  // One leading B or b is dropped, and trailing CR and LF are removed so the data ends where the
  // line's content ends.
  if (!record.empty() && (record.front() == 'B' || record.front() == 'b')) record.remove_prefix(1);
  while (!record.empty() && (record.back() == '\n' || record.back() == '\r')) record.remove_suffix(1);
  // The record must start with two digits to select a symbology.
  if (record.size() < 2) return barcode_error::kNoSymbology;
  for (int k = 0; k < 2; ++k)
    if (record[k] < '0' || record[k] > '9') return barcode_error::kNoSymbology;
  const Symbology *sym = findSymbology(number(record, layout::linear_barcode::kType));
  // An unknown number or a None kind both report 1048.
  if (!sym || sym->kind == SymbolKind::None) return barcode_error::kNoSymbology;
  if (sym->kind == SymbolKind::DataMatrix) return drawDataMatrix(canvas, record, context, box);
  return drawLinear(canvas, record, *sym, context, box);
}

}  // namespace ziva::preview
