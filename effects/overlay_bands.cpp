#include "effects/overlay_bands.h"

void drawOverlayBands() {}
