// The grid of dots that flies together into each text page and apart again.
#pragma once
#include <cstdint>

constexpr int32_t gridColumns = 320;
constexpr int32_t gridRows = 32;

// Two-dimensional arrays indexed [column][row], both bounds inclusive
// (0..gridColumns, 0..gridRows); columns 0-319 and rows 0-31 are used.
using GridReals = double (*)[gridRows + 1];
using GridIntegers = int32_t (*)[gridRows + 1];

extern GridReals dotHomeX, dotHomeY, dotHomeZ, textMatrix, dotX, dotY, dotZ, dotDriftSpeed;
extern GridIntegers dotLaunched, dotLaunchDelay;

extern int32_t pageFormed;
extern double pageHoldUntil;

void resetDotGrid();
void drawDotGrid();
