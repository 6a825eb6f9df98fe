// USER32 over SDL2: message boxes, the program's one window, screen metrics,
// the cursor. Keys are in video.cpp, beside the event pump.
#include "platform/sdl/box_process.h"
#include "platform/sdl/video.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// Win32 breaks lines at carriage returns; SDL's boxes break at line feeds.
std::string boxText(LPCSTR text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r') {
            out += '\n';
            if (p[1] == '\n')
                ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Set once SIGINT or SIGTERM has closed a box: the program is on its way
// out, and no further box is shown.
std::atomic<bool> quitDuringABox{false};

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    std::string message = boxText(text);
    SDL_MessageBoxData box{};
    box.window = owner ? owner->sdl : nullptr;
    box.title = caption ? caption : "Error";
    box.message = message.c_str();

    const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
    };
    const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"},
    };
    if ((type & 0xF) == MB_YESNO) {
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.buttons = yesNo;
        box.numbuttons = 2;
    } else {
        box.flags = (type & MB_ICONERROR) || (type & MB_TASKMODAL) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        box.buttons = ok;
        box.numbuttons = 1;
    }

    const int escapeAnswer = box.numbuttons == 2 ? IDNO : IDOK;
    if (quitDuringABox.load())
        return escapeAnswer;
    int pressed = -1;
    if (!ensureVideo())
        return 0;  // as Win32: 0 when the box could not be shown
    int closingSignal = 0;
    const int shown = showBoxInItsProcess(box, pressed, closingSignal);
    if (closingSignal) {
        // SIGINT or SIGTERM closed the box. It goes where it would have gone
        // without the box (SDL's handler: a quit, which the scene takes for
        // Escape). Before the program has a window no scene will hear it:
        // the program ends here, as a quit in the scene ends it.
        quitDuringABox.store(true);
        std::raise(closingSignal);
        if (!platformWindowOpen())
            std::exit(0);
        return escapeAnswer;
    }
    if (shown != 0) {
        recordPlatformError("cannot show a message box");
        return 0;  // as Win32: 0 when the box could not be shown
    }
    if (pressed < 0)  // closed by the window manager: the Escape-key answer
        pressed = escapeAnswer;
    return pressed;
}

int GetSystemMetrics(int index)
{
    if (!ensureVideo())
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    switch (index) {
    case SM_CXSCREEN: return mode.w;
    case SM_CYSCREEN: return mode.h;
    default: return 0;
    }
}

// Only the two kinds of window the program makes are supported: a maximised
// popup (a borderless window over the whole desktop, the display mode left
// alone) and a popup with a dialog frame at a given outer position and size.
HWND CreateWindowExA(DWORD, LPCSTR, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND, HMENU,
                     HINSTANCE, LPVOID)
{
    if (!ensureVideo())
        return nullptr;
    auto window = std::make_unique<PlatformWindow>();
    window->title = windowName ? windowName : "";
    window->fullScreen = (style & WS_MAXIMIZE) != 0;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    window->sdlFlags = SDL_WINDOW_OPENGL;
    if (!(style & WS_VISIBLE))
        window->sdlFlags |= SDL_WINDOW_HIDDEN;
    if (window->fullScreen)
        window->sdlFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    else if (!(style & WS_DLGFRAME))
        window->sdlFlags |= SDL_WINDOW_BORDERLESS;
    // SDL fixes the visual when it makes the window, Win32 only when the pixel
    // format is set: start from the usual double-buffered RGB with a 32-bit
    // depth buffer, so that the common request needs no second window.
    PIXELFORMATDESCRIPTOR usual{};
    usual.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    usual.cColorBits = 32;
    usual.cDepthBits = 32;
    if (!openPlatformWindow(window.get(), usual))
        return nullptr;
    return keepWindow(std::move(window));
}

HDC GetDC(HWND window) { return window; }

int ShowCursor(BOOL show)
{
    static int displayCount = 0;  // Win32 keeps a count; the cursor shows at >= 0
    displayCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return displayCount;
}
