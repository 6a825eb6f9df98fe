// The font strip and palette as the build makes them from assets/font.
#include "assets/assets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the font strip and palette the build embeds. The strip is one row of 59 cells, each 16 by
// 16 dots, so it is 944 = 59 x 16 dots wide, and each byte is a palette index. inkAt reads one
// dot, and where names a failing dot by its character, column and row. The tests check that dots
// are only 0 or 255, which cells hold ink, that strokes are at least two dots thick, that letters
// and digits share a baseline and cap height, and the palette's two ends and its count of ink
// entries.
constexpr int stripWidth = 944;
constexpr int cellSize = 16;
constexpr int cellCount = 59;  // codes 32 to 90

// Any dot outside the strip counts as background, so the 2 x 2 search below can look one dot past
// the strip's edges without a range check.
bool inkAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= stripWidth || y >= cellSize)
        return false;
    return fontStripBytes[y * stripWidth + x] != 0;
}

// An entry counts as ink only when none of its three components is 0; entry i's components sit at
// bytes 3i, 3i + 1 and 3i + 2.
bool isInkEntry(int i) { return fontPalette[3 * i] != 0 && fontPalette[3 * i + 1] != 0 && fontPalette[3 * i + 2] != 0; }

std::string where(int cell, int x, int y)
{
    // The cell's character is code 32 + cell, so cell 33 reports 'A'.
    return std::string("'") + char(32 + cell) + "' column " + std::to_string(x) + " row " + std::to_string(y);
}

}  // namespace

TEST(Font, StripUsesOnlyBackgroundAndInkWithColumnZeroClear)
{
    for (int y = 0; y < cellSize; ++y)
        for (int x = 0; x < stripWidth; ++x) {
            unsigned char index = fontStripBytes[y * stripWidth + x];
            ASSERT_TRUE(index == 0 || index == 255) << where(x / cellSize, x % cellSize, y);
            // Each cell's column 0, at x = 0, 16, 32 and so on, must be background.
            if (x % cellSize == 0) {
                ASSERT_EQ(index, 0) << where(x / cellSize, 0, y);
            }
        }
}

TEST(Font, EveryCellHasInkExceptTheFourEmptyOnes)
{
    for (int cell = 0; cell < cellCount; ++cell) {
        char c = char(32 + cell);
        bool empty = c == ' ' || c == '<' || c == '>' || c == '@';
        int ink = 0;
        for (int y = 0; y < cellSize; ++y)
            for (int x = 0; x < cellSize; ++x)
                ink += inkAt(cell * cellSize + x, y);
        if (empty) {
            EXPECT_EQ(ink, 0) << "'" << c << "'";
        } else {
            EXPECT_GT(ink, 0) << "'" << c << "'";
        }
    }
}

// Bold strokes: every ink dot belongs to some 2 x 2 square of ink, so no
// stroke, diagonal or tip is one dot thin when the glyph is shown as dots.
TEST(Font, NoStrokeIsOneDotThin)
{
    for (int y = 0; y < cellSize; ++y)
        for (int x = 0; x < stripWidth; ++x) {
            if (!inkAt(x, y))
                continue;
            bool covered = false;
            // The square's top-left corner is tried at (x - 1 or x, y - 1 or y), so the dot may
            // sit at any of the square's four corners.
            for (int dy = -1; dy <= 0; ++dy)
                for (int dx = -1; dx <= 0; ++dx)
                    covered = covered || (inkAt(x + dx, y + dy) && inkAt(x + dx + 1, y + dy) &&
                                          inkAt(x + dx, y + dy + 1) && inkAt(x + dx + 1, y + dy + 1));
            EXPECT_TRUE(covered) << where(x / cellSize, x % cellSize, y);
        }
}

// Letters and digits stand on one baseline and reach one cap height.
TEST(Font, LettersAndDigitsShareHeightAndBaseline)
{
    std::string alphanumerics = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char c : alphanumerics) {
        int cell = c - 32, top = cellSize, bottom = -1;
        for (int y = 0; y < cellSize; ++y)
            for (int x = 0; x < cellSize; ++x)
                if (inkAt(cell * cellSize + x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        // Ink must reach exactly from row 1 to row 14 of the 16, so rows 0 and 15 stay blank in
        // every letter and digit.
        EXPECT_EQ(top, 1) << "'" << c << "'";
        EXPECT_EQ(bottom, 14) << "'" << c << "'";
    }
}

TEST(Font, PaletteHasBlackBackgroundWhiteInkAnd145InkEntries)
{
    EXPECT_EQ(fontPalette[0], 0);
    EXPECT_EQ(fontPalette[1], 0);
    EXPECT_EQ(fontPalette[2], 0);
    // Entry 255, bytes 765 to 767, is the ink index the strip uses.
    EXPECT_EQ(fontPalette[765], 255);
    EXPECT_EQ(fontPalette[766], 255);
    EXPECT_EQ(fontPalette[767], 255);
    int inkEntries = 0;
    for (int i = 0; i < 256; ++i)
        inkEntries += isInkEntry(i);
    EXPECT_EQ(inkEntries, 145);
}
