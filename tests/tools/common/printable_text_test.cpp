// Text from files on its way to a terminal or a script, and the numbers the
// command lines take.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "atari_text.h"
#include "command_line.h"
#include "printable_text.h"

namespace {

using namespace std::string_literals;

TEST(PrintableText, ControlCharactersAndBrokenUtf8AreEscapedTheRestPasses)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"Plain title (1992)", "Plain title (1992)"},
        {"Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5", "Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5"},  // UTF-8 stays
        {"\x1b]0;owned\x07\x1b[31mred", "\\e]0;owned\\x07\\e[31mred"},
        {"one\ntwo\rthree\tfour", "one\\ntwo\\rthree\\tfour"},
        {"back\\slash", "back\\\\slash"},
        {"nul\x01\x1f\x7f", "nul\\x01\\x1f\\x7f"},
        {"\xc2\x9b"
         "31m C1",
         "\\u009b31m C1"},  // CSI as a C1 control in UTF-8
        {"\x9b"
         "31m raw",
         "\\x9b31m raw"},  // and as a lone byte
        {"Atari \x9e\xe1 Latin \xe9t\xe9", "Atari \\x9e\\xe1 Latin \\xe9t\\xe9"},
        {"overlong \xc0\xaf, surrogate \xed\xa0\x80", "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80"},
        {"cut \xe2\x99", "cut \\xe2\\x99"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tool::printable(c.text), c.shown);
    }
    EXPECT_EQ(tool::printable(nullptr), "");
}

