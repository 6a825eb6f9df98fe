#include "effects/checkerboard.h"

void drawCheckerboard(double) {}
