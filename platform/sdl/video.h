// State shared by the SDL implementations of the window, key and GL calls.
#pragma once
#include "platform/win32.h"

#include <SDL.h>
#include <memory>
#include <string>

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
    Uint32 sdlFlags = 0;
    int x = 0, y = 0;           // requested outer position
    int width = 0, height = 0;  // requested outer size
    bool fullScreen = false;
    std::string title;
    PIXELFORMATDESCRIPTOR format{};
    int formatIndex = 0;
    struct GLAttributes {
        int channelBits, alphaBits, depthBits, stencilBits, doubleBuffer;
        bool operator==(const GLAttributes&) const = default;
    } attributes{};  // what the SDL window was made with
};

struct PlatformContext {
    SDL_GLContext sdl = nullptr;
};

// Handles live, as on Win32, until the process ends: the layer keeps every
// record it hands out.
PlatformWindow* keepWindow(std::unique_ptr<PlatformWindow> window);
PlatformContext* keepContext(std::unique_ptr<PlatformContext> context);

// Whether the program has made a window yet.
bool platformWindowOpen();

// Bring up SDL's video subsystem once; false (with the reason kept for
// lastPlatformError) when there is no display.
bool ensureVideo();

// Create (or re-create in place) the SDL window for the record's settings with
// the nearest GL attributes to the pixel format; false when none can be had.
bool openPlatformWindow(PlatformWindow* window, const PIXELFORMATDESCRIPTOR& format);

// Handle the window's pending events: keys feed GetAsyncKeyState, a request to
// close the window counts as a press of Escape.
void pumpPlatformEvents();

void recordPlatformError(const char* what);
