// The cubes, drawn and read back.
#include "effects/cube_cluster.h"
#include "frame/clock.h"
#include "scene_fixture.h"

namespace {

using CubeCluster = SceneEffect;

constexpr std::array<int, 3> lightTriangle{224, 224, 255};  // 0.88, 0.88, 1.88 clamped to 1.0

bool isLight(std::array<uint8_t, 3> pixel) { return near(pixel, lightTriangle, 1); }
bool isDark(std::array<uint8_t, 3> pixel) { return pixel[1] < 30 && pixel[2] < 110 && pixel[0] > 20; }

}  // namespace

TEST_F(CubeCluster, LightTrianglesDrawWithBlueClampedToOne)
{
    clearTo(0.0f, 0.0f, 0.0f);
    glTranslatef(0.0f, 0.0f, -5.0f);
    drawCube(0.0, 0.0, 0.0);  // the front face, 4 units away, faces the eye unblended
    glLoadIdentity();
    Pixel below = project(0.0, -0.5, -4.0);
    EXPECT_TRUE(isLight(readPixel(below.x, below.y)));
}

TEST_F(CubeCluster, EveryFaceShowsTwoDarkAndTwoLightTrianglesOpposite)
{
    // Each face in turn is turned towards the eye. Its dark triangles lie on
    // the edges along x for the front and back faces, along z for the top and
    // bottom faces and along y for the sides, which the turn puts on the
    // screen's left and right for the front and back and above and below
    // for the other four.
    struct Case {
        const char* face;
        float degrees, axisX, axisY;
        bool darkLeftAndRight;
    };
    const Case cases[] = {
        {"front", 0, 0, 1, true},     {"back", 180, 0, 1, true},   {"top", 90, 1, 0, false},
        {"bottom", -90, 1, 0, false}, {"right", -90, 0, 1, false}, {"left", 90, 0, 1, false},
    };
    Pixel centre = project(0.0, 0.0, -4.0);
    const int offset = 40;  // pixels; the face is some 200 across
    for (const Case& c : cases) {
        clearTo(0.3f, 0.2f, 0.1f);
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, -5.0f);
        glRotatef(c.degrees, c.axisX, c.axisY, 0.0f);
        drawCube(0.0, 0.0, 0.0);
        glLoadIdentity();
        auto left = readPixel(centre.x - offset, centre.y);
        auto right = readPixel(centre.x + offset, centre.y);
        auto up = readPixel(centre.x, centre.y + offset);
        auto down = readPixel(centre.x, centre.y - offset);
        if (c.darkLeftAndRight) {
            EXPECT_TRUE(isDark(left) && isDark(right)) << c.face;
            EXPECT_TRUE(isLight(up) && isLight(down)) << c.face;
        } else {
            EXPECT_TRUE(isLight(left) && isLight(right)) << c.face;
            EXPECT_TRUE(isDark(up) && isDark(down)) << c.face;
        }
    }
}

TEST_F(CubeCluster, NearFacesAreBlendedOverTheFarWalls)
{
    // No turn, spread 2.01, centre 7.51 away: the cube on +z has its front
    // face 4.5 units from the eye, all of it nearer than the fog. Through the
    // front face at (0.75, 0.15) the view ray runs on to the cube's right
    // wall, a far wall, where it meets a light triangle at 6.0 units.
    waveA = 2.01;
    waveB = 0.0;
    waveC = 0.0;
    waveD = -7.51;
    phaseA = phaseB = phaseC = 0.0;
    clearTo(0.0f, 0.0f, 0.0f);
    drawCubeCluster();
    Pixel p = project(0.75, 0.15, -4.5);
    // The front triangle there is dark: 0.25, 0.3 and 0.45 of its three
    // corner colours give (0.25, 0.07, 0.28) with alpha 0.318. Blended:
    // 0.682 of it plus 0.318 of the light wall (0.88, 0.88, 1.0).
    EXPECT_TRUE(near(readPixel(p.x, p.y), {115, 84, 130}, 3))
        << int(readPixel(p.x, p.y)[0]) << " " << int(readPixel(p.x, p.y)[1]) << " " << int(readPixel(p.x, p.y)[2]);
}
