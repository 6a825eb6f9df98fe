// The bitmap font and the pages of credits text stamped into the dot grid.
#pragma once
#include <cstdint>
#include <string>

constexpr int fontStripWidth = 944;
constexpr int fontStripHeight = 16;
constexpr int fontStripSize = fontStripWidth * fontStripHeight;  // 15104

extern int32_t fontStrip[fontStripSize + 1];  // the last entry is a spare, always 0
extern int32_t inkTable[256];
extern std::string textLines[15];  // lines 1 to 14; 0 stays empty
extern int32_t textLineCount;
extern int32_t pageLineBase;

void loadFont();
void stampGlyph(int32_t glyphLeft, int32_t column, int32_t row);
void stampCharacter(const std::string& character, int32_t column, int32_t row);
void layTextPage();
