#include "effects/text_pages.h"

int32_t fontStrip[fontStripSize + 1];
int32_t inkTable[256];
std::string textLines[15];
int32_t textLineCount = 0;
int32_t pageLineBase = 0;

void loadFont() {}
void stampGlyph(int32_t, int32_t, int32_t) {}
void stampCharacter(const std::string&, int32_t, int32_t) {}
void layTextPage() {}
