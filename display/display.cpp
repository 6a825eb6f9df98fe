#include "display/display.h"

#include "frame/rounding.h"
#include "platform/extensions.h"
#include "platform/gl.h"

#include <cstdio>
#include <cstdlib>

int8_t fullScreen = 1;
int32_t viewWidth = 800;
int32_t viewHeight = 600;
HDC windowDC = nullptr;

namespace {

PIXELFORMATDESCRIPTOR pixelFormatRequest;

}  // namespace

void failDisplay(const char* what)
{
    std::fprintf(stderr, "zr0113: %s (%s)\n", what, lastPlatformError());
    std::exit(1);
}

WindowPlacement placeWindow(int32_t screenWidth, int32_t screenHeight)
{
    return {roundHalfEven((screenWidth - viewWidth) / 2.0), roundHalfEven((screenHeight - viewHeight) / 2.0)};
}

void openDisplay()
{
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    WindowPlacement placement = placeWindow(screenWidth, screenHeight);

    pixelFormatRequest = PIXELFORMATDESCRIPTOR{};
    pixelFormatRequest.nSize = 40;
    pixelFormatRequest.nVersion = 1;
    pixelFormatRequest.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pixelFormatRequest.iPixelType = PFD_TYPE_RGBA;
    pixelFormatRequest.cColorBits = 32;
    pixelFormatRequest.cDepthBits = 32;
    pixelFormatRequest.dwLayerMask = 0;

    HWND window;
    if (fullScreen == 1)
        window = CreateWindowExA(0, "Edit", "ZR0113", WS_POPUP | WS_VISIBLE | WS_MAXIMIZE, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
    else
        window = CreateWindowExA(0, "Edit", "ZR0113", WS_POPUP | WS_VISIBLE | WS_DLGFRAME, placement.left,
                                 placement.top, viewWidth, viewHeight, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        failDisplay("cannot open a window");
    windowDC = GetDC(window);

    int format = ChoosePixelFormat(windowDC, &pixelFormatRequest);
    if (!SetPixelFormat(windowDC, format, &pixelFormatRequest))
        failDisplay("no double-buffered RGBA pixel format with a depth buffer");

    HGLRC context = wglCreateContext(windowDC);
    if (!context || !wglMakeCurrent(windowDC, context))
        failDisplay("cannot create an OpenGL context");

    ShowCursor(FALSE);
    glLoadIdentity();
    if (fullScreen == 1) {
        viewWidth = GetSystemMetrics(SM_CXSCREEN);
        viewHeight = GetSystemMetrics(SM_CYSCREEN);
    }
    glViewport(0, 0, viewWidth, viewHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(70.0, double(viewWidth) / double(viewHeight), 0.01, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.3f, 0.2f, 0.1f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_FOG);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, 6.0f);
    glFogf(GL_FOG_END, 20.0f);
    glFogf(GL_FOG_DENSITY, 0.35f);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glLineWidth(14.0f);
}
