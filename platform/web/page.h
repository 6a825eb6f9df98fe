// What the browser build's platform layer asks of the page (page.js,
// audio_output.js), and the state its C++ files share.
#pragma once
#include "platform/win32.h"

#include <cstdint>

extern "C" {

// Message box in the page. With wait 1 the call returns the button pressed
// (IDYES, IDNO, IDOK), the program suspended meanwhile; with wait 0 the box
// stays up and the call returns at once (IDOK, or 0 for a yes/no question).
int32_t webMessageBox(const char* text, const char* caption, int32_t yesNo, int32_t wait);
// Suspends the program for that long (only where waiting is allowed).
void webSleep(int32_t milliseconds);
int32_t webScreenSize(int32_t vertical);
// Shows the canvas as the window; 0 when the page has no canvas.
int32_t webOpenWindow(int32_t x, int32_t y, int32_t width, int32_t height, int32_t wholePage);
void webShowCursor(int32_t visible);
int32_t webKeyState(int32_t virtualKey);
void webFramePresented();
// The program has ended with this status (Module.ended in the page).
void webEnded(int32_t status);

// Audio output of one device: an id of 1 or more, 0 without Web Audio,
// -1 when the page cannot make an audio context.
int32_t webAudioOpen(int32_t sampleRate);
void webAudioQueue(int32_t output, uint32_t tag, const void* data, uint32_t bytes, int32_t channels, int32_t bits);
void webAudioPause(int32_t output, int32_t paused);
void webAudioReset(int32_t output);
void webAudioClose(int32_t output);
}

// The page's one canvas, as the program's window.
struct PlatformWindow {
    int32_t width = 0, height = 0;
    bool wholePage = false;
    PIXELFORMATDESCRIPTOR format{};
    int formatIndex = 0;
};

struct PlatformContext {
    PlatformWindow* window = nullptr;
};

// Whether a call may suspend the program to wait for the page: only on the
// way from main (the web entry point allows it there), and never inside a
// handler that the page called into the program.
bool waitingAllowed();

// Marks a call from the page into the program for as long as it runs.
class PageCallScope {
public:
    PageCallScope();
    ~PageCallScope();
    PageCallScope(const PageCallScope&) = delete;
    PageCallScope& operator=(const PageCallScope&) = delete;
};

void recordPlatformError(const char* what);
