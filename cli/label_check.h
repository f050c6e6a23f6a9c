// The label check: every barcode field the emulated printer printed, read
// back from the canvas with a real decoder as a scanner on the line reads it
// (a linear symbol along scan lines across its whole bar height, a 2-D
// symbol as a whole) and compared with the data the printer drew; and every
// other field that lies across a barcode or in its quiet zone.
#pragma once

#include "preview/interpreter/field_events.h"
#include "preview/render/canvas.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace ziva_cli {

// A field the printer printed, as the check needs it.
struct LabelField {
  ziva::preview::FieldKind kind = ziva::preview::FieldKind::kText;
  int storedLine = 0;  // line of the stored format
  int line = 0;        // line of the file the user named, from 1; 0 when not in it
  long offset = -1;    // byte offset of that line's command in the file; -1 when not in it
  QByteArray data;     // text, barcode data or graphic name
  ziva::preview::FieldRect rect;
  // Where the field can put dots: its box, or a hollow box's four sides.
  std::vector<ziva::preview::FieldRect> ink;
  int error = 0;  // the printer's error for the field, 0 when printed

  // Barcodes only.
  int type = -1;         // the record's symbology type
  int quarterTurns = 0;  // of the symbol on the canvas, clockwise
  int barHeight = 0;     // dots
  int module = 1;        // narrow bar or module width in dots
};

// The field of a field event; `offset` is the report's (-1: none), `file`
// the bytes of the format file it leads into.
LabelField labelFieldOf(const ziva::preview::FieldEvent &event, int error, long offset,
                        const QByteArray &file);

enum class CheckStatus { Reads, DoesNotRead, OtherData, NotPrinted, NoDecoder };

// One scan line across a linear symbol: its canvas row (upright) or column
// (turned), and what the decoder read there.
struct ScanLine {
  int at = 0;
  std::optional<QByteArray> decoded;
  bool passed = false;
};

// Another field that lies across the barcode's box, or only in its quiet zone.
struct Overlap {
  LabelField other;
  bool quietZoneOnly = false;
};

struct FieldCheck {
  LabelField field;
  QString symbology;
  CheckStatus status = CheckStatus::DoesNotRead;
  QList<QByteArray> decoded;  // every different reading in the field's box
  QList<ScanLine> scanLines;  // linear symbols only
  QList<Overlap> overlaps;
  bool failed() const {
    return (status != CheckStatus::Reads && status != CheckStatus::NoDecoder) || !overlaps.isEmpty();
  }
};

// Checks every barcode among `fields` (all the fields of one label).
QList<FieldCheck> checkLabel(const ziva::preview::Canvas &canvas, const QList<LabelField> &fields);

QString statusText(CheckStatus status);
// "line 7 (text "Best before")", "line 3 (Code 128 "ZIVA-128")".
QString describeField(const LabelField &field);
QString symbologyName(int type);

}  // namespace ziva_cli
