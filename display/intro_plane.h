// The logo flying towards the viewer during the first five seconds.
#pragma once

extern double introDistance;

void drawIntroPlane();
