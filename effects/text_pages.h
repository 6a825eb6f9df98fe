// The bitmap font and the pages of credits text stamped into the dot grid.
#pragma once
#include <cstdint>
#include <string>

constexpr int fontStripWidth = 944;
constexpr int fontStripHeight = 16;
constexpr int fontStripSize = fontStripWidth * fontStripHeight;  // 15104

extern int32_t fontStrip[fontStripSize + 1];  // the last entry is a spare, always 0
extern int32_t inkTable[256];                 // 1 where a palette entry counts as ink
extern std::string textLines[15];             // lines 1 to 14; 0 stays empty
extern int32_t textLineCount;
extern int32_t pageLineBase;  // the page shows lines base + 1 and base + 2

// Copies the strip and marks as ink every palette entry whose red, green and
// blue are all non-zero.
void loadFont();
// Writes the 16 x 16 block whose lower-left cell is (column, row) of
// textMatrix from the strip's window starting at glyphLeft; the window's top
// row becomes the block's top row.
void stampGlyph(int32_t glyphLeft, int32_t column, int32_t row);
// The block of the character's capital; a character without a glyph (or an
// empty text) gives an empty block.
void stampCharacter(const std::string& character, int32_t column, int32_t row);
// Stamps the current page (upper line in rows 16-31, lower in 0-15) into the
// freshly cleared textMatrix and moves on to the next pair of lines.
void layTextPage();
