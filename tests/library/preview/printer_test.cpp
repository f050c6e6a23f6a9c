/*
 * Sends byte streams to an EmulatedPrinter and checks four things: the error each command leaves,
 * the files the StoreFiles store holds afterwards, the replies a ReplySink collects, and the dots
 * a CanvasPainter leaves on a Canvas. Most input goes through push, which cuts it into random
 * pieces, so command lines and payloads can be split at any byte. Table-driven tests reset the
 * printer between rows, and often call formatAndMount on the store too, so that what one row
 * leaves cannot decide the next row's result. Observers, listeners and the print request callback
 * are hooked onto the printer and catch what it reports while a format prints.
 */
#include "preview/interpreter/printer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "preview/interpreter/printer_files.h"
#include "preview/painter/canvas_painter.h"
#include "preview/pipeline/builtin_font.h"
#include "preview_helpers.h"
#include "support/temp_folder.h"

namespace ziva::preview {
namespace {

using testing::cmd;
using testing::num;
using testing::padded;

// Keeps every reply in the order it arrives, one string per reply call, so a test compares the
// whole sequence. Tests clear got before a request so that only that request's answers are
// compared.
struct Replies : ReplySink {
  std::vector<std::string> got;
  void reply(std::string_view bytes) override { got.emplace_back(bytes); }
};

// Members are initialised in declaration order, so canvas exists before painter binds to it, and
// painter, files and replies all exist before printer takes them. Reordering these fields would
// hand the printer references to objects not yet built.
class PrinterTest : public ::testing::Test {
 protected:
  Canvas canvas;
  StoreFiles files;
  Replies replies;
  CanvasPainter painter{canvas};
  EmulatedPrinter printer{painter, files, replies};

