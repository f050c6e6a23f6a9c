/*
 * Runs whole command files through PreviewPipeline and checks the result code, the picture it
 * writes, its canvas and report, and the field events the printer passes to a listener. Each test
 * builds its file from helper-made command lines and runs it with or without a reset of the
 * pipeline's stored state. Many tests compare pictures byte for byte to show that two inputs
 * render alike. The fixture writes every run to one picture path in a temporary folder, so each
 * run replaces or removes the previous picture.
 */
#include "preview/pipeline/preview_pipeline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "preview/pipeline/builtin_font.h"
#include "preview/render/text.h"
#include "preview_helpers.h"
#include "support/temp_folder.h"

namespace ziva::preview {
namespace {

using testing::cmd;
using testing::num;
using testing::padded;

// Reads in binary so pictures compare byte for byte.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PipelineTest : public ::testing::Test {
 protected:
  PreviewPipeline pipeline;
  testsupport::TempFolder folder;
  std::string picture = (folder / "picture.bmp").string();
  // Reset defaults to true, so each run starts from an empty store unless a test passes false to
  // keep downloaded graphics.
  PreviewResult run(const std::string &format, bool reset = true) {
    return pipeline.runBytes(format, picture, reset);
  }
};

// Wraps lines in a format: an "F" command with the name padded to 15 characters, each line through
// cmd, then "K".
std::string format(const std::string &name, const std::vector<std::string> &lines) {
  std::string out = cmd("F" + padded(name, 15));
  for (const auto &l : lines) out += cmd(l);
  return out + cmd("K");
}

TEST_F(PipelineTest, ResultCodesAndOutputs) {
  struct Row {
    const char *what;
    std::string file;
    int code;
  };
  const std::vector<Row> rows = {
      {"box", format("BOX", {testing::lineBox(16, 10, 40, 20, 2, 0)}), kPreviewOk},
      {"format printing nothing", format("EMPTY", {"Q000001"}), kPreviewNothingPrinted},
      {"no format definition", cmd("N"), kPreviewNothingPrinted},
      {"first letter not a letter", cmd("?"), kPreviewNotCommandFile},
      {"empty file", "", kPreviewNothingPrinted},
      {"letter after the sixth character", "     " + format("LATE", {testing::lineBox(0, 0, 9, 9, 1, 1)}),
       kPreviewNotCommandFile},
      {"lower-case first letter",
       "\x1b"
       "0fX\r\n",
       kPreviewNotCommandFile},
      {"no command at all", "hello world", kPreviewNotCommandFile},
      {"network address",
       "\x1b"
       "07,0FNET\r\n\x1b"
       "07,0" +
           testing::lineBox(0, 0, 9, 9, 1, 1) +
           "\r\n\x1b"
           "07,0K\r\n",
       kPreviewOk},
      {"last line without a line end",
       cmd("FNOEND") + cmd(testing::lineBox(0, 0, 9, 9, 1, 1)) +
           "\x1b"
           "0K",
       kPreviewOk},
      {"lines ended by CR alone",
       "\x1b"
       "0FCR\r\x1b"
       "0" +
           testing::lineBox(0, 0, 9, 9, 1, 1) +
           "\r\x1b"
           "0K\r",
       kPreviewOk},
      {"lower-case text field",
       cmd("FLOW") +
           "\x1b"
           "0t" +
           testing::textField("ARIAL", 30, 30, 20, 0, "Text").substr(1) + "\r\n" + cmd("k"),
       kPreviewOk},
      {"lower-case graphic download's block passes whole",
       cmd("N") + cmd("gv" + padded("LOGO", 10) + "000400030" + num(4, 6)) + "xxxxx" +
           format("AFTER", {testing::lineBox(0, 0, 9, 9, 1, 1)}),
       kPreviewOk},
  };
  for (const Row &r : rows) {
    // A stale file is written before every run. The exists check then shows that an ok run
    // replaces it and that every other result removes it.
    std::ofstream(picture) << "older picture";
    PreviewResult res = run(r.file);
    EXPECT_EQ(res.code, r.code) << r.what << " error " << pipeline.printer().lastError();
    EXPECT_EQ(std::filesystem::exists(picture), r.code == kPreviewOk) << r.what;
    // An ok result reports the full 1280 by 2000 canvas, and every other result reports zero.
    EXPECT_EQ(res.width, r.code == kPreviewOk ? 1280 : 0) << r.what;
    EXPECT_EQ(res.height, r.code == kPreviewOk ? 2000 : 0) << r.what;
  }
}

// The preview reads a command's address as the emulated printer does: the
// terminal's default framing puts "," or a network printer's "NN," there.
TEST_F(PipelineTest, EveryAddressThePrinterReadsPreviewsTheSame) {
  // Builds the same format with the given prefix and CR LF on every line, so only the address
  // framing differs between runs.
  auto framed = [](const std::string &prefix) {
    std::string out;
    for (const std::string &line :
         {"F" + padded("FRAMED", 15), testing::textField("ARIAL", 30, 30, 20, 0, "Text"),
          testing::lineBox(5, 5, 300, 100, 3, 0), std::string("K")})
      out += prefix + line + "\r\n";
    return out;
  };
  ASSERT_EQ(run(framed("\x1b"
                       "0"))
                .code,
            kPreviewOk);
  // The picture from the plain ESC "0" framing is the reference the other framings must match
  // exactly.
  const std::string plain = readFile(picture);
  for (const std::string prefix : {"\x1b,0",
                                   "\x1b"
                                   "07,0"}) {
    EXPECT_EQ(run(framed(prefix)).code, kPreviewOk) << prefix.substr(1);
    EXPECT_EQ(readFile(picture), plain) << prefix.substr(1);
    EXPECT_TRUE(pipeline.report().refusals.empty()) << prefix.substr(1);
  }
  // An address and the comma both: the printer finds no device digit.
  EXPECT_EQ(run(framed("\x1b"
                       "07,,0"))
                .code,
            kPreviewNotCommandFile);
  // Lines without their device digit are refused, each with its place, also
  // those of commands a preview does not run (a quantity, a status request).
  for (const std::string line : {"\x1b,NX\r\n", "\x1b,QQ\r\n", "\x1b,ZS\r\n"}) {
    const std::string file = framed("\x1b,0") + line;
    run(file);
    ASSERT_EQ(pipeline.report().refusals.size(), 1u) << line.substr(1);
    // The refusal's offset is where the added line's ESC sits, which is the last ESC in the file.
    EXPECT_EQ(pipeline.report().refusals[0].offset, static_cast<long>(file.rfind('\x1b'))) << line.substr(1);
    EXPECT_EQ(pipeline.report().refusals[0].error, kErrUnknownCommand) << line.substr(1);
  }
  // With the digit they are skipped, as before.
  run(framed("\x1b,0") + "\x1b,0Q00003\r\n\x1b,0ZS\r\n");
  EXPECT_TRUE(pipeline.report().refusals.empty());
}

TEST_F(PipelineTest, UsedAreaAndOddWordColumns) {
  // Dots 16..63 span word columns 1..3: three words, padded to four.
  PreviewResult r = run(format("AREA", {testing::lineBox(16, 10, 48, 20, 1, 1)}));
  ASSERT_EQ(r.code, kPreviewOk);
  EXPECT_EQ(r.area.left, 1);
  EXPECT_EQ(r.area.right, 3);
  EXPECT_EQ(r.area.top, 10);
  EXPECT_EQ(r.area.bottom, 29);
  std::string bmp = readFile(picture);
  // Rows 10 to 29 give 20 rows. Three words make 6 bytes, padded to 8, after the 62-byte header.
  ASSERT_EQ(bmp.size(), 62u + 8u * 20u);
  // Each row: six black bytes, then two white padding bytes.
  EXPECT_EQ(bmp.substr(62, 8), std::string(6, '\0') + "\xff\xff");
}

// Running the same format twice with a reset must give identical bytes, so nothing left over from
// the first run may change the second picture.
TEST_F(PipelineTest, TwoResetsGiveTheSamePicture) {
  const std::string f = format(
      "SAME", {testing::textField("ANY", 20, 20, 24, 0, "Same 123"), testing::lineBox(5, 5, 300, 100, 3, 0)});
  ASSERT_EQ(run(f).code, kPreviewOk);
  std::string first = readFile(picture);
  ASSERT_EQ(run(f).code, kPreviewOk);
  EXPECT_EQ(readFile(picture), first);
}

TEST_F(PipelineTest, EveryFontNameRendersWithTheBuiltInFont) {
  // The picture for ARIAL is the reference: an unknown font name must render the very same dots.
  ASSERT_EQ(run(format("F1", {testing::textField("ARIAL", 30, 30, 20, 0, "Text")})).code, kPreviewOk);
  std::string arial = readFile(picture);
  ASSERT_EQ(run(format("F1", {testing::textField("NO SUCH", 30, 30, 20, 0, "Text", 0, 1)})).code, kPreviewOk);
  EXPECT_EQ(readFile(picture), arial);
}

TEST_F(PipelineTest, TextFieldsPrintInTheirRotations) {
  struct Row {
    int rotation;
    bool tall;
  };
  // Rotations 1 and 3 turn the long word upright, so the area becomes taller than wide. No
  // rotation may place ink left of or above the anchor at (400, 500).
  for (const Row r : {Row{0, false}, Row{1, true}, Row{2, false}, Row{3, true}}) {
    PreviewResult res = run(format("ROT", {testing::textField("F", 400, 500, 30, r.rotation, "ROTATED")}));
    ASSERT_EQ(res.code, kPreviewOk) << r.rotation;
    int w = (res.area.right - res.area.left + 1) * 16;
    int h = res.area.bottom - res.area.top + 1;
    EXPECT_EQ(h > w, r.tall) << r.rotation;
    EXPECT_GE(res.area.left, 400 / 16);
    EXPECT_GE(res.area.top, 500);
  }
}

TEST_F(PipelineTest, SecondTextKindAlignsOnItsPosition) {
  for (int alignment : {0, 1, 2}) {
    PreviewResult res = run(format(
        "Y", {"Y" + std::to_string(alignment) + "0" + padded("ANY", 10) + "0640030020000" + "ALIGNED TEXT"}));
    ASSERT_EQ(res.code, kPreviewOk) << alignment << " " << pipeline.printer().lastError();
    // The area is in whole 16-dot word columns, so the right edge is the end of the last used
    // column, and the checks allow for that rounding.
    const int left = res.area.left * 16, right = res.area.right * 16 + 16;
    if (alignment == 0) {
      EXPECT_GE(left, 640);
    }
    if (alignment == 1) {
      EXPECT_NEAR((left + right) / 2, 640, 24);
    }
    if (alignment == 2) {
      EXPECT_LE(right, 640 + 16);
    }
  }
  // Reverse: a black box around white text.
  ASSERT_EQ(run(format("Y", {"Y01" + padded("ANY", 10) + "0640030020000" + "X"})).code, kPreviewOk);
  // The reverse field fills a box around the text, so the anchor point itself is black.
  EXPECT_TRUE(pipeline.canvas().dot(640, 300));
}

TEST_F(PipelineTest, TextFieldErrorsLeaveTheFieldOut) {
  struct Row {
    std::string field;
    int error;
  };
  // Each bad field is left out, so its one-field format prints nothing, and lastError tells which
  // check refused it.
  const std::vector<Row> rows = {
      {"T" + padded("F", 10) + "0010001020400x", kErrTextRotation},
      {"T" + padded("F", 10) + "0010001020020x", kErrTextSwitch},
      {testing::textField("F", 10, 10, 20, 0, "{NOSUCH}"), kErrElementMissing},
  };
  for (const Row &r : rows) {
    EXPECT_EQ(run(format("BAD", {r.field})).code, kPreviewNothingPrinted) << r.field;
    EXPECT_EQ(pipeline.printer().lastError(), r.error) << r.field;
  }
}

TEST_F(PipelineTest, ElementsPrintTheFixedClockInTheirStyles) {
  struct Row {
    std::vector<std::string> elements;
    std::string fieldText;
    std::string literal;
  };
  // The clock is fixed, so each field built from elements must render exactly like its literal
  // text, for example {DAY}.{MON}.{YR} {TIM} like "18.01.2000 18:32:15".
  const std::vector<Row> rows = {
      {{"EDAY 510", "EMON 710", "EYR 630", "ETIM 310"}, "{DAY}.{MON}.{YR} {TIM}", "18.01.2000 18:32:15"},
      {{"EBEST 5114"}, "best {BEST}", "best 01"},
      {{"EDOY 550", "EHM 330"}, "{DOY}/{HM}", "018/1832"},
      {{"ECNT 4001,1"}, "#{CNT}", "#001"},
  };
  for (const Row &r : rows) {
    std::vector<std::string> lines = r.elements;
    lines.push_back(testing::textField("F", 40, 40, 20, 0, r.fieldText));
    ASSERT_EQ(run(format("EL", lines)).code, kPreviewOk)
        << r.fieldText << " " << pipeline.printer().lastError();
    std::string withElements = readFile(picture);
    ASSERT_EQ(run(format("LIT", {testing::textField("F", 40, 40, 20, 0, r.literal)})).code, kPreviewOk);
    EXPECT_EQ(withElements, readFile(picture)) << r.fieldText;
  }
}

TEST_F(PipelineTest, GraphicsEmbeddedAndPlaced) {
  // A 4 by 3 raster with a hollow middle, preceded by ESC as its block.
  const std::string g = "\x1b" + testing::raster({"####", "#..#", "####"});
  const std::string gv =
      cmd("GV" + padded("LOGO", 10) + "000400030" + num(static_cast<long>(g.size()) - 1, 6)) + g;
  // Stored graphic placed by "W" at (100, 200).
  PreviewResult r = run(gv + format("W", {"W" + padded("LOGO", 10) + "0100" + "0200" + "01"}));
  ASSERT_EQ(r.code, kPreviewOk);
  // Dot 100 falls in word column 6, and the three raster rows fill rows 200 to 202.
  EXPECT_EQ(r.area.left, 100 / 16);
  EXPECT_EQ(r.area.top, 200);
  EXPECT_EQ(r.area.bottom, 202);
  EXPECT_TRUE(pipeline.canvas().dot(100, 200));
  EXPECT_TRUE(pipeline.canvas().dot(103, 201));
  // (101, 201) is inside the hollow middle row "#..#", so it stays white.
  EXPECT_FALSE(pipeline.canvas().dot(101, 201));

  // Embedded graphic with no placement prints at the origin.
  const std::string v =
      cmd("V" + padded("EMB", 10) + "000400030" + num(static_cast<long>(g.size()) - 1, 6)) + g;
  // A graphic embedded in a format with no W placement is drawn at (0, 0).
  r = run(cmd("FEMB") + v + cmd("K"));
  ASSERT_EQ(r.code, kPreviewOk);
  EXPECT_TRUE(pipeline.canvas().dot(0, 0));
  EXPECT_EQ(r.area.bottom, 2);

  // A placement of a graphic nobody downloaded prints nothing.
  EXPECT_EQ(run(format("W", {"W" + padded("GHOST", 10) + "0100020001"})).code, kPreviewNothingPrinted);
}

TEST(BuiltinFont, ZelconIsTheWindows1252CutOfTheFace) {
  const std::string_view face = builtinFont();
  // The built-in face is checked against a size limit of 20624 bytes before FreeType loads it from
  // memory.
  EXPECT_LE(face.size(), 20624u);
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face ft = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(face.data()),
                               static_cast<FT_Long>(face.size()), 0, &ft),
            0);
  // Every character of the code page has its glyph; the five unassigned codes need none.
  for (int c = 0x20; c < 0x100; ++c) {
    if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;
    // Each code is mapped through cp1252ToUnicode, and glyph index 0 would mean the face lacks
    // that character.
    EXPECT_NE(FT_Get_Char_Index(ft, cp1252ToUnicode(static_cast<unsigned char>(c))), 0u) << std::hex << c;
  }
  FT_Done_Face(ft);
  FT_Done_FreeType(library);
}

