/*
 * Wraps the libdmtx encoder. encodeDataMatrix checks the option selectors and maps them to libdmtx
 * size and scheme constants. It encodes at one pixel per module with no margin, then copies the
 * 8-bit image into a ModuleMatrix in which black pixels become 1. DataMatrixMemo keeps results
 * keyed by data and selectors in a ring of kSymbols entries, and rotateMatrix turns a finished
 * matrix by quarter turns.
 */
#include "preview/barcodes/datamatrix.h"

#include <dmtx.h>

#include <new>

namespace ziva::preview {
namespace {

constexpr int kSquareSizes = 24;
constexpr int kRectSizes = 6;
// Selector 31 asks for the smallest rectangle; selectors 1..30 name fixed sizes.
constexpr int kRectAutoSelector = kSquareSizes + kRectSizes + 1;

// Destroys the encoder on every return path, including a bad_alloc thrown after creation.
struct EncoderHandle {
  DmtxEncode *enc = dmtxEncodeCreate();
  ~EncoderHandle() {
    if (enc) dmtxEncodeDestroy(&enc);
  }
};

}  // namespace

int encodeDataMatrix(std::string_view data, const DataMatrixOptions &o, ModuleMatrix &out) {
  out = {};
  if (data.empty()) return dm_status::kNoData;
  int sizeRequest;
  if (o.sizeSelector == 0) {
    sizeRequest = DmtxSymbolSquareAuto;
  } else if (o.sizeSelector >= 1 && o.sizeSelector <= kSquareSizes + kRectSizes) {
    // Fixed sizes map onto consecutive libdmtx size constants from 10x10 onward, so selector 25
    // gives DmtxSymbol10x10 + 24.
    sizeRequest = DmtxSymbol10x10 + o.sizeSelector - 1;
  } else if (o.sizeSelector == kRectAutoSelector) {
    sizeRequest = DmtxSymbolRectAuto;
  } else {
    return dm_status::kBadSize;
  }
  constexpr int kSmallestScheme = 7;
  if (o.scheme < 0 || o.scheme > kSmallestScheme) return dm_status::kBadScheme;
  // Selectors 0 and 1 both mean ASCII, selectors 2..6 are offsets from ASCII (3 gives
  // DmtxSchemeAscii + 2), and 7 asks libdmtx for the best scheme.
  int scheme = o.scheme == kSmallestScheme ? DmtxSchemeAutoBest
               : o.scheme == 0             ? DmtxSchemeAscii
                                           : DmtxSchemeAscii + o.scheme - 1;
  if (o.rotation < 0 || o.rotation > 3) return dm_status::kBadRotation;
  // The module width is only range-checked here; encoding itself always uses one pixel per module.
  if (o.moduleSize < 1 || o.moduleSize > 99) return dm_status::kBadModuleSize;

  try {
    EncoderHandle h;
    if (!h.enc) return dm_status::kOutOfMemory;
    dmtxEncodeSetProp(h.enc, DmtxPropPixelPacking, DmtxPack8bppK);
    dmtxEncodeSetProp(h.enc, DmtxPropModuleSize, 1);
    dmtxEncodeSetProp(h.enc, DmtxPropMarginSize, 0);
    dmtxEncodeSetProp(h.enc, DmtxPropScheme, scheme);
    dmtxEncodeSetProp(h.enc, DmtxPropSizeRequest, sizeRequest);
    // The encoder takes a non-const buffer; give it a copy.
    std::vector<unsigned char> bytes(data.begin(), data.end());
    if (dmtxEncodeDataMatrix(h.enc, static_cast<int>(bytes.size()), bytes.data()) != DmtxPass) {
      return dm_status::kDataDoNotFit;
    }
    // The chosen size index gives the symbol's rows and columns. The image must match them exactly
    // before its pixels can be read as modules.
    int sizeIdx = h.enc->region.sizeIdx;
    int rows = dmtxGetSymbolAttribute(DmtxSymAttribSymbolRows, sizeIdx);
    int cols = dmtxGetSymbolAttribute(DmtxSymAttribSymbolCols, sizeIdx);
    const DmtxImage *img = h.enc->image;
    // At one pixel a module and no margin the encoder's own picture is the
    // module matrix; reading it is far cheaper than asking module by module.
    if (rows <= 0 || cols <= 0 || !img || img->width != cols || img->height != rows ||
        img->bytesPerPixel != 1)
      return dm_status::kEncoderFailed;
    out.rows = rows;
    out.cols = cols;
    out.modules.assign(static_cast<std::size_t>(rows) * cols, 0);
    for (int r = 0; r < rows; ++r) {
      const unsigned char *line = img->pxl + static_cast<std::size_t>(r) * img->rowSizeBytes;
      for (int c = 0; c < cols; ++c)
        out.modules[static_cast<std::size_t>(r) * cols + c] = line[c] == 0 ? 1 : 0;
    }
  } catch (const std::bad_alloc &) {
    // The matrix is cleared so that a partly filled one never reaches the caller.
    out = {};
    return dm_status::kOutOfMemory;
  }
  return dm_status::kOk;
}

int DataMatrixMemo::encode(std::string_view data, const DataMatrixOptions &o, ModuleMatrix &out) {
  // Only these selectors reach the encoder or its checks.
  auto same = [&](const Symbol &s) {
    return s.options.sizeSelector == o.sizeSelector && s.options.scheme == o.scheme &&
           s.options.rotation == o.rotation && s.options.moduleSize == o.moduleSize && s.data == data;
  };
  // A linear search over at most 16 entries. A hit returns the stored status as well, so failed
  // encodings are remembered too.
  for (const Symbol &s : symbols_)
    if (same(s)) {
      out = s.modules;
      return s.status;
    }
  const int status = encodeDataMatrix(data, o, out);
  try {
    Symbol s{std::string(data), o, status, out};
    // The vector fills up to kSymbols, and after that next_ walks round it, replacing the oldest
    // entry.
    if (symbols_.size() < kSymbols) {
      symbols_.push_back(std::move(s));
    } else {
      symbols_[next_] = std::move(s);
      next_ = (next_ + 1) % kSymbols;
    }
  } catch (const std::bad_alloc &) {
    // Not kept: the next field encodes it again.
  }
  return status;
}

ModuleMatrix rotateMatrix(const ModuleMatrix &m, int quarterTurns) {
  // Reduces any turn count to 0..3, so -1 becomes 3 and 5 becomes 1.
  int t = ((quarterTurns % 4) + 4) % 4;
  if (t == 0) return m;
  ModuleMatrix r;
  r.rows = t == 2 ? m.rows : m.cols;
  r.cols = t == 2 ? m.cols : m.rows;
  r.modules.assign(m.modules.size(), 0);
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.cols; ++x) {
      int ny, nx;
      if (t == 1) {
        // A clockwise quarter turn sends (y, x) to (x, rows-1-y). For example, the top-left module
        // of a 2x3 matrix lands at (0, 1) of the 3x2 result.
        ny = x, nx = m.rows - 1 - y;
      } else if (t == 2) {
        ny = m.rows - 1 - y, nx = m.cols - 1 - x;
      } else {
        ny = m.cols - 1 - x, nx = y;
      }
      r.modules[static_cast<std::size_t>(ny) * r.cols + nx] =
          m.modules[static_cast<std::size_t>(y) * m.cols + x];
    }
  }
  return r;
}

}  // namespace ziva::preview