TEST(PrintableText, JsonStringsEscapeWhatJsonNeedsAndReadOtherBytesAsLatin1)
{
    EXPECT_EQ(tool::jsonString(nullptr), "null");
    EXPECT_EQ(tool::jsonString("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
    EXPECT_EQ(tool::jsonString("\x1b[2J\n\x7f"), "\"\\u001b[2J\\n\\u007f\"");
    EXPECT_EQ(tool::jsonString("caf\xc3\xa9 / caf\xe9"), "\"caf\xc3\xa9 / caf\xc3\xa9\"");
    EXPECT_EQ(tool::jsonString("\x9b"), "\"\\u009b\"");
}

TEST(PrintableText, ColumnsCountCharactersAndFittingNeverSplitsOne)
{
    const std::string text = "a\xc3\xa9\xe2\x99\xab\xf0\x9f\x8e\xb5z";  // a, e-acute, a note, a 4-byte one, z
    EXPECT_EQ(tool::columnsOf(text), 5u);
    EXPECT_EQ(tool::fitColumns(text, 3), "a\xc3\xa9\xe2\x99\xab");
    EXPECT_EQ(tool::fitColumns(text, 9), text);
    EXPECT_EQ(tool::fitColumns(text, 0), "");
}

TEST(CommandLineNumbers, IntegersAndSecondsTakeOnlyPlainForms)
{
    long integer = -7;
    EXPECT_TRUE(tool::readInteger("42", 1, 99, integer));
    EXPECT_EQ(integer, 42);
    for (const char* bad : {"", "0", "100", "+5", "-5", " 5", "5 ", "0x10", "5a", "99999999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(tool::readInteger(bad, 1, 99, integer));
        EXPECT_EQ(integer, 42);  // untouched
    }
    struct Seconds {
        const char* text;
        double value;
    };
    for (Seconds good : {Seconds{"90", 90}, Seconds{"1.5", 1.5}, Seconds{"1:30", 90}, Seconds{"2:05.5", 125.5},
                         Seconds{".25", 0.25}, Seconds{"86400", 86400}, Seconds{"1440:00", 86400}}) {
        SCOPED_TRACE(good.text);
        double value = 0;
        EXPECT_TRUE(tool::readSeconds(good.text, 86400, value));
        EXPECT_DOUBLE_EQ(value, good.value);
    }
    for (const char* bad : {"", "0", "0:00", "-1", "86400.5", "1:60", "1.5:00", "1::2", ":30", "1:", "1e3", "inf",
                            "nan", "0x10", ".", "1.2.3"}) {
        SCOPED_TRACE(bad);
        double value = 3;
        EXPECT_FALSE(tool::readSeconds(bad, 86400, value));
        EXPECT_EQ(value, 3);
    }
}

TEST(CommandLineNumbers, PointsInATrackAndDecimalsTakeOnlyPlainForms)
{
    struct Number {
        const char* text;
        double value;
    };
    for (Number good :
         {Number{"0", 0}, Number{"0:00", 0}, Number{"0.0", 0}, Number{"1:30", 90}, Number{"86400", 86400}}) {
        SCOPED_TRACE(good.text);
        double value = -1;
        EXPECT_TRUE(tool::readTimePoint(good.text, 86400, value));
        EXPECT_DOUBLE_EQ(value, good.value);
    }
    for (const char* bad : {"", "-1", "86400.5", "1:60", ":", "0:", "x"}) {
        SCOPED_TRACE(bad);
        double value = 3;
        EXPECT_FALSE(tool::readTimePoint(bad, 86400, value));
        EXPECT_EQ(value, 3);
    }
    for (Number good : {Number{"-6", -6}, Number{"+2.5", 2.5}, Number{"20", 20}, Number{"-60", -60}, Number{".5", 0.5},
                        Number{"3.", 3}, Number{"-0", 0}}) {
        SCOPED_TRACE(good.text);
        double value = 99;
        EXPECT_TRUE(tool::readDecimal(good.text, -60, 20, value));
        EXPECT_DOUBLE_EQ(value, good.value);
        EXPECT_FALSE(value == 0 && std::signbit(value));  // no "-0 dB"
    }
    for (const char* bad :
         {"", "-", "+", ".", "20.01", "-61", "1e1", "--1", "+-1", " 1", "1 ", "0x1", "inf", "nan", "1.2.3"}) {
        SCOPED_TRACE(bad);
        double value = 3;
        EXPECT_FALSE(tool::readDecimal(bad, -60, 20, value));
        EXPECT_EQ(value, 3);
    }
}

// Texts of music files are Atari ST characters: each byte from 0x80 to 0xFF
// is one character of the ST's table, as UTF-8; ASCII and its escapes stay.
TEST(AtariText, TheHighHalfIsTheAtariStTableAsUtf8)
{
    struct Case {
        const char* atari;
        const char* shown;
    };
    const Case cases[] = {
        {"Gr\x81\x9e Gott", "Grüß Gott"},
        {"\x80\x8e\x99\x9a\x9f", "ÇÄÖÜƒ"},
        {"\x9b\x9c\x9d", "¢£¥"},
        {"\xb0\xb4\xb5\xbd\xbf", "ãœŒ©™"},
        {"\xc0\xc1\xc2\xd7\xdc", "ĳĲאתץ"},
        {"\xdd\xde\xdf", "§∧∞"},
        {"\xe0\xe1\xe6\xec\xee", "αβµ∮∈"},
        {"\xf8\xfc\xfd\xfe\xff", "°ⁿ²³¯"},
        {"Evil\x1b[2J\x9b\nline\x7f", "Evil\\e[2J¢\\nline\\x7f"},  // controls stay escaped
        {"back\\slash", "back\\\\slash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atari);
        EXPECT_EQ(tool::fileText(c.atari), c.shown);
    }
    EXPECT_EQ(tool::fileText(nullptr), "");
    EXPECT_EQ(tool::fileJson(nullptr), "null");
    EXPECT_EQ(tool::fileJson("\x81"
                             "ber \"x\"\x1b"),
              "\"\xc3\xbc"
              "ber \\\"x\\\"\\u001b\"");

    // Every byte of the high half is one character, of two or three bytes,
    // none of them a control.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const std::string utf8 = tool::atariToUtf8(std::string(1, char(byte)));
        EXPECT_EQ(tool::columnsOf(utf8), 1u);
        EXPECT_EQ(tool::printable(utf8), utf8);
    }
}

}  // namespace
