// The fixed-width fields of the printer's commands and format records, one
// table per record kind. Offsets count from the first character after the
// command's letters (after "T" for a text field, after "GV" for a graphic
// download), so a record and the command that stores it share one table.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace ziva::protocol::layout {

// The width of a field that runs to the record's end.
inline constexpr std::size_t kRest = std::string_view::npos;

struct Field {
  std::size_t offset;
  std::size_t width;

  constexpr std::size_t end() const { return width == kRest ? kRest : offset + width; }
};

// The field as far as the record holds it; empty when the record ends before it.
constexpr std::string_view field(std::string_view record, Field f) {
  return f.offset >= record.size() ? std::string_view() : record.substr(f.offset, f.width);
}

// Each field starts where the one before it ends: a table with a gap or an
// overlap does not compile.
constexpr bool contiguous(std::initializer_list<Field> fields) {
  std::size_t at = 0;
  for (const Field &f : fields) {
    if (f.offset != at) return false;
    at = f.end();
  }
  return true;
}

// A command whose only parameter is a store file name ("F", "S", "DF", ...).
namespace file_name {
inline constexpr Field kName{0, 15};
}

// "A" font download.
namespace font_download {
inline constexpr Field kName{0, 10}, kNumber{10, 2}, kLength{12, 6};
static_assert(contiguous({kName, kNumber, kLength}));
}  // namespace font_download

// "H" download of a file of any type.
namespace file_download {
inline constexpr Field kName{0, 15}, kType{15, 1}, kLength{16, 6};
static_assert(contiguous({kName, kType, kLength}));
}  // namespace file_download

// "GV" graphic download and "UV" graphic update: the header is width,
// height, "0" and the 6-digit length L, which ends the line.
namespace graphic_download {
inline constexpr Field kName{0, 10}, kHeader{10, kRest};
static_assert(contiguous({kName, kHeader}));
}  // namespace graphic_download

// "V" graphic embedded in a format, as the format stores it: the size
// (width, height, "0") blank-padded to its width, then L.
namespace embedded_graphic {
inline constexpr Field kName{0, 10}, kSize{10, 9}, kLength{19, 6};
static_assert(contiguous({kName, kSize, kLength}));
}  // namespace embedded_graphic

// "Q" in a format and "GQ".
namespace quantity {
inline constexpr Field kQuantity{0, 6};
}

// "T" text field; also the rest of a "Y" field.
namespace text_field {
inline constexpr Field kFont{0, 10}, kX{10, 4}, kY{14, 4}, kSize{18, 2}, kRotation{20, 1}, kSwitch{21, 1},
    kFlag{22, 1}, kText{23, kRest};
static_assert(contiguous({kFont, kX, kY, kSize, kRotation, kSwitch, kFlag, kText}));

// The optional part in front of the text: SOH, width scale in percent, one unused character.
inline constexpr Field kSoh{0, 1}, kScale{1, 3}, kUnused{4, 1}, kScaledText{5, kRest};
static_assert(contiguous({kSoh, kScale, kUnused, kScaledText}));
}  // namespace text_field

// "Y" text field, second mode: a "T" field after two digits.
namespace second_text_field {
inline constexpr Field kAlignment{0, 1}, kReverse{1, 1}, kTextField{2, kRest};
static_assert(contiguous({kAlignment, kReverse, kTextField}));
}  // namespace second_text_field

// "L" line or box.
namespace line_box {
inline constexpr Field kX{0, 4}, kY{4, 4}, kWidth{8, 4}, kHeight{12, 4}, kThickness{16, 4}, kFill{20, 4};
static_assert(contiguous({kX, kY, kWidth, kHeight, kThickness, kFill}));
}  // namespace line_box

// "W" graphic placement.
namespace graphic_placement {
inline constexpr Field kName{0, 10}, kX{10, 4}, kY{14, 4}, kRotation{18, 1}, kScale{19, 1};
static_assert(contiguous({kName, kX, kY, kRotation, kScale}));
}  // namespace graphic_placement

// "B" barcode field of a linear symbology (types 0..19).
namespace linear_barcode {
inline constexpr Field kType{0, 2}, kX{2, 4}, kY{6, 4}, kHeight{10, 4}, kRotation{14, 1}, kNarrow{15, 1},
    kRatio{16, 1}, kReadable{17, 1}, kCheck{18, 1}, kOption{19, 1}, kData{20, kRest};
static_assert(contiguous({kType, kX, kY, kHeight, kRotation, kNarrow, kRatio, kReadable, kCheck, kOption,
                          kData}));
}  // namespace linear_barcode

// "B" barcode field of type 20, Data Matrix.
namespace datamatrix_barcode {
inline constexpr std::string_view kTypeCode = "20";
inline constexpr Field kType{0, 2}, kX{2, 4}, kY{6, 4}, kSizeSelector{10, 2}, kScheme{12, 1},
    kRotation{13, 1}, kReadable{14, 1}, kOption{15, 1}, kModuleSize{16, 2}, kModuleHeight{18, 2},
    kQuietZone{20, 2}, kReserved{22, 2}, kData{24, kRest};
static_assert(contiguous({kType, kX, kY, kSizeSelector, kScheme, kRotation, kReadable, kOption, kModuleSize,
                          kModuleHeight, kQuietZone, kReserved, kData}));
}  // namespace datamatrix_barcode

}  // namespace ziva::protocol::layout
