#include "effects/dot_grid.h"

GridReals dotHomeX, dotHomeY, dotHomeZ, textMatrix, dotX, dotY, dotZ, dotDriftSpeed;
GridIntegers dotLaunched, dotLaunchDelay;
int32_t pageFormed = 0;
double pageHoldUntil = 0.0;

void resetDotGrid() {}
void drawDotGrid() {}
