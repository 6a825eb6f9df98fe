#include "effects/text_pages.h"

#include "assets/assets.h"
#include "effects/dot_grid.h"

int32_t fontStrip[fontStripSize + 1];
int32_t inkTable[256];
std::string textLines[15];
int32_t textLineCount = 0;
int32_t pageLineBase = 0;

namespace {

constexpr int32_t glyphSize = 16;
constexpr int32_t firstFontCode = 32;  // the space
constexpr int32_t lastFontCode = 90;   // Z
constexpr int32_t blankCode = 32;      // the space's cell holds no ink
constexpr int32_t upperLineRow = 16;
constexpr int32_t lowerLineRow = 0;
// A line has room for this many characters across the grid.
constexpr std::size_t charactersPerLine = gridColumns / glyphSize;

int32_t upperCase(int32_t code) { return code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code; }

// The strip's palette index at a linear position, background outside it.
int32_t stripIndexAt(int32_t position) { return position >= 0 && position <= fontStripSize ? fontStrip[position] : 0; }

void stampLine(const std::string& line, int32_t row)
{
    for (std::size_t i = 0; i < line.size() && i < charactersPerLine; ++i)
        stampCharacter(std::string(1, line[i]), int32_t(glyphSize * i), row);
}

}  // namespace

void loadFont()
{
    for (int32_t i = 0; i < fontStripSize; ++i)
        fontStrip[i] = fontStripBytes[i];
    for (int32_t i = 0; i < 256; ++i) {
        const unsigned char* rgb = &fontPalette[3 * i];
        if (rgb[0] != 0 && rgb[1] != 0 && rgb[2] != 0)
            inkTable[i] = 1;
    }
}

void stampGlyph(int32_t glyphLeft, int32_t column, int32_t row)
{
    for (int32_t i = 0; i < glyphSize; ++i)
        for (int32_t j = 0; j < glyphSize; ++j) {
            int32_t paletteIndex = stripIndexAt(j * fontStripWidth + glyphLeft + i);
            textMatrix[column + i][row + 15 - j] = inkTable[paletteIndex & 0xFF] == 1 ? 1.0 : 0.0;
        }
}

void stampCharacter(const std::string& character, int32_t column, int32_t row)
{
    int32_t code = character.empty() ? blankCode : upperCase(static_cast<unsigned char>(character[0]));
    if (code < firstFontCode || code > lastFontCode)
        code = blankCode;  // no glyph: an empty block
    // Columns 1 to 15 of the character's cell, then column 0 of the next.
    stampGlyph(glyphSize * code - 511, column, row);
}

void layTextPage()
{
    stampLine(textLines[pageLineBase + 2], lowerLineRow);
    stampLine(textLines[pageLineBase + 1], upperLineRow);
    pageLineBase = pageLineBase + 2;
    if (pageLineBase > textLineCount - 2)
        pageLineBase = 0;
}
