// The data compiled into the program. Each item is built from the sources in
// assets/ (see the README there) and embedded at build time.
#pragma once

// The tune: an SC68 music file.
extern const unsigned char tuneFile[];
extern const unsigned int tuneFileSize;

// The logo: a complete 24-bit bitmap file of 800 x 166 pixels (398454 bytes),
// rendered from assets/logo/letters.txt.
extern const unsigned char logoBitmap[];
extern const unsigned int logoBitmapSize;

// The fourteen lines of credits text, 19 characters and a zero byte each.
constexpr int textRecordCount = 14;
constexpr int textRecordSize = 20;
extern const char textRecords[textRecordCount][textRecordSize];

// The font: a strip of 59 glyphs of 16 x 16 pixels for the character codes
// 32 to 90, 944 x 16 palette indices, top row first, and its palette of 256
// red, green, blue triples. Built from font/glyphs.txt by zr-make-font.
constexpr int fontStripByteCount = 944 * 16;  // 15104
constexpr int fontPaletteByteCount = 256 * 3;
extern const unsigned char fontStripBytes[fontStripByteCount];
extern const unsigned char fontPalette[fontPaletteByteCount];
