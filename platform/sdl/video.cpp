#include "platform/sdl/video.h"

#include "platform/extensions.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string lastError;

// Keys GetAsyncKeyState knows, by virtual-key code.
struct KeyMapping {
    int virtualKey;
    SDL_Scancode scancode;
};
constexpr std::array keyMappings{
    KeyMapping{VK_RETURN, SDL_SCANCODE_RETURN},
    KeyMapping{VK_ESCAPE, SDL_SCANCODE_ESCAPE},
    KeyMapping{VK_SPACE, SDL_SCANCODE_SPACE},
};

// Presses seen since the previous GetAsyncKeyState of each key, and whether
// the window manager asked us to close (which counts as Escape).
std::array<bool, 256> pressedSinceQuery{};
bool closeRequested = false;

int watchEvents(void*, SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN) {
        for (const KeyMapping& key : keyMappings)
            if (key.scancode == event->key.keysym.scancode)
                pressedSinceQuery[key.virtualKey] = true;
    } else if (event->type == SDL_QUIT) {
        closeRequested = true;
        pressedSinceQuery[VK_ESCAPE] = true;
    }
    return 0;
}

std::vector<std::unique_ptr<PlatformWindow>>& keptWindows()
{
    static std::vector<std::unique_ptr<PlatformWindow>> windows;
    return windows;
}

}  // namespace

PlatformWindow* keepWindow(std::unique_ptr<PlatformWindow> window)
{
    keptWindows().push_back(std::move(window));
    return keptWindows().back().get();
}

bool platformWindowOpen() { return !keptWindows().empty(); }

PlatformContext* keepContext(std::unique_ptr<PlatformContext> context)
{
    static std::vector<std::unique_ptr<PlatformContext>> contexts;
    contexts.push_back(std::move(context));
    return contexts.back().get();
}

void recordPlatformError(const char* what) { lastError = std::string(what) + ": " + SDL_GetError(); }

const char* lastPlatformError() { return lastError.c_str(); }

bool ensureVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        recordPlatformError("cannot open the display");
        return false;
    }
    // With no display SDL falls back to drawing off screen, where nobody would
    // see the intro; that counts as no display unless asked for by name.
    std::string driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        lastError = "cannot open the display: no X11 or Wayland display is available "
                    "(is DISPLAY set?)";
        return false;
    }
    SDL_AddEventWatch(watchEvents, nullptr);
    // The GL library (and the driver it loads, Mesa's software renderer and
    // LLVM here: a tenth of a second) is loaded now, while the start-up
    // question is asked, not after its answer when the window is made. A
    // library that does not load shows then, when the window needs it.
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

void pumpPlatformEvents()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_PumpEvents();
    // The watch has seen every event as it was queued; nothing else reads them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey >= int(pressedSinceQuery.size()))
        return 0;
    pumpPlatformEvents();
    bool down = false;
    for (const KeyMapping& key : keyMappings) {
        if (key.virtualKey == virtualKey && SDL_WasInit(SDL_INIT_VIDEO)) {
            int count = 0;
            const Uint8* state = SDL_GetKeyboardState(&count);
            down = key.scancode < count && state[key.scancode];
        }
    }
    if (virtualKey == VK_ESCAPE && closeRequested)
        down = true;  // a closed window stays "Escape held"
    bool pressed = pressedSinceQuery[virtualKey];
    pressedSinceQuery[virtualKey] = false;
    return SHORT((down ? 0x8000 : 0) | (pressed ? 0x0001 : 0));
}