// A 300000-byte graphic stored first must still leave room in the store for the built-in font the
// text needs.
TEST_F(PipelineTest, LargeGraphicBesideTextLeavesRoomForTheBuiltInFont) {
  const std::string g = "\x1b" + std::string(300000, '\0');
  const std::string file =
      cmd("GV" + padded("BIG", 10) + "000400030" + num(static_cast<long>(g.size()) - 1, 6)) + g +
      format("TXT", {testing::textField("ANY", 20, 20, 24, 0, "Text")});
  EXPECT_EQ(run(file).code, kPreviewOk) << pipeline.printer().lastError();
}

TEST_F(PipelineTest, TurnedGraphicKeepsItsCornerOnTheAnchor) {
  // 10 x 3 all black: its rows are padded to 32 dots, which must not count.
  const std::string g =
      "\x1b" + testing::raster({std::string(10, '#'), std::string(10, '#'), std::string(10, '#')});
  // A 10 by 3 graphic header. The loop tries it stored or embedded, in every rotation, at scales 1
  // and 3.
  const std::string header = "001000030" + num(static_cast<long>(g.size()) - 1, 6);
  for (const bool embedded : {false, true})
    for (int rotation = 0; rotation < 4; ++rotation)
      for (int scale : {1, 3}) {
        const std::string place = "W" + padded("BOX", 10) + num(100, 4) + num(200, 4) +
                                  std::to_string(rotation) + std::to_string(scale);
        const std::string file =
            embedded ? cmd("FG") + cmd("V" + padded("BOX", 10) + header) + g + cmd(place) + cmd("K")
                     : cmd("GV" + padded("BOX", 10) + header) + g + format("G", {place});
        ASSERT_EQ(run(file).code, kPreviewOk) << embedded << rotation << scale;
        int left = 9999, top = 9999, right = -1, bottom = -1;
        // Scans a 300 by 400 region for ink and finds the tight box of every black dot.
        for (int y = 0; y < 400; ++y)
          for (int x = 0; x < 300; ++x)
            if (pipeline.canvas().dot(x, y)) {
              left = std::min(left, x);
              top = std::min(top, y);
              right = std::max(right, x);
              bottom = std::max(bottom, y);
            }
        // Odd rotations swap width and height. For example, rotation 1 at scale 3 gives 9 by 30,
        // so right is 108 and bottom is 229.
        const int w = (rotation % 2 ? 3 : 10) * scale, h = (rotation % 2 ? 10 : 3) * scale;
        EXPECT_EQ(left, 100) << "embedded " << embedded << " rotation " << rotation << " scale " << scale;
        EXPECT_EQ(top, 200) << "embedded " << embedded << " rotation " << rotation << " scale " << scale;
        EXPECT_EQ(right, 100 + w - 1)
            << "embedded " << embedded << " rotation " << rotation << " scale " << scale;
        EXPECT_EQ(bottom, 200 + h - 1)
            << "embedded " << embedded << " rotation " << rotation << " scale " << scale;
      }
}

