// USER32 in the browser: message boxes drawn in the page, the canvas as the
// program's one window, the page's size as the screen's, the cursor and the
// keyboard.
#include "platform/web/page.h"

#include <memory>
#include <vector>

namespace {

constexpr UINT buttonsMask = 0xF;

// Handles live, as on Win32, until the process ends.
std::vector<std::unique_ptr<PlatformWindow>> windows;
int cursorCount = 0;  // the cursor shows while this is 0 or more

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    const bool yesNo = (type & buttonsMask) == MB_YESNO;
    return webMessageBox(text ? text : "", caption ? caption : "Error", yesNo ? 1 : 0, waitingAllowed() ? 1 : 0);
}

HWND CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD style, int x, int y, int width, int height, HWND, HMENU, HINSTANCE,
                     LPVOID)
{
    auto window = std::make_unique<PlatformWindow>();
    window->wholePage = (style & WS_MAXIMIZE) != 0;
    window->width = window->wholePage ? GetSystemMetrics(SM_CXSCREEN) : width;
    window->height = window->wholePage ? GetSystemMetrics(SM_CYSCREEN) : height;
    if (window->width <= 0 || window->height <= 0) {
        recordPlatformError("the window has no area");
        return nullptr;
    }
    if (!webOpenWindow(x, y, window->width, window->height, window->wholePage ? 1 : 0)) {
        recordPlatformError("the page has no canvas");
        return nullptr;
    }
    windows.push_back(std::move(window));
    return windows.back().get();
}

HDC GetDC(HWND window) { return window; }

int GetSystemMetrics(int index)
{
    if (index == SM_CXSCREEN)
        return webScreenSize(0);
    if (index == SM_CYSCREEN)
        return webScreenSize(1);
    return 0;
}

int ShowCursor(BOOL show)
{
    cursorCount += show ? 1 : -1;
    webShowCursor(cursorCount >= 0 ? 1 : 0);
    return cursorCount;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    return SHORT(webKeyState(virtualKey));
}
