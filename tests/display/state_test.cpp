// The fixed GL state after the display is opened, read back from GL.
#include "support/gl_test_display.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<double, 16> projectionFor(double aspect)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPerspective(70.0, aspect, 0.01, 100.0);
    std::array<double, 16> m{};
    glGetDoublev(GL_PROJECTION_MATRIX, m.data());
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return m;
}

}  // namespace

TEST(DisplayState, WindowedModeSetsTheFixedState)
{
    openTestDisplay();
    EXPECT_EQ(viewWidth, 800);
    EXPECT_EQ(viewHeight, 600);

    GLint value = 0;
    GLfloat real = 0;
    glGetIntegerv(GL_FOG_MODE, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetFloatv(GL_FOG_START, &real);
    EXPECT_EQ(real, 6.0f);
    glGetFloatv(GL_FOG_END, &real);
    EXPECT_EQ(real, 20.0f);
    glGetFloatv(GL_FOG_DENSITY, &real);
    EXPECT_EQ(real, 0.35f);
    std::array<float, 4> fogColour{1, 1, 1, 1};
    glGetFloatv(GL_FOG_COLOR, fogColour.data());
    EXPECT_EQ(fogColour, (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_FOG));

    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_DEPTH_BITS, &value);
    EXPECT_GE(value, 16);

    glGetFloatv(GL_LINE_WIDTH, &real);
    EXPECT_EQ(real, 14.0f);
    std::array<float, 4> clear{};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear.data());
    EXPECT_EQ(clear, (std::array<float, 4>{0.3f, 0.2f, 0.1f, 0.0f}));
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_TRUE(doubleBuffered);

    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 800, 600}));

    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    std::array<double, 16> modelview{};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0 : 0.0);

    std::array<double, 16> projection{};
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    std::array<double, 16> expected = projectionFor(800.0 / 600.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(projection[i], expected[i], 1e-6) << i;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(DisplayState, FullScreenFollowsTheScreenSize)
{
    fullScreen = 1;
    openDisplay();
    EXPECT_EQ(viewWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(viewHeight, GetSystemMetrics(SM_CYSCREEN));
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport[2], viewWidth);
    EXPECT_EQ(viewport[3], viewHeight);
    std::array<double, 16> projection{};
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    std::array<double, 16> expected = projectionFor(double(viewWidth) / viewHeight);
    EXPECT_NEAR(projection[0], expected[0], 1e-6);
}
