// GDI32 and WGL over SDL2: the pixel format, the GL context, presenting frames.
//
// SDL fixes a window's visual when it creates it, while Win32 sets the pixel
// format on a window that already exists. So the window is made with the usual
// format, and made again in place only when the format set differs from it.
#include "platform/sdl/video.h"

namespace {

using GLAttributes = PlatformWindow::GLAttributes;

GLAttributes attributesFor(const PIXELFORMATDESCRIPTOR& format, int depthBits)
{
    return {format.cColorBits >= 24   ? 8
            : format.cColorBits >= 15 ? 5
                                      : 3,
            format.cAlphaBits, depthBits, format.cStencilBits, (format.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0};
}

void applyAttributes(const GLAttributes& attributes)
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.channelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.channelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.channelBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, attributes.doubleBuffer);
    // The program draws with OpenGL 1.1 immediate mode.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

bool createSdlWindow(PlatformWindow* window)
{
    const std::string& title = window->title;
    SDL_Window* sdl = nullptr;
    if (window->fullScreen) {
        // Cover the desktop at its current mode (also where no window manager
        // honours the full-screen request).
        SDL_DisplayMode desktop{};
        SDL_GetDesktopDisplayMode(0, &desktop);
        sdl = SDL_CreateWindow(title.c_str(), 0, 0, desktop.w, desktop.h, window->sdlFlags);
    } else {
        sdl = SDL_CreateWindow(title.c_str(), window->x, window->y, window->width, window->height, window->sdlFlags);
        if (sdl && !(window->sdlFlags & SDL_WINDOW_BORDERLESS)) {
            // The size asked for includes the frame: shrink the client area by
            // whatever the window manager puts around it.
            int top = 0, left = 0, bottom = 0, right = 0;
            SDL_PumpEvents();
            if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) == 0 &&
                (top | left | bottom | right) != 0) {
                SDL_SetWindowSize(sdl, window->width - left - right, window->height - top - bottom);
                SDL_SetWindowPosition(sdl, window->x + left, window->y + top);
            }
        }
    }
    if (!sdl) {
        recordPlatformError("cannot create the window");
        return false;
    }
    if (window->sdl)
        SDL_DestroyWindow(window->sdl);
    window->sdl = sdl;
    SDL_PumpEvents();
    return true;
}

}  // namespace

bool openPlatformWindow(PlatformWindow* window, const PIXELFORMATDESCRIPTOR& format)
{
    // The nearest depth buffer the display offers, from the one asked for down.
    // A window already made with the same attributes is kept as it is.
    for (int depth : {int(format.cDepthBits), 24, 16}) {
        if (depth > format.cDepthBits && depth != 16)
            continue;
        GLAttributes attributes = attributesFor(format, depth);
        if (window->sdl && attributes == window->attributes)
            return true;
        applyAttributes(attributes);
        if (createSdlWindow(window)) {
            window->attributes = attributes;
            return true;
        }
    }
    return false;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    if (!dc || !request)
        return 0;
    // One format: the request itself, made real (or the nearest) by SetPixelFormat.
    return 1;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request)
{
    if (!dc || !request || format != 1)
        return FALSE;
    dc->format = *request;
    dc->formatIndex = format;
    return openPlatformWindow(dc, *request) ? TRUE : FALSE;
}

HGLRC wglCreateContext(HDC dc)
{
    if (!dc || !dc->sdl)
        return nullptr;
    SDL_GLContext sdl = SDL_GL_CreateContext(dc->sdl);
    if (!sdl) {
        recordPlatformError("cannot create an OpenGL context");
        return nullptr;
    }
    return keepContext(std::make_unique<PlatformContext>(PlatformContext{sdl}));
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    if (!dc || !context)
        return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    if (SDL_GL_MakeCurrent(dc->sdl, context->sdl) != 0) {
        recordPlatformError("cannot make the OpenGL context current");
        return FALSE;
    }
    return TRUE;
}

BOOL SwapBuffers(HDC dc)
{
    if (!dc || !dc->sdl)
        return FALSE;
    SDL_GL_SwapWindow(dc->sdl);
    pumpPlatformEvents();
    return TRUE;
}
