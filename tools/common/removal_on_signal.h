// Files a tool removes when a signal ends it.
//
// A tool that writes under a temporary name registers that name while the
// file exists. Every signal whose default action ends the process (SIGHUP,
// SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
// SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, the real-time signals, and the
// faults such as SIGSEGV) then first removes the registered files and ends
// the process as the signal would have: a shell sees status 128 + the
// signal's number. SIGKILL cannot be caught: a file it leaves behind is named
// as the tool's temporary files are ("OUT.wav.XXXXXX").
//
// The handlers are installed by the first registration. Register and release
// while a SignalsHeld lives, so that no signal comes between making a file
// and registering it. On Windows the C runtime's SIGINT, SIGTERM, SIGBREAK
// and SIGABRT are the only signals.
#pragma once
#include <span>

#ifndef _WIN32
#include <signal.h>
#endif

namespace tool {

// The signals whose default action ends the process, as this system numbers
// them (the real-time ones are not listed; they are handled as well).
std::span<const int> terminatingSignals();

// Holds the terminating signals back while it lives; one that comes meanwhile
// is delivered when it ends.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t saved_;  // the signal mask before
#endif
};

// `name` (at most 4095 bytes) is removed when a terminating signal comes. At
// most eight names at once; false when no place is left (nothing changes).
bool removeOnSignal(const char* name);

// The name no longer needs removing (it was renamed or removed).
void keepOnSignal(const char* name);

}  // namespace tool
