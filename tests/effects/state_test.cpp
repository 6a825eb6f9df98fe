// Every drawing operation of the frame leaves the render state the others
// rely on: blending off, back faces culled, depth test on, texturing off, and
// the model-view matrix and its stack as it found them.
#include "display/intro_plane.h"
#include "display/logo.h"
#include "effects/checkerboard.h"
#include "effects/cube_cluster.h"
#include "effects/overlay_bands.h"
#include "frame/clock.h"
#include "scene_fixture.h"

#include <ostream>
#include <string>

namespace {

struct Drawing {
    std::string name;
    void (*draw)();
};

void PrintTo(const Drawing& drawing, std::ostream* out) { *out << drawing.name; }

class LeavesState : public SceneEffect, public ::testing::WithParamInterface<Drawing> {};

}  // namespace

TEST_P(LeavesState, AsItFoundIt)
{
    decodeLogo();
    placeLogo();
    createLogoTexture();
    glBindTexture(GL_TEXTURE_2D, 0);
    // Parameters in mid-swing, so every rotation and translation is real.
    slowPhaseA = 1.3;
    phaseA = 40.0;
    phaseB = 25.0;
    phaseC = 70.0;
    waveA = 3.1;
    waveB = -2.0;
    waveC = 1.5;
    waveD = -14.0;
    frameDelta = 0.1;
    introDistance = 8.0;

    glPushMatrix();
    glTranslatef(0.5f, -0.25f, 0.0f);
    std::array<double, 16> before{}, after{};
    glGetDoublev(GL_MODELVIEW_MATRIX, before.data());
    const int depth = matrixStackDepth();

    GetParam().draw();

    glGetDoublev(GL_MODELVIEW_MATRIX, after.data());
    EXPECT_EQ(after, before);
    EXPECT_EQ(matrixStackDepth(), depth);
    EXPECT_EQ(matrixStackDepth(GL_PROJECTION_STACK_DEPTH), 1);
    GLint value = 0;
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glPopMatrix();
}

INSTANTIATE_TEST_SUITE_P(Drawings, LeavesState,
                         ::testing::Values(Drawing{"BoardA", [] { drawCheckerboard(170.0); }},
                                           Drawing{"BoardB", [] { drawCheckerboard(110.0); }},
                                           Drawing{"CubeCluster", drawCubeCluster},
                                           Drawing{"OverlayBands", drawOverlayBands},
                                           Drawing{"IntroPlane", drawIntroPlane}),
                         [](const ::testing::TestParamInfo<Drawing>& info) { return info.param.name; });
