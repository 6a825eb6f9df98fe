#include "effects/cube_cluster.h"

#include "frame/clock.h"
#include "platform/gl.h"

namespace {

constexpr double turnFactorX = 3.0;
constexpr double turnFactorY = 2.0;

struct Offset {
    double x, y, z;
};

enum class Kind { dark, light };

// One triangle: the face's outward normal, its kind, and its vertices as
// offsets from the cube's centre, counter-clockwise seen from outside. Each
// is the face centre and the two ends of one edge of the face.
struct CubeTriangle {
    Offset normal;
    Kind kind;
    Offset vertices[3];
};

constexpr Offset top{0, 1, 0}, bottom{0, -1, 0}, left{-1, 0, 0}, right{1, 0, 0}, front{0, 0, 1}, back{0, 0, -1};
constexpr Kind dark = Kind::dark, light = Kind::light;

constexpr CubeTriangle cubeTriangles[24] = {
    {top, dark, {{1, 1, 1}, {0, 1, 0}, {-1, 1, 1}}},          {top, dark, {{0, 1, 0}, {1, 1, -1}, {-1, 1, -1}}},
    {top, light, {{-1, 1, 1}, {0, 1, 0}, {-1, 1, -1}}},       {top, light, {{0, 1, 0}, {1, 1, 1}, {1, 1, -1}}},
    {bottom, dark, {{0, -1, 0}, {1, -1, 1}, {-1, -1, 1}}},    {bottom, dark, {{0, -1, 0}, {-1, -1, -1}, {1, -1, -1}}},
    {bottom, light, {{-1, -1, 1}, {-1, -1, -1}, {0, -1, 0}}}, {bottom, light, {{1, -1, 1}, {0, -1, 0}, {1, -1, -1}}},
    {left, light, {{-1, -1, 1}, {-1, 1, 1}, {-1, 0, 0}}},     {left, light, {{-1, -1, -1}, {-1, 0, 0}, {-1, 1, -1}}},
    {left, dark, {{-1, 0, 0}, {-1, 1, 1}, {-1, 1, -1}}},      {left, dark, {{-1, -1, -1}, {-1, -1, 1}, {-1, 0, 0}}},
    {right, light, {{1, 0, 0}, {1, 1, 1}, {1, -1, 1}}},       {right, light, {{1, 1, -1}, {1, 0, 0}, {1, -1, -1}}},
    {right, dark, {{1, 1, -1}, {1, 1, 1}, {1, 0, 0}}},        {right, dark, {{1, 0, 0}, {1, -1, 1}, {1, -1, -1}}},
    {front, dark, {{-1, -1, 1}, {0, 0, 1}, {-1, 1, 1}}},      {front, dark, {{0, 0, 1}, {1, -1, 1}, {1, 1, 1}}},
    {front, light, {{-1, -1, 1}, {1, -1, 1}, {0, 0, 1}}},     {front, light, {{0, 0, 1}, {1, 1, 1}, {-1, 1, 1}}},
    {back, dark, {{0, 0, -1}, {-1, -1, -1}, {-1, 1, -1}}},    {back, dark, {{1, -1, -1}, {0, 0, -1}, {1, 1, -1}}},
    {back, light, {{1, -1, -1}, {-1, -1, -1}, {0, 0, -1}}},   {back, light, {{1, 1, -1}, {0, 0, -1}, {-1, 1, -1}}},
};

// The cubes' centres in units of the spread, in drawing order.
constexpr Offset cubeDirections[6] = {
    {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
};

void drawCubes(double spread)
{
    for (const Offset& d : cubeDirections)
        drawCube(d.x * spread, d.y * spread, d.z * spread);
}

}  // namespace

void drawCube(double cx, double cy, double cz)
{
    glBegin(GL_TRIANGLES);
    for (const CubeTriangle& triangle : cubeTriangles) {
        glNormal3f(float(triangle.normal.x), float(triangle.normal.y), float(triangle.normal.z));
        const int firstColour = triangle.kind == dark ? 0 : 3;
        for (int v = 0; v < 3; ++v) {
            const CubeColour& colour = cubeColours[std::size_t(firstColour + v)];
            glColor4f(colour[0], colour[1], colour[2], colour[3]);
            const Offset& offset = triangle.vertices[v];
            glVertex3f(float(cx + offset.x), float(cy + offset.y), float(cz + offset.z));
        }
    }
    glEnd();
}

void drawCubeCluster()
{
    glPushMatrix();
    glTranslatef(float(waveB), float(waveC), float(waveD));
    glRotatef(float(turnFactorX * phaseA), 1.0f, 0.0f, 0.0f);
    glRotatef(float(turnFactorY * phaseB), 0.0f, 1.0f, 0.0f);
    glRotatef(float(phaseC), 0.0f, 0.0f, 1.0f);
    // Far walls first, opaque; then the near faces blended over them.
    glCullFace(GL_FRONT);
    drawCubes(waveA);
    glEnable(GL_BLEND);
    glCullFace(GL_BACK);
    drawCubes(waveA);
    glDisable(GL_BLEND);
    glPopMatrix();
}
