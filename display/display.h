// The program's window, its OpenGL context and the fixed render state.
#pragma once
#include "platform/win32.h"

#include <cstdint>

extern int8_t fullScreen;  // 1 = full screen, 0 = the 800 x 600 window
extern int32_t viewWidth;
extern int32_t viewHeight;
extern HDC windowDC;

struct WindowPlacement {
    int32_t left;
    int32_t top;
};

// Where the centred window goes on a screen of the given size
// (halves rounded to the even neighbour; negative on small screens).
WindowPlacement placeWindow(int32_t screenWidth, int32_t screenHeight);

// Report on standard error that the display cannot be used, with the
// platform's reason, and end the process with status 1.
[[noreturn]] void failDisplay(const char* what);

// Create the window in the chosen mode with its GL context current, and set
// the projection and every piece of fixed GL state the effects rely on.
// Without a display or a usable GL context it reports the reason on standard
// error and ends the process with status 1.
void openDisplay();
