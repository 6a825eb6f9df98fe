// The swinging translucent colour bands laid over the scene.
#pragma once

void drawOverlayBands();