TEST_F(PipelineTest, StateIsKeptWithoutReset) {
  const std::string g = "\x1b" + testing::raster({"##"});
  const std::string gv =
      cmd("GV" + padded("KEEP", 10) + "000200010" + num(static_cast<long>(g.size()) - 1, 6)) + g;
  // Without reset the downloaded graphic stays in the store after this run.
  ASSERT_EQ(run(gv + format("A", {"W" + padded("KEEP", 10) + "0010001001"}), false).code, kPreviewOk);
  // The graphic is still in the store for the next call without reset.
  EXPECT_EQ(run(format("B", {"W" + padded("KEEP", 10) + "0020002001"}), false).code, kPreviewOk);
  // The second run's W placed the kept graphic at (20, 20).
  EXPECT_TRUE(pipeline.canvas().dot(20, 20));
  // A reset starts from an empty store again.
  EXPECT_EQ(run(format("C", {"W" + padded("KEEP", 10) + "0020002001"}), true).code, kPreviewNothingPrinted);
}

TEST_F(PipelineTest, BuiltInFontThatCannotBeStoredEndsIn1060) {
  // A graphic left in the store by an earlier call leaves too little room for the font.
  struct Row {
    const char *what;
    std::size_t room;
  };
  for (const Row r : {Row{"room for none of it", 0}, Row{"room for part of it", builtinFont().size() / 2}}) {
    // Formatting empties the store, so bytesFree measures the whole room before the filler graphic
    // is sized from it.
    pipeline.files().formatAndMount();
    // The graphic's payload is its ESC and g; a block more for its rounding.
    const std::size_t free = static_cast<std::size_t>(pipeline.files().bytesFree());
    const std::string g(free - r.room - 1 - 256, '\0');
    const std::string gv =
        cmd("GV" + padded("FILL", 10) + "000400030" + num(static_cast<long>(g.size()) - 1, 6)) + g;
    // The download alone prints nothing, but it fills the store to within r.room bytes of full.
    ASSERT_EQ(run(gv, false).code, kPreviewNothingPrinted) << r.what;
    std::ofstream(picture) << "older picture";
    PreviewResult res = run(format("TXT", {testing::textField("ANY", 20, 20, 24, 0, "Text"),
                                           testing::lineBox(5, 5, 300, 100, 3, 0)}),
                            false);
    // The text needs the built-in font, which no longer fits, so the run ends in kPreviewNoFont
    // with no size and no area, even though the box alone could print.
    EXPECT_EQ(res.code, kPreviewNoFont) << r.what;
    EXPECT_EQ(res.width, 0) << r.what;
    EXPECT_EQ(res.area.bottom, 0) << r.what;
    // Released so the next row starts from an empty store.
    ASSERT_EQ(run(cmd("N"), true).code, kPreviewNothingPrinted);
  }
}

