// The font loaded from the assets, glyph blocks stamped into textMatrix, and
// the pages of the fourteen lines.
#include "assets/assets.h"
#include "effects/dot_grid.h"
#include "effects/text_pages.h"
#include "frame/main_sequence.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

constexpr double untouched = 0.5;  // a value the stamping never writes

const char* const shippedLines[14] = {
    "     game name     ", "(c)software company", "  was cracked by:  ", "     quarvelin     ", "   release date:   ",
    "    00-00-0000!    ", "  greetings go to  ", "   these groups:   ", "   group1 group2   ", "   group3 group4   ",
    "Coded by quintarell", "  logo by pelvan.  ", "font vantor6 /gildo", "music by???????????",
};

class TextPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (textMatrix == nullptr)  // once per process, as the program does
            allocateDotGrid();
        loadFont();
        textLineCount = textRecordCount;
        for (int line = 1; line <= textRecordCount; ++line)
            textLines[line] = textRecords[line - 1];
        pageLineBase = 0;
        fillGrid(0.0);
    }

    // The whole allocated grid, spare column 320 and row 32 included.
    static void fillGrid(double value)
    {
        for (int column = 0; column <= gridColumns; ++column)
            for (int row = 0; row <= gridRows; ++row)
                textMatrix[column][row] = value;
    }

    // Ink of the character's cell in the strip as shipped: block column i
    // shows cell column i + 1 (the last block column is always clear), block
    // row k counts up from the bottom strip row.
    static bool cellInk(char c, int blockColumn, int blockRow)
    {
        if (blockColumn == 15)
            return false;
        int x = 16 * (c - 32) + blockColumn + 1;
        int y = 15 - blockRow;
        return fontStripBytes[y * 944 + x] == 255;
    }

    // The block at (column, row) shows the capital of c.
    static void expectBlock(char c, int column, int row)
    {
        char capital = char(std::toupper(static_cast<unsigned char>(c)));
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(textMatrix[column + i][row + k], cellInk(capital, i, k) ? 1.0 : 0.0)
                    << "'" << c << "' block column " << i << " row " << k;
    }

    static void expectBlank(int column, int row)
    {
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 16; ++k)
                ASSERT_EQ(textMatrix[column + i][row + k], 0.0) << "column " << i << " row " << k;
    }

    static void expectPage(int upperLine, int lowerLine)
    {
        for (int i = 0; i < 19; ++i) {
            SCOPED_TRACE("character " + std::to_string(i) + " of lines " + std::to_string(upperLine) + " and " +
                         std::to_string(lowerLine));
            expectBlock(shippedLines[upperLine - 1][i], 16 * i, 16);
            expectBlock(shippedLines[lowerLine - 1][i], 16 * i, 0);
        }
    }
};

}  // namespace

TEST_F(TextPages, TextRecordsAreTheFourteenLines)
{
    for (int line = 0; line < 14; ++line) {
        EXPECT_EQ(std::string(textRecords[line]), shippedLines[line]);
        EXPECT_EQ(textRecords[line][19], '\0');
    }
}

TEST_F(TextPages, InkTableMarksPaletteEntriesWithEveryComponentNonZero)
{
    int inkEntries = 0;
    for (int i = 0; i < 256; ++i) {
        const unsigned char* rgb = &fontPalette[3 * i];
        EXPECT_EQ(inkTable[i], rgb[0] && rgb[1] && rgb[2] ? 1 : 0) << "entry " << i;
        inkEntries += inkTable[i];
    }
    EXPECT_EQ(inkEntries, 145);
    EXPECT_EQ(inkTable[0], 0);
    EXPECT_EQ(inkTable[255], 1);
    for (int i = 0; i < fontStripSize; ++i)
        ASSERT_EQ(fontStrip[i], fontStripBytes[i]) << i;
    EXPECT_EQ(fontStrip[fontStripSize], 0);
}

TEST_F(TextPages, SevenPagesInOrderThenTheFirstAgain)
{
    const int expectedBase[] = {2, 4, 6, 8, 10, 12, 0, 2};
    for (int page = 0; page < 8; ++page) {
        fillGrid(untouched);
        layTextPage();
        EXPECT_EQ(pageLineBase, expectedBase[page]);
        int upper = 2 * (page % 7) + 1;
        expectPage(upper, upper + 1);
        // Columns right of the text and the spare row and column stay as they were.
        for (int row = 0; row <= gridRows; ++row)
            for (int column = 304; column <= gridColumns; ++column)
                ASSERT_EQ(textMatrix[column][row], untouched) << column << "," << row;
        for (int column = 0; column <= gridColumns; ++column)
            ASSERT_EQ(textMatrix[column][32], untouched) << column;
    }
}

TEST_F(TextPages, LowerCaseStampsTheCapitalAndTheLineKeepsItsCase)
{
    for (char c = 'a'; c <= 'z'; ++c) {
        stampCharacter(std::string(1, c), 0, 0);
        expectBlock(c, 0, 0);
    }
    layTextPage();
    EXPECT_EQ(textLines[1], "     game name     ");
    EXPECT_EQ(textLines[2], "(c)software company");
}

// The strip has no glyph for these: each gives an empty block, whatever the
// block held, and nothing outside the strip is read.
TEST_F(TextPages, CharactersWithoutAGlyphGiveAnEmptyBlock)
{
    const std::string blanks[] = {" ", "<", ">",    "@",    "",    std::string(1, '\0'), "\x1f", "[",
                                  "`", "{", "\x7f", "\x80", "\xff"};
    for (const std::string& text : blanks) {
        SCOPED_TRACE("code " + std::to_string(text.empty() ? -1 : static_cast<unsigned char>(text[0])));
        fillGrid(1.0);
        stampCharacter(text, 100, 10);
        expectBlank(100, 10);
    }
}

TEST_F(TextPages, BlockCoversSixteenColumnsAndRowsWithTheTopStripRowOnTop)
{
    fillGrid(untouched);
    stampCharacter("R", 37, 5);
    expectBlock('R', 37, 5);
    for (int column = 0; column <= gridColumns; ++column)
        for (int row = 0; row <= gridRows; ++row) {
            bool inBlock = column >= 37 && column <= 52 && row >= 5 && row <= 20;
            if (!inBlock) {
                ASSERT_EQ(textMatrix[column][row], untouched) << column << "," << row;
            }
        }

    // One marked pixel in strip row 0 of the A's cell, its column 4.
    fontStrip[529 + 3] = 255;
    stampGlyph(529, 37, 5);
    EXPECT_EQ(textMatrix[37 + 3][5 + 15], 1.0);
}

// The Z's window ends one column past the strip's edge: by the linear index
// it reads the first pixel of the next row, and on the last row the spare
// entry. Marked here to show where the reads land.
TEST_F(TextPages, ZWindowReadsTheNextRowsFirstPixelAndTheSpareEntry)
{
    stampCharacter("Z", 0, 0);
    expectBlock('Z', 0, 0);
    fontStrip[3 * 944] = 255;  // first pixel of strip row 3: read for row 2
    fontStrip[fontStripSize] = 255;
    stampCharacter("Z", 0, 0);
    for (int k = 0; k < 16; ++k) {
        double expected = k == 15 - 2 || k == 0 ? 1.0 : 0.0;
        EXPECT_EQ(textMatrix[15][k], expected) << "block row " << k;
    }
    fontStrip[3 * 944] = 0;
    fontStrip[fontStripSize] = 0;
}
