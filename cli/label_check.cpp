#include "label_check.h"

#include "preview/barcodes/symbology_table.h"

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

// White around the box: the decoders want a quiet zone, and the box holds
// only the printed dots.
constexpr int kMargin = 24;
constexpr int kPadding = 32;
constexpr int kMaxCheckChars = 2;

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

}  // namespace

std::optional<BarcodeField> barcodeOf(const FieldEvent &event, int error) {
  if (event.kind != FieldKind::kBarcode) return std::nullopt;
  BarcodeField field;
  field.line = event.line;
  field.data = QByteArray(event.data.data(), static_cast<qsizetype>(event.data.size()));
  field.rect = event.rect;
  field.error = error;
  // The type is the record's first two digits, as the printer reads it.
  std::string_view record = event.record;
  if (!record.empty() && (record.front() == 'B' || record.front() == 'b')) record.remove_prefix(1);
  if (record.size() >= 2 && std::isdigit(static_cast<unsigned char>(record[0])) &&
      std::isdigit(static_cast<unsigned char>(record[1])))
    field.type = (record[0] - '0') * 10 + (record[1] - '0');
  return field;
}

FieldCheck checkField(const Canvas &canvas, const BarcodeField &field) {
  FieldCheck check;
  check.field = field;
  const Symbology *symbology = findSymbology(field.type);
  check.symbology =
      symbology && !symbology->name.empty()
          ? QString::fromLatin1(symbology->name.data(), static_cast<qsizetype>(symbology->name.size()))
          : QStringLiteral("type %1").arg(field.type);
  if (field.error != 0 || field.rect.width <= 0 || field.rect.height <= 0) {
    check.status = CheckStatus::NotPrinted;
    return check;
  }
  const DecoderRow *row = decoderFor(field.type);
  if (!row || row->format == BarcodeFormat::None) {
    check.status = CheckStatus::NoDecoder;
    return check;
  }

  // The box and a margin of the canvas, on white.
  const int left = std::max(0, field.rect.x - kMargin);
  const int top = std::max(0, field.rect.y - kMargin);
  const int right = std::min(canvas.width(), field.rect.x + field.rect.width + kMargin);
  const int bottom = std::min(canvas.height(), field.rect.y + field.rect.height + kMargin);
  if (right <= left || bottom <= top) {
    check.status = CheckStatus::DoesNotRead;
    return check;
  }
  const int width = right - left + 2 * kPadding;
  const int height = bottom - top + 2 * kPadding;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
  for (int y = top; y < bottom; ++y) {
    uint8_t *out = pixels.data() + static_cast<size_t>(y - top + kPadding) * width + kPadding;
    for (int x = left; x < right; ++x)
      if (canvas.dot(x, y)) out[x - left] = 0;
  }

  ZXing::DecodeHints hints;
  hints.setFormats(row->format);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setReturnCodabarStartEnd(true);
  hints.setTryCode39ExtendedMode(field.type == 8);
  const ZXing::ImageView image(pixels.data(), width, height, ZXing::ImageFormat::Lum);
  for (const ZXing::Result &r : ZXing::ReadBarcodes(image, hints)) {
    if (!r.isValid()) continue;
    const auto &bytes = r.bytes();
    const QByteArray decoded(reinterpret_cast<const char *>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()));
    check.decoded.append(decoded);
    if (matches(row->rule, field.data, decoded)) {
      check.status = CheckStatus::Reads;
      return check;
    }
  }
  check.status = check.decoded.isEmpty() ? CheckStatus::DoesNotRead : CheckStatus::OtherData;
  return check;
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
