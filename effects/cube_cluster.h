// Six translucent cubes tumbling in the middle of the scene.
#pragma once
#include <array>

using CubeColour = std::array<float, 4>;  // red, green, blue, alpha

// Vertex colours by triangle kind and vertex place: entries 0-2 for the three
// vertices of a dark triangle, 3-5 for a light one. The light blue of 1.88 is
// clamped to 1.0 when drawn.
constexpr std::array<CubeColour, 6> cubeColours{{
    {0.37f, 0.07f, 0.37f, 0.33f},
    {0.27f, 0.07f, 0.07f, 0.32f},
    {0.17f, 0.07f, 0.37f, 0.31f},
    {0.88f, 0.88f, 1.88f, 0.11f},
    {0.88f, 0.88f, 1.88f, 0.12f},
    {0.88f, 0.88f, 1.88f, 0.13f},
}};

// One cube of side 2 around (cx, cy, cz): 24 triangles, four to a face, in
// one GL_TRIANGLES batch.
void drawCube(double cx, double cy, double cz);

// The six cubes about the cluster's centre: far faces opaque, then near
// faces blended over them. Leaves blending off and back faces culled.
void drawCubeCluster();
