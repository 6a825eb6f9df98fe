/*
 * Reads keys on a Windows console by polling the C runtime's keyboard functions every pollStep
 * milliseconds. keysOn, set by startKeys and cleared by restoreTerminal, decides whether the
 * keyboard is looked at; no console mode is changed, so there is nothing to restore. The stop
 * signals only record which one arrived.
 */
#include "terminal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <conio.h>
#include <io.h>

#include <csignal>

namespace {

constexpr int defaultColumns = 80;
constexpr int pollStep = 10;  // ms between looks at the keyboard
constexpr int escape = 27;
constexpr int extendedKey = 0xE0;  // _getch's first value for arrows and the like
constexpr int functionKey = 0;
constexpr int rightArrow = 'M';
constexpr int leftArrow = 'K';

volatile std::sig_atomic_t stoppedBy = 0;
bool keysOn = false;

extern "C" void onStop(int signal) { stoppedBy = signal; }

}  // namespace

bool isTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void watchStopSignals()
{
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
    std::signal(SIGBREAK, onStop);
}

int stopSignal() { return stoppedBy; }

bool startKeys()
{
    keysOn = _isatty(_fileno(stdin)) != 0;
    return keysOn;
}

void restoreTerminal() { keysOn = false; }

Key readKey(int milliseconds)
{
    // The keyboard is checked before the time is, so a wait of 0 still takes a key that is already
    // waiting. Waits round up to steps of 10 ms: for example, 25 ms looks four times and sleeps
    // three.
    for (int waited = 0;; waited += pollStep) {
        if (keysOn && _kbhit()) {
            int key = _getch();
            // Arrows and function keys arrive as two values, and the second one names the key.
            if (key == extendedKey || key == functionKey) {
                int code = _getch();
                return code == rightArrow ? Key::nextFile : code == leftArrow ? Key::previousFile : Key::other;
            }
            return key == escape ? Key::quit : keyOfCharacter(key);
        }
        if (waited >= milliseconds)
            return Key::none;
        Sleep(pollStep);
    }
}

int terminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    // This is the width of the visible window, not of the screen buffer.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return defaultColumns;
}
