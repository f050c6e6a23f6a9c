#include "protocol/record_layouts.h"

#include <gtest/gtest.h>

#include <string>

namespace ziva::protocol::layout {
namespace {

TEST(RecordLayouts, FieldsOfARecordAtItsEdges) {
  // A text field record with every fixed field and no text: its shortest.
  const std::string shortest =
      "FONT      0010002012"
      "000";
  ASSERT_EQ(shortest.size(), text_field::kText.offset);
  EXPECT_EQ(field(shortest, text_field::kFont), "FONT      ");
  EXPECT_EQ(field(shortest, text_field::kSize), "12");
  EXPECT_EQ(field(shortest, text_field::kFlag), "0");
  EXPECT_EQ(field(shortest, text_field::kText), "");
  // One character short: the last field is missing, not read from elsewhere.
  EXPECT_EQ(field(shortest.substr(0, shortest.size() - 1), text_field::kFlag), "");
  // A record that ends inside a field gives what is there.
  EXPECT_EQ(field("FONT      00", text_field::kX), "00");
  // The last field runs to the record's end, however long.
  const std::string longest = shortest + std::string(300, 'x');
  EXPECT_EQ(field(longest, text_field::kText), std::string(300, 'x'));
}

TEST(RecordLayouts, DataMatrixDataStandsAfterItsOptions) {
  EXPECT_EQ(linear_barcode::kData.offset, 20u);
  EXPECT_EQ(datamatrix_barcode::kData.offset, 24u);
  EXPECT_EQ(embedded_graphic::kLength.end(), 25u);  // the stored "V" head, without its letter
  EXPECT_EQ(text_field::kText.end(), kRest);
}

}  // namespace
}  // namespace ziva::protocol::layout
