// The terminal sc68play works with: keys read one at a time, without echo
// and without waiting for Return; the width of its lines; and the signals
// that end a run, after which the terminal is as it was.
//
// POSIX (terminal_posix.cpp): standard input in non-canonical mode without
// echo, signals still on (Ctrl+C is SIGINT). The saved settings come back
// at restoreTerminal, at exit, on every signal that would end the process
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGPWR, SIGIO: they
// then end the run, stopSignal), on a fault or an abort (which then go on as
// they would have), and while the run is suspended (SIGTSTP; keys again on
// SIGCONT). Windows (terminal_windows.cpp): the console's own key
// reading, which needs no mode; Ctrl+C and Ctrl+Break end the run.
#pragma once
#include <cstdio>

enum class Key {
    none,
    pause,
    nextTrack,
    previousTrack,
    nextFile,
    previousFile,
    seekForward,
    seekBack,
    repeat,
    gainUp,
    gainDown,
    help,
    quit,
    other
};

bool isTerminal(std::FILE* stream);

// Installs the handlers of the signals that end a run (before keys start).
void watchStopSignals();
// The signal that asked the run to end, or 0.
int stopSignal();

// Keys from standard input from now on; false when it is not a terminal.
bool startKeys();
// The terminal's settings as they were before startKeys; safe to repeat.
void restoreTerminal();

// What a character typed means, the same on every system: the keys below
// but for the arrows and Escape, which each system reads its own way.
constexpr Key keyOfCharacter(int character)
{
    switch (character) {
    case ' ': return Key::pause;
    case 'n':
    case 'N': return Key::nextTrack;
    case 'p':
    case 'P': return Key::previousTrack;
    case 'q':
    case 'Q': return Key::quit;
    case '.': return Key::seekForward;
    case ',': return Key::seekBack;
    case 'r':
    case 'R': return Key::repeat;
    case '+':
    case '=': return Key::gainUp;
    case '-': return Key::gainDown;
    case '?':
    case 'h':
    case 'H': return Key::help;
    default: return Key::other;
    }
}

// The next key, waiting at most `milliseconds` for one: space pauses, n and
// p are the next and previous track, the right and left arrows the next and
// previous file, . and , seek forward and back, r repeats, + (or =) and -
// change the gain, ? (or h) shows the keys, q and Escape quit.
Key readKey(int milliseconds);

// Columns of the terminal on standard output (80 when it does not say).
int terminalColumns();
