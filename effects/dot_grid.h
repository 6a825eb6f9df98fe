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

extern int32_t pageFormed;    // 1 from the frame the page forms until the next reset
extern double pageHoldUntil;  // clockSeconds after which a formed page breaks up

// Every dot back to waiting behind the eye with a fresh countdown and drift
// speed (two rand() draws per dot); textMatrix cleared.
void resetDotGrid();
// One frame: draws the launched ink dots, advances the assembly, and runs the
// page's hold, break-up and reset. Restores the matrix stack and leaves the
// depth test on.
void drawDotGrid();
