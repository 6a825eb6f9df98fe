#include "platform/sdl/box_process.h"

#include <atomic>
#include <csignal>
#include <iterator>
#include <mutex>
#include <new>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int closingSignals[] = {SIGINT, SIGTERM};

// Shared with the box's process, which writes its id here as it starts.
// The box's process and a closing signal may come in either order: the
// process notes its id, then looks for a signal; the signal's handler notes
// the signal, then looks for a process. One of them sees the other.
struct BoxState {
    std::atomic<pid_t> process;
    std::atomic<int> signal;
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "shared between processes without locks");

BoxState* shared = nullptr;  // in memory shared with forked children
pid_t program = 0;
std::atomic<bool> showing{false};
std::mutex oneBoxAtATime;

// In the child of a fork made while a box is shown: end with the program
// (its thread that waits for the box, to be exact), and not start at all
// when the box was already closed.
void inTheBoxProcess()
{
    if (!showing.load())
        return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program)  // the program ended before the line above
        _exit(1);
    shared->process.store(getpid());
    if (shared->signal.load() != 0)
        _exit(1);
}

void closeTheBox(int signal)
{
    shared->signal.store(signal);
    const pid_t box = shared->process.load();
    if (box > 0)
        kill(box, SIGKILL);
}

bool setUp()
{
    static const bool ready = [] {
        void* memory = mmap(nullptr, sizeof(BoxState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        shared = new (memory) BoxState{};
        program = getpid();
        return pthread_atfork(nullptr, nullptr, inTheBoxProcess) == 0;
    }();
    return ready;
}

}  // namespace

int showBoxInItsProcess(const SDL_MessageBoxData& box, int& pressed, int& closingSignal)
{
    std::lock_guard<std::mutex> one(oneBoxAtATime);
    closingSignal = 0;
    if (!setUp())
        return SDL_ShowMessageBox(&box, &pressed);
    shared->process.store(0);
    shared->signal.store(0);

    // A signal the program ignores stays ignored.
    struct sigaction closing {
    }, kept[std::size(closingSignals)];
    closing.sa_handler = closeTheBox;
    closing.sa_flags = SA_RESTART;
    sigemptyset(&closing.sa_mask);
    bool replaced[std::size(closingSignals)] = {};
    for (size_t i = 0; i < std::size(closingSignals); ++i) {
        sigaction(closingSignals[i], nullptr, &kept[i]);
        if (kept[i].sa_handler != SIG_IGN)
            replaced[i] = sigaction(closingSignals[i], &closing, nullptr) == 0;
    }
    showing.store(true);
    const int result = SDL_ShowMessageBox(&box, &pressed);
    showing.store(false);
    for (size_t i = 0; i < std::size(closingSignals); ++i)
        if (replaced[i])
            sigaction(closingSignals[i], &kept[i], nullptr);
    closingSignal = shared->signal.load();
    return result;
}
