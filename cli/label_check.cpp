#include "label_check.h"

#include "cli.h"
#include "label_preview.h"

#include "preview/barcodes/symbology_table.h"
#include "protocol/record_layouts.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace ziva_cli {

namespace {

using ZXing::BarcodeFormat;
using namespace ziva::preview;

// How a symbology's decoded data relates to the data the printer was given.
enum class Rule {
  Exact,
  CheckAdded,   // the printer appends check characters
  Code128,      // set and function tokens are not data
  LeadingZero,  // Interleaved 2 of 5: a 0 in front for an even count, then the check
  Hibc,         // "+" in front, upper case, then the check
  UpcE,         // read as UPC-E, given as UPC-A or UPC-E digits
};

struct DecoderRow {
  int type;
  BarcodeFormat format;  // None: no decoder reads it
  Rule rule;
};

// Each symbology type of the printer, with the decoder's format for it.
constexpr DecoderRow kDecoders[] = {
    {0, BarcodeFormat::EAN8, Rule::CheckAdded},   {1, BarcodeFormat::EAN13, Rule::CheckAdded},
    {2, BarcodeFormat::Code128, Rule::Code128},   {3, BarcodeFormat::UPCA, Rule::CheckAdded},
    {4, BarcodeFormat::UPCE, Rule::UpcE},         {5, BarcodeFormat::Code39, Rule::CheckAdded},
    {6, BarcodeFormat::Code128, Rule::Code128},   {7, BarcodeFormat::ITF, Rule::LeadingZero},
    {8, BarcodeFormat::Code39, Rule::CheckAdded}, {9, BarcodeFormat::Codabar, Rule::CheckAdded},
    {10, BarcodeFormat::None, Rule::Exact},       {11, BarcodeFormat::Code93, Rule::Exact},
    {12, BarcodeFormat::Code93, Rule::Exact},     {13, BarcodeFormat::Code128, Rule::CheckAdded},
    {14, BarcodeFormat::Code39, Rule::Hibc},      {15, BarcodeFormat::UPCE, Rule::UpcE},
    {16, BarcodeFormat::UPCE, Rule::UpcE},        {kDataMatrixType, BarcodeFormat::DataMatrix, Rule::Exact},
};

// White around a 2-D symbol's box: the decoders want a quiet zone, and the
// box holds only the printed dots.
constexpr int kMargin = 24;
constexpr int kPadding = 32;
constexpr int kMaxCheckChars = 2;
// A linear symbol needs ten narrow modules of white before and after its
// bars (Code 128, Code 39, Interleaved 2 of 5; more than the seven of EAN's
// right side), a Data Matrix one module all round.
constexpr int kLinearQuietModules = 10;
constexpr int kMatrixQuietModules = 1;
// Scan lines across the bar height, in tenths from the side the bars start
// on: near the top, the middle and near the bottom, and between them.
constexpr int kScanTenths[] = {1, 3, 5, 7, 9};
// A scan line is handed to the decoder as a picture this many rows high.
constexpr int kStripRows = 8;

const DecoderRow *decoderFor(int type) {
  for (const DecoderRow &row : kDecoders)
    if (row.type == type) return &row;
  return nullptr;
}

bool startsWithPlusCheck(const QByteArray &decoded, const QByteArray &expected) {
  return decoded.startsWith(expected) && decoded.size() - expected.size() <= kMaxCheckChars;
}

// UPC-E's eight digits as the UPC-A number they stand for.
QByteArray upcEToA(const QByteArray &e) {
  if (e.size() != 8) return e;
  const QByteArray d = e.mid(1, 6);
  const char last = d[5];
  QByteArray body;
  if (last <= '2')
    body = d.left(2) + last + "0000" + d.mid(2, 3);
  else if (last == '3')
    body = d.left(3) + "00000" + d.mid(3, 2);
  else if (last == '4')
    body = d.left(4) + "00000" + d.mid(4, 1);
  else
    body = d.left(5) + "0000" + last;
  return e.left(1) + body + e.right(1);
}

bool matches(Rule rule, const QByteArray &data, const QByteArray &decoded) {
  switch (rule) {
    case Rule::Exact: return decoded == data;
    case Rule::CheckAdded: return startsWithPlusCheck(decoded, data);
    case Rule::Code128: {
      QByteArray expected;
      for (char c : data) {
        const auto b = static_cast<unsigned char>(c);
        // Code set choices, shift and function characters steer the
        // symbol; a decoder gives FNC1 inside the data as GS.
        if ((b >= 141 && b <= 144) || b == 128 || b == 129 || b == 157) continue;
        if (b == 127) {
          if (!expected.isEmpty()) expected += '\x1d';
          continue;
        }
        expected += c;
      }
      return decoded == expected;
    }
    case Rule::LeadingZero:
      return startsWithPlusCheck(decoded, data) || startsWithPlusCheck(decoded, '0' + data);
    case Rule::Hibc: return startsWithPlusCheck(decoded, '+' + data.toUpper());
    case Rule::UpcE: {
      const QByteArray asA = upcEToA(decoded);
      // Given with or without the number system digit, as UPC-E or UPC-A digits.
      return startsWithPlusCheck(decoded, data) || startsWithPlusCheck(decoded.mid(1), data) ||
             startsWithPlusCheck(asA, data) || startsWithPlusCheck(asA.mid(1), data);
    }
  }
  return false;
}

// A fixed-width decimal field of the record, as the printer reads it.
int numberIn(std::string_view record, ziva::protocol::layout::Field field) {
  const std::string_view f = ziva::protocol::layout::field(record, field);
  int v = 0;
  for (char c : f) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::vector<FieldRect> inkOf(const FieldEvent &event) {
  const FieldRect &r = event.rect;
  if (r.width <= 0 || r.height <= 0) return {};
  if (event.kind != FieldKind::kLineBox) return {r};
  // A hollow box puts dots only on its sides, as the painter draws it.
  const int t = std::max(event.thickness, 1);
  if (event.fill == 1 || 2 * t >= r.width || 2 * t >= r.height) return {r};
  return {{r.x, r.y, r.width, t},
          {r.x, r.y + r.height - t, r.width, t},
          {r.x, r.y + t, t, r.height - 2 * t},
          {r.x + r.width - t, r.y + t, t, r.height - 2 * t}};
}

bool intersects(const FieldRect &a, const FieldRect &b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool printed(const LabelField &f) { return f.error == 0 && f.rect.width > 0 && f.rect.height > 0; }

// The box with the symbol's quiet zone: along the bars' run for a linear
// symbol, all round for a 2-D one.
FieldRect withQuietZone(const LabelField &f) {
  FieldRect r = f.rect;
  const bool matrix = f.type == kDataMatrixType;
  const int q = f.module * (matrix ? kMatrixQuietModules : kLinearQuietModules);
  const bool alongX = matrix || f.quarterTurns % 2 == 0;
  const bool alongY = matrix || f.quarterTurns % 2 == 1;
  if (alongX) {
    r.x -= q;
    r.width += 2 * q;
  }
  if (alongY) {
    r.y -= q;
    r.height += 2 * q;
  }
  return r;
}

QList<Overlap> overlapsOf(const LabelField &barcode, const QList<LabelField> &fields, qsizetype self) {
  QList<Overlap> out;
  if (!printed(barcode)) return out;
  const FieldRect zone = withQuietZone(barcode);
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const LabelField &other = fields.at(i);
    if (i == self || !printed(other)) continue;
    bool inBox = false, inZone = false;
    for (const FieldRect &ink : other.ink) {
      inBox = inBox || intersects(ink, barcode.rect);
      inZone = inZone || intersects(ink, zone);
    }
    if (inBox || inZone) out.append({other, !inBox});
  }
  return out;
}

ZXing::DecodeHints hintsFor(const DecoderRow &row, const LabelField &field) {
  ZXing::DecodeHints hints;
  hints.setFormats(row.format);
  hints.setTryHarder(true);
  hints.setReturnCodabarStartEnd(true);
  hints.setTryCode39ExtendedMode(field.type == 8);
  return hints;
}

QByteArray bytesOf(const ZXing::Result &r) {
  const auto &bytes = r.bytes();
  return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Reads one scan line: the dots under it from the quiet zone before the
// bars to the one after them, in the direction the symbol runs, with the
// rest of the label's dots there as a scanner sees them.
ScanLine readScanLine(const Canvas &canvas, const LabelField &field, const DecoderRow &row, int v) {
  const FieldRect &r = field.rect;
  const int q = field.module * kLinearQuietModules;
  const int turns = field.quarterTurns;
  const bool upright = turns % 2 == 0;
  const int across = upright ? r.height : r.width;
  const int height = std::clamp(field.barHeight > 0 ? field.barHeight : across, 1, across);
  ScanLine scan;
  // The bars start at the field's anchor side: the top, right, bottom or
  // left of the box for 0 to 3 quarter turns.
  const int offset = std::clamp(height * v / 10, 0, height - 1);
  switch (turns) {
    case 0: scan.at = r.y + offset; break;
    case 1: scan.at = r.x + r.width - 1 - offset; break;
    case 2: scan.at = r.y + r.height - 1 - offset; break;
    default: scan.at = r.x + offset; break;
  }
  const int first = (upright ? r.x : r.y) - q;
  const int length = (upright ? r.width : r.height) + 2 * q;
  const bool backwards = turns == 2 || turns == 3;
  const int width = length + 2 * kPadding;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * kStripRows, 255);
  for (int i = 0; i < length; ++i) {
    const int along = backwards ? first + length - 1 - i : first + i;
    const bool dark = upright ? canvas.dot(along, scan.at) : canvas.dot(scan.at, along);
    if (!dark) continue;
    for (int y = 0; y < kStripRows; ++y) pixels[static_cast<size_t>(y) * width + kPadding + i] = 0;
  }
  const ZXing::ImageView image(pixels.data(), width, kStripRows, ZXing::ImageFormat::Lum);
  for (const ZXing::Result &result : ZXing::ReadBarcodes(image, hintsFor(row, field))) {
    if (!result.isValid()) continue;
    const QByteArray decoded = bytesOf(result);
    if (matches(row.rule, field.data, decoded)) {
      scan.decoded = decoded;
      scan.passed = true;
      return scan;
    }
    if (!scan.decoded) scan.decoded = decoded;
  }
  return scan;
}

// Reads a 2-D symbol as a whole: its box and a margin of the canvas, on white.
void readWhole(const Canvas &canvas, const DecoderRow &row, FieldCheck &check) {
  const FieldRect &rect = check.field.rect;
  const int left = std::max(0, rect.x - kMargin);
  const int top = std::max(0, rect.y - kMargin);
  const int right = std::min(canvas.width(), rect.x + rect.width + kMargin);
  const int bottom = std::min(canvas.height(), rect.y + rect.height + kMargin);
  check.status = CheckStatus::DoesNotRead;
  if (right <= left || bottom <= top) return;
  const int width = right - left + 2 * kPadding;
  const int height = bottom - top + 2 * kPadding;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
  for (int y = top; y < bottom; ++y) {
    uint8_t *out = pixels.data() + static_cast<size_t>(y - top + kPadding) * width + kPadding;
    for (int x = left; x < right; ++x)
      if (canvas.dot(x, y)) out[x - left] = 0;
  }
  ZXing::DecodeHints hints = hintsFor(row, check.field);
  hints.setTryRotate(true);
  const ZXing::ImageView image(pixels.data(), width, height, ZXing::ImageFormat::Lum);
  for (const ZXing::Result &r : ZXing::ReadBarcodes(image, hints)) {
    if (!r.isValid()) continue;
    const QByteArray decoded = bytesOf(r);
    check.decoded.append(decoded);
    if (matches(row.rule, check.field.data, decoded)) {
      check.status = CheckStatus::Reads;
      return;
    }
  }
  check.status = check.decoded.isEmpty() ? CheckStatus::DoesNotRead : CheckStatus::OtherData;
}

FieldCheck checkField(const Canvas &canvas, const LabelField &field) {
  FieldCheck check;
  check.field = field;
  check.symbology = symbologyName(field.type);
  if (!printed(field)) {
    check.status = CheckStatus::NotPrinted;
    return check;
  }
  const DecoderRow *row = decoderFor(field.type);
  if (!row || row->format == BarcodeFormat::None) {
    check.status = CheckStatus::NoDecoder;
    return check;
  }
  if (field.type == kDataMatrixType) {
    readWhole(canvas, *row, check);
    return check;
  }
  // A scanner on the line may cross the bars anywhere: each scan line must
  // read the printer's data.
  bool otherData = false, allRead = true;
  for (int tenths : kScanTenths) {
    const ScanLine scan = readScanLine(canvas, field, *row, tenths);
    if (scan.decoded && !check.decoded.contains(*scan.decoded)) check.decoded.append(*scan.decoded);
    otherData = otherData || (scan.decoded && !scan.passed);
    allRead = allRead && scan.passed;
    check.scanLines.append(scan);
  }
  check.status = allRead ? CheckStatus::Reads : otherData ? CheckStatus::OtherData : CheckStatus::DoesNotRead;
  return check;
}

}  // namespace

LabelField labelFieldOf(const FieldEvent &event, int error, long offset, const QByteArray &file) {
  LabelField field;
  field.kind = event.kind;
  field.storedLine = event.line;
  field.line = fileLineOf(file, offset);
  if (field.line > 0) field.offset = offset;
  field.data = QByteArray(event.data.data(), static_cast<qsizetype>(event.data.size()));
  field.rect = event.rect;
  field.ink = inkOf(event);
  field.error = error;
  if (event.kind != FieldKind::kBarcode) return field;
  // The type is the record's first two digits, as the printer reads it.
  std::string_view record = event.record;
  if (!record.empty() && (record.front() == 'B' || record.front() == 'b')) record.remove_prefix(1);
  if (record.size() >= 2 && std::isdigit(static_cast<unsigned char>(record[0])) &&
      std::isdigit(static_cast<unsigned char>(record[1])))
    field.type = (record[0] - '0') * 10 + (record[1] - '0');
  namespace layout = ziva::protocol::layout;
  int rotation = 0;
  if (field.type == kDataMatrixType) {
    rotation = numberIn(record, layout::datamatrix_barcode::kRotation);
    field.module = numberIn(record, layout::datamatrix_barcode::kModuleSize);
  } else {
    rotation = numberIn(record, layout::linear_barcode::kRotation);
    field.module = numberIn(record, layout::linear_barcode::kNarrow);
    field.barHeight = numberIn(record, layout::linear_barcode::kHeight);
  }
  field.module = std::max(field.module, 1);
  field.quarterTurns = (((rotation + event.printerRotation) % 4) + 4) % 4;
  return field;
}

QList<FieldCheck> checkLabel(const Canvas &canvas, const QList<LabelField> &fields) {
  QList<FieldCheck> checks;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (fields.at(i).kind != FieldKind::kBarcode) continue;
    FieldCheck check = checkField(canvas, fields.at(i));
    check.overlaps = overlapsOf(fields.at(i), fields, i);
    checks.append(check);
  }
  return checks;
}

