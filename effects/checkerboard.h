// The two swinging black checkerboards behind the scene.
#pragma once

void drawCheckerboard(double turnAmplitude);
