// Text from files on its way to a terminal or a script, and the numbers the
// command lines take.
#include <gtest/gtest.h>

#include <string>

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
        {"\xc2\x9b" "31m C1", "\\u009b31m C1"},             // CSI as a C1 control in UTF-8
        {"\x9b" "31m raw", "\\x9b31m raw"},                  // and as a lone byte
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

}  // namespace
