// The swinging translucent colour bands laid over the scene.
#pragma once
#include <array>

using BandColour = std::array<float, 4>;  // red, green, blue, alpha

// Low alpha is a strong tint: the scene's blend keeps alpha of what lies behind.
constexpr std::array<BandColour, 6> bandColours{{
    {0.1f, 0.1f, 0.5f, 0.1f},
    {0.9f, 0.4f, 0.2f, 0.4f},
    {0.93f, 0.02f, 0.42f, 0.4f},
    {0.93f, 0.02f, 0.42f, 0.9f},
    {0.93f, 0.52f, 0.02f, 0.3f},
    {0.93f, 0.52f, 0.02f, 0.9f},
}};

// Black at the ends of the border lines, a very dark brown in their middle.
constexpr std::array<BandColour, 2> bandLineColours{{
    {0.0f, 0.0f, 0.0f, 1.0f},
    {0.04f, 0.03f, 0.01f, 1.0f},
}};

// Three bands one unit in front of the eye, swung between 45 and 135 degrees
// by cos(4 x slowPhaseA); blended, with opaque border lines.
void drawOverlayBands();