  // Pushes bytes in random chunk sizes, as a serial line delivers them.
  void push(const std::string &bytes, unsigned seed = 7) {
    // With the default seed 7 the same bytes always split the same way. A caller passing another
    // seed, such as 3 or 11 below, moves the cut points, so command and payload boundaries fall at
    // other places inside the pieces.
    for (const auto &piece : testing::chunks(bytes, seed)) printer.sendAll(piece);
  }
  std::string file(const std::string &name, int type) { return files.read(name, type).value_or("<none>"); }
};

// Only the error standing after a row's last command is checked. In the two-command rows, the
// second command is the one refused because FONE is still being defined.
TEST_F(PrinterTest, ErrorCodesOfRefusedCommands) {
  struct Row {
    const char *what;
    std::string bytes;
    int error;
  };
  // Payload counts here are one less than the payload's length. In the font and download rows, the
  // count 4 covers the five bytes of cmd("J"), so that J is payload and not a command; the
  // expected code is the create error, not the unknown-command code a J line gets. In the last
  // row, 699999 takes the 700000 '#' bytes that follow, so the K after them really ends FBIG.
  const std::vector<Row> rows = {
      {"text field outside a format", cmd(testing::textField("F", 1, 1, 10, 0, "x")), kErrUnknownCommand},
      {"K without F", cmd("K"), kErrUnknownCommand},
      {"line outside a format", cmd(testing::lineBox(0, 0, 5, 5, 1, 0)), kErrUnknownCommand},
      {"unknown letter", cmd("J"), kErrUnknownCommand},
      {"unknown G", cmd("GZ"), kErrUnknownCommand},
      {"unknown delete", cmd("DQ"), kErrUnknownDelete},
      {"unknown request", cmd("Z!"), kErrUnknownRequest},
      {"update with no active format", cmd("UEDATE 51"), kErrNoActiveFormat},
      {"select inside a format", cmd("FONE") + cmd("SOTHER"), kErrNotInFormat},
      {"font download inside a format", cmd("FONE") + cmd("AFONT      00000001") + cmd("K"), kErrNotInFormat},
      {"lower-case letters", cmd("k"), kErrUnknownCommand},
      {"no device digit", "\x1bZS\r\n", kErrUnknownCommand},
      // Files that cannot be made: the payload is still taken, never read as commands.
      {"format name that cannot be a file name", cmd("F-BAD"), kErrFormatCreate},
      {"font name that cannot be a file name", cmd("A" + padded("-", 10) + "00" + num(4, 6)) + cmd("J"),
       kErrFontCreate},
      {"download name that cannot be a file name", cmd("H" + padded("-", 15) + "9" + num(4, 6)) + cmd("J"),
       kErrFileCreate},
      {"format larger than the store",
       cmd("FBIG") + cmd("V" + padded("G", 10) + "000400030" + num(699999, 6)) + std::string(700000, '#') +
           cmd("K"),
       kErrFormatWrite},
  };
  for (const Row &r : rows) {
    // Resetting stops a format left open by one row, like FONE, from changing how the next row's
    // bytes are read.
    printer.reset();
    push(r.bytes);
    EXPECT_EQ(printer.lastError(), r.error) << r.what;
  }
  // A format that could not be written whole is not kept.
  EXPECT_FALSE(files.exists("BIG", kFileFormat));
}

// The quoted row carries device digit 7 and the network number 0 after a comma before its ?
// letter. The row cmd("z ") is accepted although cmd("k") is refused in the table above, so lower
// case alone does not decide refusal.
TEST_F(PrinterTest, AcceptedCommandsLeaveNoError) {
  const std::vector<std::string> rows = {cmd("?"),
                                         cmd("N"),
                                         cmd("O"),
                                         cmd("GP"),
                                         cmd("CIPROG"),
                                         "\x1b"
                                         "07,0?\r\n",
                                         cmd("S"),
                                         cmd("z ")};
  for (const auto &r : rows) {
    printer.reset();
    push(r);
    EXPECT_EQ(printer.lastError(), 0) << r;
  }
}

TEST_F(PrinterTest, FormatLinesAreStoredWithTheirMarker) {
  // The O line sent in the middle of the format does not show up in the stored file, and the
  // lower-case y line is stored with an upper-case Y.
  push(cmd("FLABEL1") + cmd(testing::textField("ARIAL", 10, 20, 12, 0, "Hi")) + cmd("O") +
       cmd(testing::lineBox(1, 2, 3, 4, 1, 0)) + cmd("XSYSTIMEOFF 0") + cmd("y10rest") + cmd("K"));
  EXPECT_FALSE(printer.definingFormat());
  // Each stored line loses its ESC 0 header and ends in LF instead of CR LF; the F and K lines
  // themselves are not stored.
  EXPECT_EQ(file("LABEL1", kFileFormat), testing::textField("ARIAL", 10, 20, 12, 0, "Hi") + "\n" +
                                             testing::lineBox(1, 2, 3, 4, 1, 0) +
                                             "\nXSYSTIMEOFF 0\nY10rest\n");
}

TEST_F(PrinterTest, SecondFormatOfTheSameNameReplacesTheFirst) {
  push(cmd("FSAME") + cmd("Q000001") + cmd("K") + cmd("SSAME"));
  EXPECT_EQ(printer.activeFormat(), "SAME");
  push(cmd("FSAME"));
  EXPECT_EQ(printer.activeFormat(), "");  // deselected while it is redefined
  push(cmd("Q000002") + cmd("K"));
  EXPECT_EQ(printer.activeFormat(), "SAME");  // active again once it is complete
  // Only the second body remains, so the redefinition replaced the file instead of adding to it.
  EXPECT_EQ(file("SAME", kFileFormat), "Q000002\n");
}

TEST_F(PrinterTest, PayloadsGoIntoTheirFilesAsTheyArrive) {
  // The 13-character length is needed because the literal starts with a NUL, where the
  // char-pointer constructor would stop. The body holds CR LF and a whole ESC 0 K line, so a
  // parser that looked for line ends or commands inside the payload would cut the font short.
  const std::string font = std::string("\x1b") + std::string(
                                                     "\0\1\r\n\x1b"
                                                     "0K\r\nfont",
                                                     13);
  // Width 4 gives a 4-byte stride, so each row is 2 stride bytes plus 4 data bytes. Two rows make
  // 12 bytes, or 13 with the leading ESC.
  const std::string graphic = "\x1b" + testing::raster({"#..#", ".##."});
  const std::string generic =
      "\x1b"
      "hello\r\nworld";
  // Each count is the payload length minus one, with the ESC counted in the length: 13 graphic
  // bytes are sent as 000012. Font and graphic names are padded to 10 characters and the H name to
  // 15, followed by its type digit. The closing ? shows that command parsing picks up again after
  // the last payload.
  push(cmd("A" + padded("MYFONT", 10) + "07" + num(static_cast<long>(font.size()) - 1, 6)) + font +
           cmd("GV" + padded("LOGO", 10) + "000400020" + num(static_cast<long>(graphic.size()) - 1, 6)) +
           graphic + cmd("H" + padded("NOTES", 15) + "9" + num(static_cast<long>(generic.size()) - 1, 6)) +
           generic + cmd("?"),
       3);
  EXPECT_EQ(printer.lastError(), 0);
  // The font file holds exactly the bytes received, leading ESC included.
  EXPECT_EQ(file("MYFONT", kFileFont), font);
  // A graphic keeps its header (width, height, "0", size) in front of its rows.
  EXPECT_EQ(file("LOGO", kFileGraphic),
            "000400020" + num(static_cast<long>(graphic.size()) - 1, 6) + "\r\n" + graphic);
  // The H file is read back under type 9, taken from the single digit that follows its
  // 15-character name.
  EXPECT_EQ(file("NOTES", 9), generic);
}

TEST_F(PrinterTest, EmbeddedGraphicTravelsWithTheFormat) {
  const std::string graphic = "\x1b" + testing::raster({"####"});
  const std::string v =
      cmd("V" + padded("EMB", 10) + "000400010" + num(static_cast<long>(graphic.size()) - 1, 6));
  push(cmd("FWITHV") + v + graphic + cmd("K"));
  EXPECT_EQ(printer.lastError(), 0);
  // Inside the stored format, the V line ends in LF and its raw payload follows directly. Nothing
  // is stored after the payload, since the K line is not stored.
  EXPECT_EQ(file("WITHV", kFileFormat), "V" + padded("EMB", 10) + "000400010" +
                                            num(static_cast<long>(graphic.size()) - 1, 6) + "\n" + graphic);
  // Outside a format it is refused and its payload is not read as commands.
  printer.reset();
  // The payload is itself an ESC 0 F line ending in CR alone, 8 bytes sent with count 7. If the
  // refused V did not take its count of bytes, the printer would start defining TRAP, which the
  // definingFormat check rules out.
  const std::string trap =
      "\x1b"
      "0FTRAP\r";
  push(cmd("V" + padded("EMB", 10) + "000400010" + num(static_cast<long>(trap.size()) - 1, 6)) + trap);
  EXPECT_EQ(printer.lastError(), kErrUnknownCommand);
  EXPECT_FALSE(printer.definingFormat());
}

TEST_F(PrinterTest, DeletesAndInit) {
  const std::string g = "\x1b" + testing::raster({"#"});
  const std::string gv =
      cmd("GV" + padded("G1", 10) + "000100010" + num(static_cast<long>(g.size()) - 1, 6)) + g;
  // AFN with count 0 takes one byte, the lone ESC written right after it, as its font body. GEBEST
  // 510 adds the global element that DEBEST removes below, and SF1 makes F1 the active format.
  push(cmd("FF1") + cmd("K") + cmd("FF2") + cmd("K") + cmd("AFN        00000000") + "\x1b" + gv +
       cmd("GEBEST 510") + cmd("SF1"));
  ASSERT_TRUE(files.exists("F1", kFileFormat));
  ASSERT_TRUE(files.exists("FN", kFileFont));
  ASSERT_TRUE(files.exists("G1", kFileGraphic));

  push(cmd("DFF2") + cmd("DEBEST"));
  EXPECT_FALSE(files.exists("F2", kFileFormat));
  EXPECT_TRUE(printer.globalElements().elements().empty());
  // Deleting F2, which is not active, leaves F1 selected.
  EXPECT_EQ(printer.activeFormat(), "F1");

  push(cmd("DFF1"));
  EXPECT_EQ(printer.activeFormat(), "");  // a deleted active format is no longer active

  // Deletes by kind: a font, a graphic, a file of a numbered type.
  push(cmd("H" + padded("NOTES", 15) + "9" + num(1, 6)) + "\x1bx" + cmd("DAFN") + cmd("DVG1") +
       cmd("DH9NOTES"));
  EXPECT_EQ(printer.lastError(), 0);
  EXPECT_FALSE(files.exists("FN", kFileFont));
  EXPECT_FALSE(files.exists("G1", kFileGraphic));
  EXPECT_FALSE(files.exists("NOTES", 9));
  push(gv);  // again, for the initialisation below to delete
  ASSERT_TRUE(files.exists("G1", kFileGraphic));

  push(cmd("FF3") + cmd("K") + cmd("SF3") + cmd("CINIT"));
  EXPECT_TRUE(files.list(kFileFormat).empty());
  EXPECT_TRUE(files.list(kFileGraphic).empty());
  // Only the read-only volume's own font remains.
  for (const auto &[name, size] : files.list(kFileFont)) EXPECT_EQ(name, "_ZELBARL");
  EXPECT_EQ(printer.activeFormat(), "");
}

TEST_F(PrinterTest, PauseResumeQuantityAndVariables) {
  push(cmd("CC"));
  EXPECT_TRUE(printer.paused());
  // GQ takes six digits, so 000042 sets a quantity of 42. CR both ends the pause and sets resumed.
  push(cmd("CR") + cmd("GQ000042") + cmd("XSYSSPEED1 300"));
  EXPECT_FALSE(printer.paused());
  EXPECT_TRUE(printer.resumed());
  EXPECT_EQ(printer.quantity(), 42);
  EXPECT_EQ(printer.variables().integer("SYSSPEED1"), 300);
  push(cmd("DXSYSSPEED1"));
  // After DX, the variable reads 50, not the 300 set above.
  EXPECT_EQ(printer.variables().integer("SYSSPEED1"), 50);
  // CINEW comes after SYSSPEED1 was set to 77 and after CC paused printing. It brings the variable
  // back to 50 and clears the pause, the quantity and the selection, while the defined NEWFMT
  // stays stored.
  push(cmd("FNEWFMT") + cmd("K") + cmd("SNEWFMT") + cmd("CC") + cmd("XSYSSPEED1 77") + cmd("CINEW"));
  EXPECT_EQ(printer.variables().integer("SYSSPEED1"), 50);
  // The print state and the active format start over; the stored format stays.
  EXPECT_EQ(printer.activeFormat(), "");
  EXPECT_FALSE(printer.paused());
  EXPECT_EQ(printer.quantity(), 0);
  EXPECT_TRUE(files.exists("NEWFMT", kFileFormat));
  EXPECT_EQ(printer.lastError(), 0);
  push(cmd("XSYSSPEED1 5000"));
  // 5000 is refused as out of range while 300 and 77 were taken. An unknown name gets its own
  // code.
  EXPECT_EQ(printer.lastError(), kVariableOutOfRange);
  push(cmd("XNOSUCHVAR 1"));
  EXPECT_EQ(printer.lastError(), kVariableUnknownName);
}

TEST_F(PrinterTest, RequestsAreAnsweredThroughTheReplySink) {
  // The reply values in the table come from this setup: FMT selected, SYSSPEED1 at 250, quantity
  // 12.
  push(cmd("FFMT") + cmd("K") + cmd("SFMT") + cmd("XSYSSPEED1 250") + cmd("GQ000012"));
  struct Row {
    std::string request;
    std::vector<std::string> replies;
  };
  const std::vector<Row> rows = {
      {cmd("ZXSYSSPEED1"), {"\x1bXSYSSPEED1 250\n"}},
      {cmd("ZXNOSUCH"), {"\x1bXNOSUCH ???\n"}},
      {cmd("ZF"), {"\x1bS0,FMT\n"}},
      {cmd("ZN"), {"\x1bS1,FMT\n"}},
      {cmd("ZQ"), {"\x1bXQUANTITY 000012\n"}},
      {cmd("ZS"), {"\x1bS0,Line ON\n"}},
      {cmd("ZZ"), {"\x1bZ00\n"}},
  };
  for (const Row &r : rows) {
    replies.got.clear();
    push(r.request);
    EXPECT_EQ(replies.got, r.replies) << r.request;
  }
  replies.got.clear();
  push(cmd("ZM"));
  // Only the first two bytes of the ZM reply are checked, so the rest of its text is not fixed by
  // this test.
  ASSERT_EQ(replies.got.size(), 1u);
  EXPECT_EQ(replies.got[0].substr(0, 2), "\x1bM");
}

TEST_F(PrinterTest, TextFieldChecksWhenPrinted) {
  struct Row {
    std::string field;
    int error;
  };
  // Reading the fields as X 0010, Y 0010, size 20, then rotation, switch and flag digits and the
  // text x: the first row has rotation 4, the second switch 2, the third flag 5. The fourth is
  // valid in every digit and fails only because no font named F exists.
  const std::vector<Row> rows = {
      {"T" + padded("F", 10) + "0010001020400x", kErrTextRotation},
      {"T" + padded("F", 10) + "0010001020020x", kErrTextSwitch},
      {"T" + padded("F", 10) + "0010001020005x", kErrTextFontFlag},
      {"T" + padded("F", 10) + "0010001020000x", kFontNotFound},
  };
  for (const Row &r : rows) {
    printer.reset();
    push(cmd("FT") + cmd(r.field) + cmd("K"));
    // The fields are checked only when printed: defining the format leaves no error.
    ASSERT_EQ(printer.lastError(), 0) << r.field;  // stored as it came
    // printFormat returns 0 even when a field fails; the field's error is found only through
    // lastError. A missing format, by contrast, is returned directly.
    EXPECT_EQ(printer.printFormat("T"), 0);
    EXPECT_EQ(printer.lastError(), r.error) << r.field;
  }
  EXPECT_EQ(printer.printFormat("NOSUCH"), kErrFormatMissing);
}

// Each fixed-width field line whole at its shortest, and without its last field.
TEST_F(PrinterTest, FieldLinesAtTheirShortest) {
  files.formatAndMount();
  struct Row {
    std::string field;
    int error;
  };
  const std::string text = "T" + padded("F", 10) + "0010001020000";
  const std::string box = "L" + num(1, 4) + num(2, 4) + num(30, 4) + num(40, 4) + num(1, 4) + num(0, 4);
  const std::string place = "W" + padded("NOSUCH", 10) + num(1, 4) + num(2, 4) + "01";
  // The whole T line ends at its flag digit with empty text. Dropping that digit gives
  // kErrTextFontFlag, while a short L or W line gives kErrTextRotation. The whole W line reads as
  // far as its name, NOSUCH, and fails with kErrFormatMissing.
  const std::vector<Row> rows = {
      {text, kFontNotFound},  // read through to the font
      {text.substr(0, text.size() - 1), kErrTextFontFlag},
      {box, 0},
      {box.substr(0, box.size() - 4), kErrTextRotation},
      {place, kErrFormatMissing},
      {place.substr(0, place.size() - 1), kErrTextRotation},
  };
  for (const Row &r : rows) {
    printer.reset();
    push(cmd("FS") + cmd(r.field) + cmd("K"));
    ASSERT_EQ(printer.printFormat("S"), 0) << r.field;
    EXPECT_EQ(printer.lastError(), r.error) << r.field;
  }
}

TEST_F(PrinterTest, ObserverHearsEachCommandWithItsError) {
  files.formatAndMount();
  std::vector<std::pair<std::string, int>> heard;
  // The observer gets each command line without its CR LF but with its ESC and header, together
  // with the error that command left.
  printer.setCommandObserver([&](std::string_view line, int error) { heard.emplace_back(line, error); });
  struct Row {
    std::string bytes;
    std::vector<std::pair<std::string, int>> heard;
  };
  // GVLOGO with count 3 takes the four bytes abcd and is reported only once they are in. A line
  // holding only CR LF is not reported, and a header without a device digit is reported with
  // kErrUnknownCommand.
  const std::vector<Row> rows = {
      {cmd("ZS"),
       {{"\x1b"
         "0ZS",
         0}}},
      {cmd("ZK"),
       {{"\x1b"
         "0ZK",
         kErrUnknownRequest}}},
      {"\x1bZS\r\n", {{"\x1bZS", kErrUnknownCommand}}},  // refused before its letter is read
      {"\x1b,0ZS\r\n", {{"\x1b,0ZS", 0}}},               // no network number, its comma kept
      {"\x1b"
       "07,0ZS\r\n",
       {{"\x1b"
         "07,0ZS",
         0}}},
      {"\r\n" + cmd("N"),
       {{"\x1b"
         "0N",
         0}}},  // a line without a command is not one
      {cmd("FF1") + cmd("K"),
       {{"\x1b"
         "0FF1",
         0},
        {"\x1b"
         "0K",
         0}}},
      // told of once the payload is in, not before
      {cmd("GVLOGO      000003") + "abcd" + cmd("?"),
       {{"\x1b"
         "0GVLOGO      000003",
         0},
        {"\x1b"
         "0?",
         0}}},
  };
  for (const Row &r : rows) {
    heard.clear();
    push(r.bytes);
    EXPECT_EQ(heard, r.heard) << r.bytes;
  }
  heard.clear();
  // Count 9 asks for ten bytes and only three arrive, so the command is never reported.
  push(cmd("GVHALF      000009") + "abc");
  EXPECT_TRUE(heard.empty());
}

TEST_F(PrinterTest, DroppedPartialInputLeavesTheNextCommandWhole) {
  files.formatAndMount();
  struct Row {
    const char *what;
    std::string partial;
  };
  // Every row expects the same ZF reply naming KEEP. The half DFKEEP delete, the payload missing
  // seven of its ten bytes, and the ? line ended by a lone CR must all be thrown away, not joined
  // onto the ESC 0 ZF that follows.
  const std::vector<Row> rows = {
      {"half a line",
       "\x1b"
       "0DFKEEP"},
      {"half a payload", cmd("GVPART      000009") + "abc"},
      {"a line ended by CR alone",
       "\x1b"
       "0?\r"},
  };
  for (const Row &r : rows) {
    push(cmd("FKEEP") + cmd("K"));
    push(r.partial);
    printer.dropPartialInput();
    replies.got.clear();
    push(cmd("ZF"));
    EXPECT_EQ(replies.got, std::vector<std::string>{"\x1bS0,KEEP\n"}) << r.what;
  }
}

TEST_F(PrinterTest, DroppedInputTakesAnUnfinishedFormatWithIt) {
  files.formatAndMount();
  struct Row {
    const char *what;
    std::string partial;
  };
  const std::vector<Row> rows = {
      {"between its lines", cmd("FHALF") + cmd(testing::lineBox(0, 0, 5, 5, 1, 0))},
      {"in an embedded graphic", cmd("FHALF") + cmd("VLOGO      123456789" + num(0, 10) + "000009") + "abc"},
  };
  for (const Row &r : rows) {
    push(r.partial);
    ASSERT_TRUE(printer.definingFormat()) << r.what;
    printer.dropPartialInput();
    EXPECT_FALSE(printer.definingFormat()) << r.what;
    EXPECT_FALSE(files.exists("HALF", kFileFormat)) << r.what;
    push(cmd("K"));
    // K after the drop is refused with the same code as K without F in the refused-commands table.
    EXPECT_EQ(printer.lastError(), kErrUnknownCommand) << r.what;  // no format to end
  }
}

TEST_F(PrinterTest, StatusReplyNamesTheState) {
  replies.got.clear();
  push(cmd("ZS") + cmd("CC") + cmd("ZS") + cmd("CR") + cmd("ZS"));
  // The state changes to S1,Break after CC and goes back to S0,Line ON after CR.
  EXPECT_EQ(replies.got,
            (std::vector<std::string>{"\x1bS0,Line ON\n", "\x1bS1,Break\n", "\x1bS0,Line ON\n"}));
}

TEST_F(PrinterTest, UpdatesOfTheActiveFormat) {
  const std::string oldRaster = "\x1b" + testing::raster({"#..."});
  const std::string newRaster = "\x1b" + testing::raster({"####", "####"});
  push(cmd("FUPD") +
       cmd("V" + padded("PIC", 10) + "000400010" + num(static_cast<long>(oldRaster.size()) - 1, 6)) +
       oldRaster + cmd("Q000001") + cmd("K") + cmd("SUPD"));
  // UV replaces the embedded PIC graphic of the selected format UPD. The stored format must then
  // hold the new two-row raster, lose the old one and keep its Q line, and no graphic named _GUTMP
  // may be left in the store.
  push(cmd("UV" + padded("PIC", 10) + "000400020" + num(static_cast<long>(newRaster.size()) - 1, 6)) +
       newRaster);
  EXPECT_EQ(printer.lastError(), 0);
  std::string stored = file("UPD", kFileFormat);
  EXPECT_NE(stored.find(newRaster), std::string::npos);
  EXPECT_EQ(stored.find(oldRaster), std::string::npos);
  EXPECT_NE(stored.find("Q000001\n"), std::string::npos);
  EXPECT_FALSE(files.exists("_GUTMP", kFileGraphic));

  // Variable data of the active format, printed by a text field that names it.
  push(cmd("AZELCON    00" + num(0, 6)) + "\x1b");
  push(cmd("FTXT") + cmd(testing::textField("ZELCON", 10, 10, 12, 0, "{NOTE}")) + cmd("K") + cmd("STXT") +
       cmd("INOTE 0HELLO"));
  EXPECT_EQ(printer.lastError(), 0);
  printer.printFormat("TXT");
  // The font file holds no face here: the field fails on the font, not on the element.
  EXPECT_EQ(printer.lastError(), kFontNotFound);
  // S with no name clears the selection, so the update that follows has no active format to
  // change.
  push(cmd("S") + cmd("UENOTE 0X"));
  EXPECT_EQ(printer.lastError(), kErrNoActiveFormat);
}

TEST_F(PrinterTest, FormatRotationTurnsBarcodes) {
  const std::string barcode = "B01" + num(50, 4) + num(60, 4) + num(80, 4) + "020000" + "400638133393";
  struct Row {
    std::string rotate;
    bool nearOrigin;
  };
  for (const Row &r : {Row{"", true}, Row{"PROTATE 2", false}}) {
    // Both rows draw on the same canvas, so it is cleared first. Otherwise the first row's ink
    // would spoil the second row's area check.
    canvas.clear();
    printer.reset();
    push(cmd("FROT") + (r.rotate.empty() ? "" : cmd(r.rotate)) + cmd(barcode) + cmd("K"));
    ASSERT_EQ(printer.printFormat("ROT"), 0);
    EXPECT_EQ(printer.lastError(), 0);
    bool inkNearOrigin = false, inkFarCorner = false;
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        if (canvas.dot(x, y)) (x < 640 && y < 1000 ? inkNearOrigin : inkFarCorner) = true;
    EXPECT_EQ(inkNearOrigin, r.nearOrigin) << r.rotate;
    EXPECT_EQ(inkFarCorner, !r.nearOrigin) << r.rotate;
  }
}

TEST_F(PrinterTest, AReplacedFontIsRenderedWithItsNewFace) {
  auto download = [&](std::string_view face) {
    // Here the count is face.size() because the ESC written before the face makes the payload one
    // byte longer than the count.
    push(cmd("A" + padded("MINE", 10) + "00" + num(static_cast<long>(face.size()), 6)) + "\x1b" +
             std::string(face),
         11);
  };
  std::string ocrb = files.read("_ZELBARL", kFileFont).value_or("");
  ASSERT_FALSE(ocrb.empty());
  push(cmd("FTXT") + cmd(testing::textField("MINE", 10, 10, 20, 0, "Face 0123")) + cmd("K"));
  std::vector<std::vector<uint16_t>> pictures;
  // The same format is printed after each download. The same face twice gives identical canvas
  // words, and the store's _ZELBARL face gives different ones, so each print uses the face stored
  // at that moment.
  for (std::string_view face : {builtinFont(), std::string_view(ocrb), builtinFont()}) {
    download(face);
    canvas.clear();
    ASSERT_EQ(printer.printFormat("TXT"), 0);
    EXPECT_EQ(printer.lastError(), 0);
    pictures.push_back(canvas.words());
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_EQ(pictures[0], pictures[2]);
}

TEST_F(PrinterTest, ListVariablesTakeTheTextUpToTheLineEnd) {
  // 48 characters and the LF: the longest text the variable takes.
  const std::string months = "JANV,FEV,MAR,AVR,MAI,JUN,JUL,AOU,SEP,OCT,NOV,DEC";
  struct Row {
    const char *what;
    std::string lineEnd;
  };
  for (const Row &r : {Row{"CR LF", "\r\n"}, Row{"LF", "\n"}, Row{"CR", "\r"}}) {
    printer.reset();
    files.formatAndMount();
    push(
        "\x1b"
        "0XSYSMON3 " +
        months + r.lineEnd +
        "\x1b"
        "0XSYSSHIFT EQUIPE A,EQUIPE B" +
        r.lineEnd);
    EXPECT_EQ(printer.lastError(), 0) << r.what;
    // Whichever line end is sent (CR LF, LF alone, or CR alone), the stored text ends in a single
    // LF.
    EXPECT_EQ(printer.variables().text("SYSMON3"), months + "\n") << r.what;
    EXPECT_EQ(printer.variables().text("SYSSHIFT"), "EQUIPE A,EQUIPE B\n") << r.what;
    replies.got.clear();
    push(cmd("ZXSYSMON3"));
    // The reply is the stored text sent back after the name, so the stored LF is the reply's line
    // end.
    EXPECT_EQ(replies.got, std::vector<std::string>{"\x1bXSYSMON3 " + months + "\n"}) << r.what;
  }
  // A month element prints the new name (the preview's clock stands in January).
  std::vector<std::string> printed;
  // The field listener gets each printed field's data, here the text {MON} turns into.
  printer.setFieldListener([&](const FieldEvent &f, int) { printed.push_back(f.data); });
  push(cmd("A" + padded("FACE", 10) + "00" + num(static_cast<long>(builtinFont().size()), 6)) + "\x1b" +
       std::string(builtinFont()) + cmd("FMONTH") + cmd("EMON 720") +
       cmd(testing::textField("FACE", 10, 10, 12, 0, "{MON}")) + cmd("K"));
  EXPECT_EQ(printer.printFormat("MONTH"), 0);
  EXPECT_EQ(printer.lastError(), 0);
  EXPECT_EQ(printed, std::vector<std::string>{"JANV"});
}

// "GP" prints the quantity's worth; the counter goes on from label to label
// and from run to run, and starts again when the format is selected or changed.
TEST_F(PrinterTest, PrintRunsCountAsThePrinterCounts) {
  std::vector<std::string> printed;
  printer.setFieldListener([&](const FieldEvent &f, int) { printed.push_back(f.data); });
  std::vector<long> labels;
  // GP triggers this callback, which prints the selected format with a callback that always
  // returns true and records how many labels were printed.
  printer.setPrintRequest([&] {
    int error = 0;
    labels.push_back(printer.printLabels([](long, int) { return true; }, error));
  });
  const std::string face =
      cmd("A" + padded("FACE", 10) + "00" + num(static_cast<long>(builtinFont().size()), 6)) + "\x1b" +
      std::string(builtinFont());
  auto format = [](const std::string &quantityLine) {
    return cmd("FRUN") + cmd("ELOT 401,1") + quantityLine +
           cmd(testing::textField("FACE", 10, 10, 12, 0, "{LOT}")) + cmd("K");
  };
  struct Row {
    const char *what;
    std::string bytes;
    std::vector<std::string> printed;
  };
  // GQ3 continues the count from 02, and SRUN starts it again at 01. The format's own Q000002
  // prints two labels although GQ asks for five. Redefining RUN starts the count again as well.
  const std::vector<Row> rows = {
      {"quantity 0 prints one", face + format("") + cmd("SRUN") + cmd("GP"), {"01"}},
      {"the next run goes on", cmd("GQ000003") + cmd("GP"), {"02", "03", "04"}},
      {"selecting starts again", cmd("SRUN") + cmd("GQ000002") + cmd("GP"), {"01", "02"}},
      {"the format's own Q line counts",
       format(cmd("Q000002")) + cmd("SRUN") + cmd("GQ000005") + cmd("GP"),
       {"01", "02"}},
      {"a changed format starts again", format("") + cmd("GQ000001") + cmd("SRUN") + cmd("GP"), {"01"}},
  };
  for (const Row &r : rows) {
    printed.clear();
    push(r.bytes);
    EXPECT_EQ(printed, r.printed) << r.what;
    // The number of labels printLabels reports must equal the number of fields the listener heard.
    EXPECT_EQ(labels.back(), static_cast<long>(r.printed.size())) << r.what;
  }
  // No format selected: nothing printed, the printer says why.
  push(cmd("S ") + cmd("GP"));
  EXPECT_EQ(labels.back(), 0);
  EXPECT_EQ(printer.lastError(), kErrFormatMissing);
}

TEST_F(PrinterTest, RefusedDownloadsKeepNothingAndSkipTheirBlock) {
  // The block of every row holds a command line that must never run.
  const std::string trap =
      "\x1b"
      "0FTRAP\r\n\x1b"
      "0K\r\n";
  struct Row {
    const char *what;
    std::string fill;  // stored first, to leave the store short of room
    std::string head;  // the download's command line
    std::size_t blockSize;
    int error;
    const char *name;
    int type;
  };
  // The FILL graphic's 600000 bytes, plus its ESC, take up room the FONT row then needs.
  const std::string bigGraphic(600000, '\0');
  const std::vector<Row> rows = {
      {"H larger than the store", "", cmd("H" + padded("BIG", 15) + "9" + num(699999, 6)), 700000,
       kErrFileCreate, "BIG", 9},
      {"A larger than the free store",
       cmd("GV" + padded("FILL", 10) + "000400030" + num(static_cast<long>(bigGraphic.size()), 6)) + "\x1b" +
           bigGraphic,
       cmd("A" + padded("FONT", 10) + "00" + num(49999, 6)), 50000, kErrFontCreate, "FONT", kFileFont},
      {"GV larger than the store", "", cmd("GV" + padded("HUGE", 10) + "000400030" + num(699999, 6)), 700000,
       kErrFileCreate, "HUGE", kFileGraphic},
      {"H whose type is not a hex digit", "", cmd("H" + padded("ODD", 15) + "X" + num(99, 6)), 100,
       kErrUnknownCommand, "ODD", 0},
  };
  for (const Row &r : rows) {
    files.formatAndMount();
    printer.reset();
    push(r.fill);
    ASSERT_EQ(printer.lastError(), 0) << r.what;
    // blockSize is the head's count plus one, so the block is exactly what the head announces: the
    // 14 trap bytes, then x filler. It is sent in one piece, so the block arrives right behind the
    // refused head.
    std::string block = trap + std::string(r.blockSize - trap.size(), 'x');
    printer.sendAll(r.head + block);
    EXPECT_EQ(printer.lastError(), r.error) << r.what;
    EXPECT_FALSE(files.exists(r.name, r.type)) << r.what;
    EXPECT_FALSE(files.exists("TRAP", kFileFormat)) << r.what;
    // Nothing half-written is left behind, and the next command is answered.
    for (int type : {int{kFileFont}, int{kFileGraphic}, 9})
      for (const auto &[name, size] : files.list(type))
        EXPECT_TRUE(name == "FILL" || name == "_ZELBARL") << r.what << name;
    replies.got.clear();
    printer.sendAll(cmd("ZS"));
    // The ZS reply shows that the input after each skipped block is read as commands again.
    EXPECT_EQ(replies.got, std::vector<std::string>{"\x1bS0,Line ON\n"}) << r.what;
  }
}

TEST_F(PrinterTest, CutOffReplacementsLeaveTheStoredCopy) {
  const std::string good =
      "\x1b"
      "good copy";
  const std::string g = "\x1b" + testing::raster({"##", "##"});
  struct Row {
    const char *what;
    std::string whole;    // stores the good copy
    std::string partial;  // its replacement, cut off
    std::string name;
    int type;
  };
  // Each cut-off download announces 10000 bytes but sends only 100, and the F rows stop before K.
  // The last row is also left inside its embedded V payload.
  const std::vector<Row> rows = {
      {"H", cmd("H" + padded("NOTES", 15) + "9" + num(static_cast<long>(good.size()) - 1, 6)) + good,
       cmd("H" + padded("NOTES", 15) + "9" + num(10000, 6)) + std::string(100, 'z'), "NOTES", 9},
      {"A", cmd("A" + padded("FACE", 10) + "00" + num(static_cast<long>(good.size()) - 1, 6)) + good,
       cmd("A" + padded("FACE", 10) + "00" + num(10000, 6)) + std::string(100, 'z'), "FACE", kFileFont},
      {"GV", cmd("GV" + padded("LOGO", 10) + "000200020" + num(static_cast<long>(g.size()) - 1, 6)) + g,
       cmd("GV" + padded("LOGO", 10) + "000200020" + num(10000, 6)) + std::string(100, 'z'), "LOGO",
       kFileGraphic},
      {"F", cmd("FKEEP") + cmd("Q000001") + cmd("K"), cmd("FKEEP") + cmd("Q000002"), "KEEP", kFileFormat},
      {"F with its V", cmd("FKEEP") + cmd("Q000001") + cmd("K"),
       cmd("FKEEP") + cmd("V" + padded("G", 10) + "000200020" + num(10000, 6)) + "abc", "KEEP", kFileFormat},
  };
  for (const Row &r : rows) {
    files.formatAndMount();
    printer.reset();
    // SKEEP is sent in every row, including rows that store no KEEP format, and the check below
    // expects KEEP to be the active format again after the drop.
    push(r.whole + cmd("SKEEP"));
    const std::string before = file(r.name, r.type);
    ASSERT_NE(before, "<none>") << r.what;
    push(r.partial);
    printer.dropPartialInput();
    EXPECT_EQ(file(r.name, r.type), before) << r.what;
    EXPECT_EQ(printer.activeFormat(), "KEEP") << r.what;  // a format being replaced is active again
    // A new file cut off leaves nothing listed.
    push(cmd("GV" + padded("NEW", 10) + "000200020" + num(10000, 6)) + "abc");
    printer.dropPartialInput();
    replies.got.clear();
    push(cmd("ZV"));
    for (const auto &reply : replies.got) EXPECT_EQ(reply.find("NEW"), std::string::npos) << r.what;
  }
}

TEST_F(PrinterTest, FullDirectoryRefusesAChangeAndChangesNothing) {
  files.formatAndMount();
  printer.reset();
  // Fill the directory with small files until it takes no more.
  int stored = 0;
  for (; stored < 200; ++stored) {
    // Each file has count 0 and a one-byte ESC body, so the files fill the directory before the
    // store runs out of bytes.
    push(cmd("H" + padded("F" + std::to_string(stored), 15) + "9" + num(0, 6)) + "\x1b");
    if (printer.lastError() != 0) break;
  }
  // If 200 files still fit, the directory never filled and the rows below would not test anything.
  ASSERT_LT(stored, 200);
  struct Row {
    const char *what;
    std::string command;
  };
  const std::vector<Row> rows = {
      {"X", cmd("XSYSREEL 600")},
      {"X of a list", cmd("XSYSMON3 A,B,C,D,E,F,G,H,I,J,K,L")},
      {"DX", cmd("DXSYSDAY")},
      {"GE", cmd("GEBEST 510")},
  };
  const std::string monthsBefore = printer.variables().text("SYSMON3");
  for (const Row &r : rows) {
    push(r.command);
    EXPECT_EQ(printer.lastError(), kVariableTempFileFailed) << r.what;
  }
  EXPECT_EQ(printer.variables().integer("SYSREEL"), 500);
  EXPECT_EQ(printer.variables().text("SYSMON3"), monthsBefore);
  EXPECT_TRUE(printer.globalElements().elements().empty());
  // Room again (a stored file and its temporary copy): the same changes go through.
  push(cmd("DZ") + cmd("DH9F0") + cmd("DH9F1") + cmd("XSYSREEL 600") + cmd("GEBEST 510"));
  EXPECT_EQ(printer.lastError(), 0);
  EXPECT_EQ(printer.variables().integer("SYSREEL"), 600);
  EXPECT_EQ(printer.globalElements().elements().size(), 1u);
}

TEST(ReplyFile, AppendsToOutfileInTheCurrentDirectory) {
  testsupport::TempFolder dir;
  auto old = std::filesystem::current_path();
  // The printer and sink live in the inner block, so they are destroyed before outfile.txt is
  // read. The starting directory is put back once the file has been read.
  std::filesystem::current_path(dir.path());
  {
    NullPainter painter;
    StoreFiles files;
    ReplyFile sink;
    EmulatedPrinter printer(painter, files, sink);
    printer.sendAll(cmd("XSYSSPEED1 250") + cmd("ZXSYSSPEED1") + cmd("ZS"));
  }
  std::ifstream in("outfile.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::current_path(old);
  // The X line itself writes nothing. Only the answers to the two Z requests are appended, each
  // ending in LF.
  EXPECT_EQ(text, "\x1bXSYSSPEED1 250\n\x1bS0,Line ON\n");
}

}  // namespace
}  // namespace ziva::preview
