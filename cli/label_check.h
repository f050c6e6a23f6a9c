// The label check: every barcode field the emulated printer printed, read
// back from the canvas with a real decoder and compared with the data the
// printer drew.
#pragma once

#include "preview/interpreter/field_events.h"
#include "preview/render/canvas.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ziva_cli {

struct BarcodeField {
  int line = 0;     // stored format line
  int type = -1;    // the record's symbology type
  QByteArray data;  // what the printer drew
  ziva::preview::FieldRect rect;
  int error = 0;  // the printer's error for the field, 0 when printed
};

// The barcode field of a field event, or nothing for another kind.
std::optional<BarcodeField> barcodeOf(const ziva::preview::FieldEvent &event, int error);

enum class CheckStatus { Reads, DoesNotRead, OtherData, NotPrinted, NoDecoder };

struct FieldCheck {
  BarcodeField field;
  QString symbology;
  CheckStatus status = CheckStatus::DoesNotRead;
  QList<QByteArray> decoded;  // what the decoder read in the field's box
  bool failed() const { return status != CheckStatus::Reads && status != CheckStatus::NoDecoder; }
};

// Reads the field's box of the canvas.
FieldCheck checkField(const ziva::preview::Canvas &canvas, const BarcodeField &field);

QString statusText(CheckStatus status);

}  // namespace ziva_cli
