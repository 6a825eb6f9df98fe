#include "effects/overlay_bands.h"

#include "frame/clock.h"
#include "platform/gl.h"

#include <cmath>

namespace {

constexpr double swingRate = 4.0;
constexpr double swingAmplitude = 45.0;
constexpr double swingCentre = 90.0;
constexpr float bandDistance = 1.0f;

struct BandCorner {
    float x, y;
    int colour;  // index into bandColours or bandLineColours
};

// Left, right and middle band, four corners each, counter-clockwise as seen.
constexpr BandCorner bandCorners[12] = {
    {-2.0f, -2.0f, 1}, {-0.7f, -2.0f, 1}, {-0.7f, 2.0f, 0},  {-2.0f, 2.0f, 0}, {2.0f, 2.0f, 0}, {0.7f, 2.0f, 0},
    {0.7f, -2.0f, 1},  {2.0f, -2.0f, 1},  {-0.7f, -2.0f, 2}, {0.7f, -2.0f, 4}, {0.7f, 2.0f, 3}, {-0.7f, 2.0f, 5},
};

// The two border lines, each as two segments meeting at its middle.
constexpr BandCorner borderLineEnds[8] = {
    {0.7f, 2.0f, 0},  {0.7f, 0.0f, 1},  {0.7f, 0.0f, 1},  {0.7f, -2.0f, 0},
    {-0.7f, 2.0f, 0}, {-0.7f, 0.0f, 1}, {-0.7f, 0.0f, 1}, {-0.7f, -2.0f, 0},
};

void sendCorner(const BandCorner& corner, const BandColour& colour)
{
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glVertex3f(corner.x, corner.y, 0.0f);
}

}  // namespace

void drawOverlayBands()
{
    glPushMatrix();
    glEnable(GL_BLEND);
    glRotatef(float(std::cos(swingRate * slowPhaseA) * swingAmplitude + swingCentre), 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, -bandDistance);
    glBegin(GL_QUADS);
    for (const BandCorner& corner : bandCorners)
        sendCorner(corner, bandColours[corner.colour]);
    glEnd();
    glDisable(GL_BLEND);
    glBegin(GL_LINES);
    for (const BandCorner& end : borderLineEnds)
        sendCorner(end, bandLineColours[end.colour]);
    glEnd();
    glPopMatrix();
}