QString symbologyName(int type) {
  const Symbology *symbology = findSymbology(type);
  return symbology && !symbology->name.empty()
             ? QString::fromLatin1(symbology->name.data(), static_cast<qsizetype>(symbology->name.size()))
             : QStringLiteral("type %1").arg(type);
}

QString describeField(const LabelField &field) {
  const QString what = field.kind == FieldKind::kBarcode ? symbologyName(field.type)
                                                         : QString::fromLatin1(fieldKindName(field.kind));
  const QString where = field.line > 0 ? QStringLiteral("line %1").arg(field.line)
                                       : QStringLiteral("stored line %1").arg(field.storedLine);
  if (field.kind == FieldKind::kLineBox) return QStringLiteral("%1 (line or box)").arg(where);
  return QStringLiteral("%1 (%2 \"%3\")").arg(where, what, tokenized(field.data));
}

QString statusText(CheckStatus status) {
  switch (status) {
    case CheckStatus::Reads: return QStringLiteral("reads");
    case CheckStatus::DoesNotRead: return QStringLiteral("does not read");
    case CheckStatus::OtherData: return QStringLiteral("reads other data");
    case CheckStatus::NotPrinted: return QStringLiteral("not printed");
    case CheckStatus::NoDecoder: return QStringLiteral("not checked: no decoder for it");
  }
  return {};
}

}  // namespace ziva_cli
