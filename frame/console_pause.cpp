#include "frame/console_pause.h"

#include "platform/win32.h"

#ifdef _WIN32
#include <conio.h>

namespace {
bool consoleKeyWaiting() { return _kbhit() != 0; }
void restoreConsole() {}
}  // namespace

#else
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

termios savedTerminal;
bool terminalChanged = false;

// Let single key presses through without waiting for Return.
void prepareConsole()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
        return;
    termios raw = savedTerminal;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    terminalChanged = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void restoreConsole()
{
    if (terminalChanged)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalChanged = false;
}

bool consoleKeyWaiting()
{
    if (!terminalChanged)
        return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0 || !(input.revents & POLLIN))
        return false;
    char key;
    return read(STDIN_FILENO, &key, 1) == 1;
}

}  // namespace
#endif

void pauseForConsoleKey(unsigned milliseconds)
{
#ifndef _WIN32
    prepareConsole();
#endif
    for (unsigned waited = 0; waited < milliseconds; waited += 50) {
        if (consoleKeyWaiting())
            break;
        Sleep(milliseconds - waited < 50 ? milliseconds - waited : 50);
    }
    restoreConsole();
}