TEST_F(PipelineTest, BadBlocksAndLongLinesEndInAResult) {
  // The rows hold a block count larger than its data, a count beyond its data after an H command,
  // a 400-character text, an oversized box, commands without fields, and stray ESC, CR and LF
  // bytes. None of them may end in any code other than ok or nothing printed.
  const std::vector<std::string> rows = {
      cmd("FX") + cmd("V" + padded("G", 10) + "000400030999999") + "short",
      cmd("H" + padded("N", 15) + "7999999") + "xx",
      cmd("FX") + cmd(testing::textField("F", 0, 0, 20, 0, std::string(400, 'A'))) + cmd("K"),
      cmd("FX") + cmd(testing::lineBox(-999, -999, 9999, 9999, 9999, 1)) + cmd("K"),
      cmd("FX") + cmd("T") + cmd("L12") + cmd("W") + cmd("B") + cmd("K"),
      std::string("\x1b"
                  "0F\x1b\x1b\r\r\n\n"),
  };
  for (const auto &f : rows) {
    PreviewResult r = run(f);
    EXPECT_TRUE(r.code == kPreviewOk || r.code == kPreviewNothingPrinted) << r.code;
  }
}

TEST_F(PipelineTest, BarcodeRecordsAreDrawn) {
  // EAN-13, X 50, Y 60, height 80, rotation 0, narrow 2, ratio 0, no text, no check, option 0.
  const std::string barcode = "B01" + num(50, 4) + num(60, 4) + num(80, 4) + "020000" + "400638133393";
  PreviewResult r = run(format("BC", {barcode}));
  ASSERT_EQ(r.code, kPreviewOk) << pipeline.printer().lastError();
  // The bars alone are 80 dots high, so the area is at least that tall.
  EXPECT_GE(r.area.bottom - r.area.top + 1, 80);
  // 21 barcodes: the last one is refused.
  std::vector<std::string> many;
  // Each barcode sits 90 dots below the previous one.
  for (int i = 0; i < 21; ++i)
    many.push_back("B01" + num(10, 4) + num(10 + i * 90, 4) + num(80, 4) + "020000" + "400638133393");
  run(format("MANY", many));
  EXPECT_EQ(pipeline.printer().lastError(), kErrTooManyBarcodes);
}

