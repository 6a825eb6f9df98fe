// The two swinging black checkerboards behind the scene.
#pragma once
#include <array>

constexpr std::array<float, 4> checkerColour{0.0f, 0.0f, 0.0f, 1.0f};

// One board, turned about the view axis by sin(slowPhaseA) x turnAmplitude
// degrees: board A swings by 170.0, board B by 110.0.
void drawCheckerboard(double turnAmplitude);
