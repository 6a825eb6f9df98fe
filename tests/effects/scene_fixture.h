// The program's display opened for drawing one effect at a time and reading
// the result back.
#pragma once
#include "support/gl_test_display.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>

// Whether each channel of the pixel is within `tolerance` of the expected one.
inline bool near(std::array<uint8_t, 3> pixel, std::array<int, 3> expected, int tolerance)
{
    for (std::size_t c = 0; c < 3; ++c)
        if (std::abs(int(pixel[c]) - expected[c]) > tolerance)
            return false;
    return true;
}

class SceneEffect : public ::testing::Test {
protected:
    void SetUp() override { openTestDisplay(); }

    static void clearTo(float red, float green, float blue)
    {
        glClearColor(red, green, blue, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    struct Pixel {
        int x, y;  // window pixel, y from the bottom
        bool inView;
    };

    // Where an eye-space point lands in the 800 x 600 view.
    static Pixel project(double x, double y, double z)
    {
        std::array<double, 16> modelview{}, projection{};
        std::array<GLint, 4> viewport{};
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
        glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        double wx = 0, wy = 0, wz = 0;
        gluProject(x, y, z, modelview.data(), projection.data(), viewport.data(), &wx, &wy, &wz);
        int px = int(wx), py = int(wy);
        return {px, py, px >= 2 && px < 798 && py >= 2 && py < 598};
    }
};
