#include "removal_on_signal.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tool {
namespace {

constexpr int slotCount = 8;
constexpr std::size_t nameLimit = 4096;  // bytes of a name, zero byte included

// The names to remove. A slot is filled before it is marked in use and
// cleared after it is marked free; the handler reads only those in use.
struct Slot {
    volatile std::sig_atomic_t used;
    char name[nameLimit];
};
Slot slots[slotCount];

bool handlersInstalled = false;

void removeRegistered()
{
    for (Slot& slot : slots)
        if (slot.used) {
#ifdef _WIN32
            std::remove(slot.name);
#else
            ::unlink(slot.name);  // async-signal-safe, unlike std::remove
#endif
        }
}

#ifdef _WIN32

constexpr int terminating[] = {SIGINT, SIGTERM, SIGBREAK, SIGABRT};

extern "C" void removeAndEnd(int signal)
{
    removeRegistered();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installHandlers()
{
    for (int signal : terminating)
        std::signal(signal, removeAndEnd);
}

#else

// Every signal whose default action is to end the process (with or without a
// core file), from POSIX's table of signals and Linux's signal(7).
constexpr int terminating[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

void terminatingSet(sigset_t& set)
{
    sigemptyset(&set);
    for (int signal : terminating)
        sigaddset(&set, signal);
#if defined(SIGRTMIN) && !defined(__EMSCRIPTEN__)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
#endif
}

// The signal arrives blocked in its own handler; with the default action back
// in place, raising it again ends the process once the handler returns.
extern "C" void removeAndEnd(int signal)
{
    removeRegistered();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void installOne(int signal)
{
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN)
        return;  // ignored when the tool started (nohup, a shell's &): it stays so
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    terminatingSet(action.sa_mask);  // one handler at a time
    ::sigaction(signal, &action, nullptr);
}

void installHandlers()
{
    for (int signal : terminating)
        installOne(signal);
#if defined(SIGRTMIN) && !defined(__EMSCRIPTEN__)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        installOne(signal);
#endif
}

#endif

}  // namespace

std::span<const int> terminatingSignals() { return terminating; }

SignalsHeld::SignalsHeld()
{
#ifndef _WIN32
    sigset_t set;
    terminatingSet(set);
    ::sigprocmask(SIG_BLOCK, &set, &saved_);
#endif
}

SignalsHeld::~SignalsHeld()
{
#ifndef _WIN32
    ::sigprocmask(SIG_SETMASK, &saved_, nullptr);
#endif
}

bool removeOnSignal(const char* name)
{
    if (std::strlen(name) >= nameLimit)
        return false;
    if (!handlersInstalled) {
        installHandlers();
        handlersInstalled = true;
    }
    for (Slot& slot : slots)
        if (!slot.used) {
            std::memcpy(slot.name, name, std::strlen(name) + 1);
            slot.used = 1;
            return true;
        }
    return false;
}

void keepOnSignal(const char* name)
{
    for (Slot& slot : slots)
        if (slot.used && std::strcmp(slot.name, name) == 0) {
            slot.used = 0;
            return;
        }
}

}  // namespace tool
