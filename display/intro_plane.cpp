#include "display/intro_plane.h"

#include "platform/gl.h"

double introDistance = 0.0;

void drawIntroPlane()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}
