// Opens the program's display (800 x 600 window, GL context current, fixed
// state set) for tests that render and read pixels back. Needs an X display
// (the suite runs under Xvfb).
#pragma once
#include "display/display.h"
#include "platform/gl.h"

#include <array>
#include <cstdint>

inline void openTestDisplay()
{
    fullScreen = 0;
    openDisplay();
}

// The pixel at (x, y), y counted from the bottom, of the back buffer.
inline std::array<uint8_t, 3> readPixel(int x, int y)
{
    std::array<uint8_t, 4> rgba{};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return {rgba[0], rgba[1], rgba[2]};
}

inline int matrixStackDepth(GLenum which = GL_MODELVIEW_STACK_DEPTH)
{
    GLint depth = 0;
    glGetIntegerv(which, &depth);
    return depth;
}
