#include "terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <iterator>

namespace {

constexpr int sequenceWait = 50;  // ms to wait for the rest of an escape sequence
constexpr int defaultColumns = 80;
constexpr unsigned char escape = 0x1B;

// Every signal whose default action ends the process, but for the faults
// and aborts below: each ends the run, the terminal restored, with status
// 128 + its number. SIGKILL and SIGSTOP cannot be caught.
constexpr int stopSignals[] = {
    SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1,
    SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGIO
    SIGIO,
#endif
};

struct termios saved;
volatile sig_atomic_t keysOn = 0;
volatile sig_atomic_t stoppedBy = 0;

void rawMode()
{
    struct termios raw = saved;
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// Everything here is safe in a signal handler.
void savedMode()
{
    if (keysOn)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

extern "C" void onStop(int signal)
{
    savedMode();
    keysOn = 0;
    stoppedBy = signal;
}

// Faults and aborts: the terminal as it was, then what the signal did
// before (the default, or a sanitizer's report).
constexpr int fatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction previousFatal[std::size(fatalSignals)];

extern "C" void onFatal(int signal)
{
    savedMode();
    keysOn = 0;
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i)
        if (fatalSignals[i] == signal)
            sigaction(signal, &previousFatal[i], nullptr);
    raise(signal);  // delivered as before once this handler returns
}

extern "C" void onSuspend(int)
{
    savedMode();
    handle(SIGTSTP, SIG_DFL);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    handle(SIGTSTP, onSuspend);
    if (keysOn)
        rawMode();
}

constexpr int noByte = -1;
constexpr int inputGone = -2;  // the terminal hung up

// The next byte from standard input within `milliseconds`, noByte or inputGone.
int readByte(int milliseconds)
{
    struct pollfd input {
        STDIN_FILENO, POLLIN, 0
    };
    if (poll(&input, 1, milliseconds) <= 0)
        return noByte;
    unsigned char byte = 0;
    if (!(input.revents & POLLIN) || read(STDIN_FILENO, &byte, 1) != 1)
        return inputGone;
    return byte;
}

// After Escape: an arrow key ("[C", "OC", ...), another sequence, or Escape alone.
Key escapeSequence()
{
    int introducer = readByte(sequenceWait);
    if (introducer == noByte)
        return Key::quit;
    if (introducer != '[' && introducer != 'O')
        return Key::other;
    int last = readByte(sequenceWait);
    while (last >= 0 && !(last >= 0x40 && last <= 0x7E))  // parameters up to the final byte
        last = readByte(sequenceWait);
    if (last == 'C')
        return Key::nextFile;
    if (last == 'D')
        return Key::previousFile;
    return Key::other;
}

}  // namespace

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void watchStopSignals()
{
    for (int signal : stopSignals)
        handle(signal, onStop);
}

int stopSignal() { return stoppedBy; }

bool startKeys()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    keysOn = 1;
    std::atexit(restoreTerminal);
    handle(SIGTSTP, onSuspend);
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = onFatal;
        sigemptyset(&action.sa_mask);
        sigaction(fatalSignals[i], &action, &previousFatal[i]);
    }
    rawMode();
    return true;
}

void restoreTerminal()
{
    savedMode();
    keysOn = 0;
}

Key readKey(int milliseconds)
{
    if (!keysOn) {
        poll(nullptr, 0, milliseconds);
        return Key::none;
    }
    int byte = readByte(milliseconds);
    switch (byte) {
    case noByte: return Key::none;
    case inputGone: restoreTerminal(); return Key::none;
    case escape: return escapeSequence();
    default: return keyOfCharacter(byte);
    }
}

int terminalColumns()
{
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return defaultColumns;
}
