#include "display/intro_plane.h"

#include "display/logo.h"
#include "frame/clock.h"
#include "frame/main_sequence.h"
#include "platform/gl.h"

double introDistance = 0.0;

namespace {

constexpr double introSeconds = 5.0;
constexpr double approachDivisor = 2.5;
constexpr GLfloat planeMaterial[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The quad's corners, counter-clockwise from the lower left: texture
// coordinates, then the position. The plane is 4 x 2, the texture's shape.
struct PlaneCorner {
    GLfloat s, t;
    GLfloat x, y;
};
constexpr PlaneCorner planeCorners[4] = {
    {0.0f, 0.0f, -2.0f, -1.0f},
    {1.0f, 0.0f, 2.0f, -1.0f},
    {1.0f, 1.0f, 2.0f, 1.0f},
    {0.0f, 1.0f, -2.0f, 1.0f},
};

}  // namespace

void drawIntroPlane()
{
    if (clockSeconds() - introStartTime < introSeconds)
        introDistance = introDistance - frameDelta / approachDivisor;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, logoTexture);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, planeMaterial);
    glTranslatef(0.0f, 0.0f, float(-introDistance));
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 0.0f, 1.0f);
    for (const PlaneCorner& corner : planeCorners) {
        glTexCoord2f(corner.s, corner.t);
        glVertex3f(corner.x, corner.y, 0.0f);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
}