TEST_F(PipelineTest, FieldsAreListedWithTheirLineBoxAndData) {
  struct Listed {
    FieldKind kind;
    int line;
    std::string data;
    FieldRect rect;
    int error;
  };
  std::vector<Listed> listed;
  // Collects every field event together with the error it was reported with.
  pipeline.printer().setFieldListener([&](const FieldEvent &f, int error) {
    listed.push_back({f.kind, f.line, f.data, f.rect, error});
  });
  // EAN-13 at (50, 60), 80 high, narrow 2, with its digits; a box; a text; an unknown symbology.
  const std::string barcode = "B01" + num(50, 4) + num(60, 4) + num(80, 4) + "020100" + "400638133393";
  // The element line draws nothing and is not listed, so four events come from five lines. Each
  // event's line is its place in the list: the barcode is 2 and the unknown symbology is 5.
  PreviewResult r = run(format("LIST", {"EDAY 510", barcode, testing::lineBox(300, 40, -20, 10, 1, 0),
                                        testing::textField("ANY", 400, 100, 20, 1, "Hi"),
                                        "B99" + num(1, 4) + num(1, 4) + num(10, 4) + "020000" + "1"}));
  ASSERT_EQ(r.code, kPreviewOk);
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].kind, FieldKind::kBarcode);
  EXPECT_EQ(listed[0].line, 2);
  EXPECT_EQ(listed[0].data, "400638133393");
  EXPECT_EQ(listed[0].error, 0);
  // The bars start after the quiet zone and run 80 dots down; the digits go below.
  EXPECT_GE(listed[0].rect.x, 50);
  EXPECT_EQ(listed[0].rect.y, 60);
  // An EAN-13 symbol spans 95 modules, so at narrow width 2 its box is wider than 189 dots.
  EXPECT_GT(listed[0].rect.width, 95 * 2 - 1);
  EXPECT_GT(listed[0].rect.height, 80);
  // Its box is tight: ink on its top row and its left column.
  bool topInk = false, leftInk = false;
  for (int dx = 0; dx < listed[0].rect.width; ++dx)
    topInk = topInk || pipeline.canvas().dot(listed[0].rect.x + dx, 60);
  for (int dy = 0; dy < listed[0].rect.height; ++dy)
    leftInk = leftInk || pipeline.canvas().dot(listed[0].rect.x, listed[0].rect.y + dy);
  EXPECT_TRUE(topInk);
  EXPECT_TRUE(leftInk);
  EXPECT_EQ(listed[1].kind, FieldKind::kLineBox);
  EXPECT_EQ(listed[1].line, 3);
  // The box given at x 300 with width -20 is listed from x 280 with width 20, so a negative width
  // extends left of the position.
  EXPECT_EQ(listed[1].rect.x, 280);
  EXPECT_EQ(listed[1].rect.width, 20);
  EXPECT_EQ(listed[2].kind, FieldKind::kText);
  EXPECT_EQ(listed[2].data, "Hi");
  // Turned a quarter: the box is taller than wide, its corner on the anchor.
  EXPECT_EQ(listed[2].rect.x, 400);
  EXPECT_EQ(listed[2].rect.y, 100);
  EXPECT_GT(listed[2].rect.height, listed[2].rect.width);
  EXPECT_EQ(listed[3].kind, FieldKind::kBarcode);
  // The unknown symbology is still listed, but with a nonzero error.
  EXPECT_NE(listed[3].error, 0);
  EXPECT_EQ(listed[3].line, 5);
  EXPECT_EQ(std::string(fieldKindName(listed[3].kind)), "barcode");
}

TEST_F(PipelineTest, ExampleFormatPreviewsWithAReadableBarcode) {
  // The example of the format language page, every field kind in it.
  const std::string example = std::string(ZIVA_TEST_DATA_DIR) + "/../../docs/example-format.txt";
  PreviewResult r = pipeline.run(example, picture, true);
  ASSERT_EQ(r.code, kPreviewOk);
  EXPECT_EQ(pipeline.printer().lastError(), 0);
  // The decode step needs an external barcode reader and is skipped when it is absent.
  if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "zbarimg is not installed";
  std::string command = "zbarimg -q --raw '" + picture + "' 2>/dev/null";
  std::FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  std::string decoded = std::fgets(line, sizeof line, pipe) ? line : "";
  pclose(pipe);
  // fgets keeps the line end, so the expected text includes it.
  EXPECT_EQ(decoded, "4006381333931\n");
}

}  // namespace
}  // namespace ziva::preview
