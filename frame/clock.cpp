#include "frame/clock.h"

#include "platform/win32.h"

#include <cmath>
#include <cstdint>

double lastClockTime = 0.0;
double frameDelta = 0.0;
double easeA = 0.0, easeB = 0.0, easeC = 0.0;
double slowPhaseA = 0.0, slowPhaseB = 0.0;
double phaseA = 0.0, phaseB = 0.0, phaseC = 0.0;
double waveA = 0.0, waveB = 0.0, waveC = 0.0, waveD = 0.0;

namespace {

enum class ClockSource { unchosen, counter, milliseconds };
ClockSource clockSource = ClockSource::unchosen;
double counterScale = 0.0;

// The tick count wraps every 2^32 ms (about 49.7 days). Readings are unrolled
// across the wrap, so that intervals, and the frame pacing that waits on them,
// stay right when it happens.
uint32_t lastTicks = 0;
uint64_t tickWraps = 0;

double tickSeconds()
{
    uint32_t ticks = GetTickCount();
    if (ticks < lastTicks)
        ++tickWraps;
    lastTicks = ticks;
    return double((tickWraps << 32) | ticks) * 0.001;
}

}  // namespace

double clockSeconds()
{
    if (clockSource == ClockSource::unchosen) {
        LARGE_INTEGER frequency;
        if (QueryPerformanceFrequency(&frequency)) {
            counterScale = 1.0 / double(frequency.QuadPart);
            clockSource = ClockSource::counter;
        } else {
            clockSource = ClockSource::milliseconds;
        }
    }
    if (clockSource == ClockSource::counter) {
        LARGE_INTEGER count;
        QueryPerformanceCounter(&count);
        return double(count.QuadPart) * counterScale;
    }
    return tickSeconds();
}

void animationStep()
{
    slowPhaseA = slowPhaseA + 0.12 * frameDelta;
    slowPhaseB = slowPhaseB + 0.11 * frameDelta;
    phaseA = phaseA + 5.0 * frameDelta;
    phaseB = phaseB + 6.0 * frameDelta;
    phaseC = phaseC + 7.0 * frameDelta;
    waveA = std::sin(phaseA / 7.0) * 1.49 + 3.5;
    waveB = std::sin(phaseB / 21.0) * 7.02;
    waveC = std::sin(phaseC / 14.0) * 3.03;
    waveD = std::sin(phaseC / 21.0) * 2.03 + (-15.0);
}

void clockStep()
{
    double d = (clockSeconds() - lastClockTime) * 30.0;
    easeA = 0.35 * d + 0.1;
    easeB = 0.075 * d;
    easeC = 0.4 * d + 0.1;
    frameDelta = (clockSeconds() - lastClockTime) * 3.5 + 0.015;
    lastClockTime = clockSeconds();
}
