// Composition of the main window's command, its summary line, and the
// command button catalogue's rules.
#include <gtest/gtest.h>

#include <QString>

#include <set>

#include "shell/command_buttons.h"
#include "shell/command_compose.h"
#include "shell/send_path.h"
#include "shell_support.h"

// Defining PrintTo in the namespace that holds QString lets gtest find it by argument-dependent
// lookup, so a failed comparison prints the text in quotes instead of raw object bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vastrel {
namespace {

// This is the single character with code 27 that the tokens <ESC> and <Esc> become. It is kept as
// a QString so the cases below can join it to literals with "+".
const QString ESC(QChar(27));

// Only fully upper-case spellings and spellings with a capital first letter are tokens. So <CR>,
// <Cr>, <FF> and <Ff> are translated, while <cr>, <esc> and <fF> are not. A blank inside the
// brackets also stops a match. In "<<CR>LF>" the first '<' has no match, so it stays and the scan
// still finds the <CR> after it. Empty input gives empty output.
TEST(TranslateTokens, OnlyTheListedSpellingsAreTokens) {
  struct Case {
    QString in, out;
  } cases[] = {
      {"<CR><LF>", "\r\n"},     {"<Cr><Lf>", "\r\n"},
      {"<cr><lf>", "<cr><lf>"}, {"<ESC>", ESC},
      {"<Esc>", ESC},           {"<esc>", "<esc>"},
      {"<FF><Ff>", "\f\f"},     {"<fF>", "<fF>"},
      {"< CR>", "< CR>"},       {"<CR >", "<CR >"},
      {"A<CR>B<CR>", "A\rB\r"}, {"<<CR>LF>", "<\rLF>"},
      {"<Name>", "<Name>"},     {"", ""},
  };
  // Streaming the input names the failing case, because a loop over a table otherwise reports only
  // the shared assertion.
  for (const auto &c : cases) EXPECT_EQ(TranslateTokens(c.in), c.out) << c.in.toStdString();
}

TEST(ComposeCommand, FieldsMakeTheFrame) {
  struct Case {
    CommandFieldTexts fields;
    bool network;
    QString entry;
    QString sent;
  } cases[] = {
      // The default codes, printer 7 chosen.
      {{"<ESC>", ",", "0", "ZS", "<CR><LF>"}, true, "7-Line 7", ESC + "07,0ZS\r\n"},
      {{"<ESC>", ",", "0", "ZS", "<CR><LF>"}, false, "7-Line 7", ESC + ",0ZS\r\n"},
      {{"<ESC>", ",", "0", "ZS", "<CR><LF>"}, true, "5-Packing", ESC + "05,0ZS\r\n"},
      {{"<ESC>", ",", "0", "ZS", "<CR><LF>"}, true, "12-", ESC + "12,0ZS\r\n"},
      // An entry without "-" gives no number.
      {{"<ESC>", ",", "0", "ZS", "<CR><LF>"}, true, "Line 7", ESC + ",0ZS\r\n"},
      {{"<ESC>", ",", "0", "ZS", "<CR><LF>"}, true, "-7", ESC + ",0ZS\r\n"},
      // An empty start code: no number, whatever is chosen.
      {{"", ",", "0", "ZS", "<CR><LF>"}, true, "7-Line 7", ",0ZS\r\n"},
      // Lower-case tokens go out as typed.
      {{"<ESC>", "", "", "ZS", "<cr><lf>"}, false, "", ESC + "ZS<cr><lf>"},
      // A token split over the two middle fields is one token...
      {{"<ESC>", "<E", "SC>", "ZS", ""}, false, "", ESC + ESC + "ZS"},
      // ...but not one split between the start and the middle fields.
      {{"<E", "SC>", "", "ZS", ""}, false, "", "<ESC>ZS"},
      // The trailing blank of a body stays.
      {{"<ESC>", ",", "0", "ZXSYSUPMOD ", "<CR><LF>"}, false, "", ESC + ",0ZXSYSUPMOD \r\n"},
      // Tokens in the body are translated; placeholders are not tokens.
      {{"<ESC>", "", "", "ZF<Name><CR>", ""}, false, "", ESC + "ZF<Name>\r"},
  };
  // Each failure prints the start field and the entry, which are the two inputs that decide
  // whether a number appears.
  for (const auto &c : cases)
    EXPECT_EQ(ComposeFromFields(c.fields, c.network, c.entry), c.sent)
        << c.fields.before.toStdString() << "|" << c.entry.toStdString();
  // The extra part comes last, translated.
  EXPECT_EQ(ComposeCommand("B", "S", "M", "E", "<LF>", "03"), "S03MBE\n");
}

// The five-argument form takes its number from a process-wide source. While none is set, no number
// is inserted. An empty start code still suppresses the number even when the source supplies "07".
TEST(ComposeCommand, FiveTextsTakeTheWindowsNetworkNumber) {
  EXPECT_EQ(ComposeCommand("ZS", "<ESC>", ",0", "<CR><LF>", ""), ESC + ",0ZS\r\n");
  // The source is a callable that is asked on each composition. Here it stands in for the window's
  // current network choice.
  SetNetworkNumberSource([] { return QStringLiteral("07"); });
  EXPECT_EQ(ComposeCommand("ZS", "<ESC>", ",0", "<CR><LF>", ""), ESC + "07,0ZS\r\n");
  EXPECT_EQ(ComposeCommand("ZS", "", ",0", "<CR><LF>", ""), ",0ZS\r\n");
  // The source is shared state that outlives this test. Clearing it with an empty function keeps
  // later tests in the same binary from getting "07", and CurrentNetworkNumberText then reads
  // empty.
  SetNetworkNumberSource({});
  EXPECT_EQ(CurrentNetworkNumberText(), "");
}

// The number is the text before the first '-', and only when network is on and that text is
// non-empty. So "5-6-7" gives "05", while "7" and "" give nothing. A single digit is padded to
// two, longer numbers stay whole ("123"), and non-digits come through unpadded ("x").
// NetworkEntryNumber returns the same part raw, without padding.
TEST(NetworkNumberText, AtLeastTwoDigits) {
  struct Case {
    bool network;
    QString entry;
    QString number;
  } cases[] = {
      {true, "7-A", "07"}, {true, "12-B", "12"},  {true, "99-", "99"},
      {true, "7", ""},     {true, "", ""},        {false, "7-A", ""},
      {true, "x-A", "x"},  {true, "5-6-7", "05"}, {true, "123-Z", "123"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NetworkNumberText(c.network, c.entry), c.number) << c.entry.toStdString();
  EXPECT_EQ(NetworkEntryNumber("7-Line 7"), "7");
  EXPECT_EQ(NetworkEntryNumber("07-Line"), "07");
  EXPECT_EQ(NetworkEntryNumber("Line"), "");
}

// LineFeedCount counts only '\n', so "\r\r" gives 0, while the length counts every character,
// including CR and LF: "OK\r\n" is 4. The two forms differ only in the comma and the blank before
// "LF". The unit word is passed in by the caller.
TEST(Summary, LengthAndLineFeedsInBothForms) {
  struct Case {
    QString reply;
    int lfs;
    QString linkFront, window;
  } cases[] = {
      {"A\n\nB", 2, "4 characters 2LF", "4 characters, 2 LF"},
      {"", 0, "0 characters 0LF", "0 characters, 0 LF"},
      {"OK\r\n", 1, "4 characters 1LF", "4 characters, 1 LF"},
      {"\r\r", 0, "2 characters 0LF", "2 characters, 0 LF"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(LineFeedCount(c.reply), c.lfs);
    EXPECT_EQ(InfoSizeText(SummaryForm::LinkFront, c.reply, "characters"), c.linkFront);
    EXPECT_EQ(InfoSizeText(SummaryForm::Window, c.reply, "characters"), c.window);
  }
}

// GraphicsRecordName wraps the serial port number as "->COMn:". The record number is parsed from
// the text before '-' and only with network on. Non-digits and values above the uint16_t range,
// such as 99999, give 0.
TEST(GraphicsRecord, NameFromTheSerialPortNumberFromTheEntry) {
  EXPECT_EQ(GraphicsRecordName("3"), "->COM3:");
  struct Case {
    bool network;
    QString entry;
    uint16_t number;
  } cases[] = {{true, "7-A", 7}, {false, "7-A", 0},    {true, "A", 0},
               {true, "x-A", 0}, {true, "99999-A", 0}, {true, "12-", 12}};
  for (const auto &c : cases)
    EXPECT_EQ(GraphicsRecordNumber(c.network, c.entry), c.number) << c.entry.toStdString();
}

// NextField is a callable that yields one field per call and then an empty optional. A trailing
// separator adds no final empty field ("a," gives only "a"), yet "," alone gives one empty field
// and "" gives none.
TEST(NextField, WalksASeparatedList) {
  struct Case {
    QString text;
    QStringList fields;
  } cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a,,c", {"a", "", "c"}},
      {"a,", {"a"}},
      {",", {""}},
      {"abc", {"abc"}},
      {"", {}},
  };
  for (const auto &c : cases) {
    NextField next(c.text, ",");
    QStringList got;
    while (auto f = next()) got << *f;
    EXPECT_EQ(got, c.fields) << c.text.toStdString();
    // Once exhausted, the walker keeps returning an empty optional rather than starting over.
    EXPECT_FALSE(next().has_value());
  }
  // The separator may be several characters long and hold non-ASCII characters; it is matched as a
  // whole string.
  NextField wide("one($£)two", QString::fromUtf8("($£)"));
  EXPECT_EQ(*wide(), "one");
  EXPECT_EQ(*wide(), "two");
  EXPECT_FALSE(wide().has_value());
}

// Checks that hold for every catalogue row: the control names are unique, each row has a request,
// only family D rows carry an example, and each caption is positive. The catalogue has exactly 59
// rows, at least 12 of them in FrameEngineer. An unknown name returns nullptr.
TEST(CommandButtons, CatalogueRowsAreWhole) {
  std::set<std::string> names;
  int engineer = 0;
  for (const CommandButton &b : CommandButtons()) {
    // set::insert reports false in .second when the name was already seen, which flags a duplicate
    // row.
    EXPECT_TRUE(names.insert(b.control).second) << b.control;
    EXPECT_NE(b.request, nullptr);
    EXPECT_EQ(b.example != nullptr, b.family == ButtonFamily::D) << b.control;
    EXPECT_GT(b.caption, 0);
    if (std::string(b.frame) == "FrameEngineer") ++engineer;
  }
  EXPECT_EQ(names.size(), 59u);
  EXPECT_GE(engineer, 12);
  const CommandButton *upMod = FindCommandButton("CmdSysUpMod");
  ASSERT_NE(upMod, nullptr);
  // The trailing blank of this request is part of the command, so it must survive the catalogue.
  EXPECT_STREQ(upMod->request, "ZXSYSUPMOD ");
  EXPECT_STREQ(FindCommandButton("Password9")->example, "XSYSPASS9 0,LEVEL9,9711");
  EXPECT_EQ(FindCommandButton("NoSuchButton"), nullptr);
}

// Each case clicks a button with the request and direct flags and checks both results.
// std::nullopt means the click leaves the command field as it was. A request that holds a <Name>
// placeholder fills the field but is not sent, even with direct on.
TEST(CommandButtons, FamiliesFillAndSend) {
  struct Case {
    const char *button;
    bool request, direct;
    std::optional<QString> text;
    bool send;
  } cases[] = {
      {"CommandReqStatus", true, false, "ZS", false},
      {"CommandReqStatus", false, true, "ZS", true},
      {"CommandActiveForm", true, true, "S<Name>", false},
      {"CommandDelFonts", false, true, "DA", false},
      {"CommandErrorDel", true, true, "DZ", true},
      // The example form leaves the field alone and still sends it.
      {"CommandErrorDel", false, true, std::nullopt, true},
      {"CommandErrorGet", false, false, std::nullopt, false},
      {"CommandReqMem", true, false, "ZM", false},
      {"CommandReqMem", false, true, "M2048,1024", true},
      {"CmdSysUpMod", true, true, "ZXSYSUPMOD ", true},
      {"CommandSysVersion", false, false, "Z", false},
      {"CommandSysRTotal", false, false, "XSYSREEL 100", false},
      {"AutoPrint", false, false, "GP", true},
      // A template with "send directly" fills the field and is not sent.
      {"CommandReq1Form", true, true, "ZF<Name>", false},
      {"GrafDelOne", true, true, "DV<Name>", false},
      {"GrafDelAll", true, true, "DV", true},
  };
  for (const auto &c : cases) {
    // The dereference assumes every name in the table exists in the catalogue, which the previous
    // test checks for the names it uses.
    const ButtonClick click = ClickCommandButton(*FindCommandButton(c.button), c.request, c.direct);
    EXPECT_EQ(click.commandToSend, c.text) << c.button << c.request << c.direct;
    EXPECT_EQ(click.send, c.send) << c.button << c.request << c.direct;
  }
}

// FindPlaceholder returns the start and length of the first bracketed, non-empty word that is not
// a token. A length of 0 means none was found, and the start is then not checked. In
// "<Esc>X<esc>", <Esc> is a token, so the placeholder is "<esc>" at index 6 with length 5. Empty
// brackets and an unclosed '<' do not count.
TEST(CommandButtons, PlaceholderIsAnyBracketedWordButAToken) {
  struct Case {
    const char *command;
    int from, length;
  } cases[] = {
      {"ZF<Name>", 2, 6},    {"ZA<FontName>", 2, 10}, {"<ESC>ZS<CR><LF>", 0, 0},
      {"<Esc>X<esc>", 6, 5},  // only the listed spellings are tokens
      {"A<>B", 0, 0},        {"A<B", 0, 0},           {"<CR>DE<Name><LF>", 6, 6},
  };
  for (const auto &c : cases) {
    const auto [from, length] = FindPlaceholder(QString::fromLatin1(c.command));
    EXPECT_EQ(length, c.length) << c.command;
    if (c.length) EXPECT_EQ(from, c.from) << c.command;
  }
}

// The "->" and ":" are stripped from the record name, which leaves "COMn" between "ZL_" and the
// number. For example, 0 becomes "00" and 7 becomes "07".
TEST(CommandButtons, GraphicsRecordFileFollowsTheLibraryNaming) {
  EXPECT_EQ(GraphicsRecordFile("->COM7:", 0), "ZL_COM7_00.LGL");
  EXPECT_EQ(GraphicsRecordFile("->COM3:", 7), "ZL_COM3_07.LGL");
  EXPECT_EQ(GraphicsRecordFile("->COM3:", 123), "ZL_COM3_00.LGL");
  EXPECT_EQ(GraphicsRecordFile("->COM3:", 9999), "ZL_COM3_9999.LGL");
}

// The tooltip is the request alone, or the request and the example joined by "  |  " when the
// button has an example.
TEST(CommandButtons, ToolTipShowsTheCommandTexts) {
  EXPECT_EQ(ButtonToolTip(*FindCommandButton("CommandReqStatus")), "ZS");
  EXPECT_EQ(ButtonToolTip(*FindCommandButton("CommandPPM")), "ZXSYSPPM");
  EXPECT_EQ(ButtonToolTip(*FindCommandButton("CommandReqMem")), "ZM  |  M2048,1024");
}

// A value reads as "caption,request,example". An empty value gives a hidden button. A missing or
// empty example falls back to the request, parts after the third are ignored, and the caption may
// be empty. CustomizedCommand with true returns the request and with false returns the example.
TEST(CustomizedButtons, ValueRules) {
  struct Case {
    QString value;
    bool visible;
    QString caption;
    QString request, example;  // what a click puts in the field
  } cases[] = {
      {"Status,ZS,ZXSYSPPM", true, "Status", "ZS", "ZXSYSPPM"},
      {"Status,ZS", true, "Status", "ZS", "ZS"},
      {"Status,ZS,", true, "Status", "ZS", "ZS"},
      {"Only", true, "Only", "", ""},
      {"", false, "", "", ""},
      {",ZS,X", true, "", "ZS", "X"},
      {"C,A,B,extra", true, "C", "A", "B"},
  };
  for (const auto &c : cases) {
    const CustomizedButton b = CustomizedButtonFrom(c.value);
    EXPECT_EQ(b.visible, c.visible) << c.value.toStdString();
    // Hidden buttons are checked only for visibility, because nothing else about them is
    // specified.
    if (!b.visible) continue;
    EXPECT_EQ(b.caption, c.caption) << c.value.toStdString();
    EXPECT_EQ(CustomizedCommand(b.tag, true), c.request) << c.value.toStdString();
    EXPECT_EQ(CustomizedCommand(b.tag, false), c.example) << c.value.toStdString();
  }
  // A tag without a second part: the example is the request.
  EXPECT_EQ(CustomizedCommand("ZS", false), "ZS");
}

// The reader always returns 16 slots. Before the file has any content, all of them are hidden.
TEST(CustomizedButtons, ReadFromTheButtonFile) {
  testing::ScratchFolder folder;
  const std::string file = folder.file("Vastrel.ini");
  EXPECT_EQ(ReadCustomizedButtons(file).size(), 16u);
  for (const auto &b : ReadCustomizedButtons(file)) EXPECT_FALSE(b.visible);
  // Keys 0 to 15 fill the matching slots, key 16 falls outside and is dropped, and "3=" gives an
  // empty value, so slot 3 stays hidden.
  testing::writeFile(file, "[ButtonsCustomized]\r\n0=Status,ZS,ZS\r\n15=Last,ZT\r\n16=Beyond,ZZ\r\n3=\r\n");
  const auto buttons = ReadCustomizedButtons(file);
  ASSERT_EQ(buttons.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(buttons[size_t(i)].visible, i == 0 || i == 15) << i;
  EXPECT_EQ(buttons[15].caption, "Last");
  // The tag keeps the request with a trailing comma when no example follows. CustomizedCommand
  // then falls back to the request for the example.
  EXPECT_EQ(buttons[15].tag, "ZT,");
}

}  // namespace
}  // namespace vastrel

// ToWindows1252 returns no bytes when any character has no place in the code page, and it reports
// that character through the out-parameter. Code points U+0081, U+008D and U+009D map to the bytes
// of the same value, so bytes read as characters convert back unchanged.
TEST(ToWindows1252, EveryCharacterOfTheCodePageAndNoOther) {
  const struct {
    const char16_t *text;
    const char *bytes;  // nullptr: refused
    char16_t missing;
  } cases[] = {
      {u"\u20AC", "\x80", 0},  // the euro sign
      {u"\u0178\u2122\u017E", "\x9F\x99\x9E", 0},
      {u"caf\u00E9 \u00FF", "caf\xE9 \xFF", 0},
      {u"\u0081\u008D\u009D", "\x81\x8D\x9D", 0},  // bytes read as characters go back
      {u"ZS\u03A9", nullptr, u'\u03A9'},
      {u"\u4E2D", nullptr, u'\u4E2D'},
  };
  for (const auto &c : cases) {
    const QString text = QString::fromUtf16(c.text);
    // The out-parameter is compared only for refused texts, since nothing promises to set it on
    // success.
    QChar missing;
    const auto bytes = vastrel::ToWindows1252(text, &missing);
    if (c.bytes) {
      ASSERT_TRUE(bytes.has_value()) << text.toStdString();
      EXPECT_EQ(*bytes, QByteArray(c.bytes)) << text.toStdString();
    } else {
      EXPECT_FALSE(bytes.has_value()) << text.toStdString();
      EXPECT_EQ(missing, QChar(c.missing));
    }
  }
  // A NUL character becomes one byte rather than ending the conversion.
  EXPECT_EQ(vastrel::ToWindows1252(QString(QChar(0)))->size(), 1);
  // Every byte reads as a character that gives the same byte back.
  QByteArray all;
  // The loop builds all 256 byte values, which are read as characters and converted back. The
  // result must equal the input, byte for byte.
  for (int b = 0; b < 256; ++b) all += char(b);
  const QString read = vastrel::FromWindows1252(all);
  EXPECT_EQ(read[0x80], QChar(0x20AC));
  EXPECT_EQ(read[0x9F], QChar(0x0178));
  EXPECT_EQ(read[0x81], QChar(0x0081));
  EXPECT_EQ(vastrel::ToWindows1252(read), all);
  // The refusal text quotes the character and gives its code point as U+ and four hex digits.
  EXPECT_EQ(vastrel::MissingCharacterText(QChar(0x03A9)),
            QString::fromUtf8("the character \"\u03A9\" (U+03A9) has no place in Windows-1252"));
}
