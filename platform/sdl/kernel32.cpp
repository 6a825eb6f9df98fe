// KERNEL32's clock and sleep, with a manual clock that tests can drive.
#include "platform/extensions.h"
#include "platform/win32.h"

#include <ctime>

namespace {

constexpr int64_t nanosecondsPerSecond = 1000000000;

struct ManualClock {
    bool active = false;
    bool counterAvailable = true;
    int64_t frequency = nanosecondsPerSecond;
    int64_t counter = 0;
    uint32_t ticks = 0;
    int64_t counterStep = 0;
    uint32_t tickStep = 0;
};
ManualClock manual;

int64_t monotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
}

}  // namespace

void useManualClock(bool counterAvailable, int64_t frequency)
{
    manual.active = true;
    manual.counterAvailable = counterAvailable;
    manual.frequency = frequency;
}

void setManualClock(int64_t counter, uint32_t ticks)
{
    manual.counter = counter;
    manual.ticks = ticks;
}

void setManualClockStep(int64_t counterStep, uint32_t tickStep)
{
    manual.counterStep = counterStep;
    manual.tickStep = tickStep;
}

int64_t manualCounter() { return manual.counter; }
uint32_t manualTicks() { return manual.ticks; }

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    if (manual.active) {
        if (!manual.counterAvailable) {
            frequency->QuadPart = 0;
            return FALSE;
        }
        frequency->QuadPart = manual.frequency;
        return TRUE;
    }
    frequency->QuadPart = nanosecondsPerSecond;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    if (manual.active) {
        count->QuadPart = manual.counter;
        manual.counter += manual.counterStep;
        return manual.counterAvailable;
    }
    count->QuadPart = monotonicNanoseconds();
    return TRUE;
}

DWORD GetTickCount()
{
    if (manual.active) {
        DWORD ticks = manual.ticks;
        manual.ticks += manual.tickStep;
        return ticks;
    }
    // Milliseconds since an arbitrary start, wrapping at 2^32 like the original.
    return DWORD(uint64_t(monotonicNanoseconds() / 1000000));
}

void Sleep(DWORD milliseconds)
{
    timespec pause{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}
