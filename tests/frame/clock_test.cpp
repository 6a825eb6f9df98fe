#include "frame/clock.h"
#include "frame/main_sequence.h"
#include "platform/extensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

struct FrameCase {
    const char* name;
    bool counterAvailable;
    int64_t counterStart, counterEnd;  // performance counter at 1000000 per second
    uint32_t ticksStart, ticksEnd;     // millisecond source
    double frameDelta, easeA, easeB, easeC;
};

// One clock step after a frame that began at the "start" readings.
const FrameCase frameCases[] = {
    {"no time passed (counter)", true, 5000000, 5000000, 0, 0, 0.015, 0.1, 0.0, 0.1},
    {"a 1/60 s frame", true, 6000000, 6000000 + 1000000 / 60, 0, 0, 3.5 * (1000000 / 60) / 1e6 + 0.015,
     0.35 * 30.0 * (1000000 / 60) / 1e6 + 0.1, 0.075 * 30.0 * (1000000 / 60) / 1e6,
     0.4 * 30.0 * (1000000 / 60) / 1e6 + 0.1},
    {"equal readings on the millisecond source", false, 0, 0, 777, 777, 0.015, 0.1, 0.0, 0.1},
    {"50 ms on the millisecond source", false, 0, 0, 1000, 1050, 3.5 * 0.05 + 0.015, 0.35 * 1.5 + 0.1, 0.075 * 1.5,
     0.4 * 1.5 + 0.1},
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

}  // namespace

TEST(Clock, FirstFrameAnimatesNothing)
{
    useManualClock(true, 1000000);
    setManualClock(123456789, 0);
    lastClockTime = clockSeconds();
    animationStep();
    EXPECT_EQ(frameDelta, 0.0);
    EXPECT_EQ(slowPhaseA, 0.0);
    EXPECT_EQ(phaseC, 0.0);
    EXPECT_EQ(waveA, 3.5);
    EXPECT_EQ(waveB, 0.0);
    EXPECT_EQ(waveC, 0.0);
    EXPECT_EQ(waveD, -15.0);
}

// Each case is its own test process, so each makes a fresh choice of source.
class ClockFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ClockFrame, StepMeasuresTheFrame)
{
    const FrameCase& c = GetParam();
    useManualClock(c.counterAvailable, 1000000);
    setManualClock(c.counterStart, c.ticksStart);
    lastClockTime = clockSeconds();
    setManualClock(c.counterEnd, c.ticksEnd);
    clockStep();
    EXPECT_NEAR(frameDelta, c.frameDelta, 1e-12);
    EXPECT_NEAR(easeA, c.easeA, 1e-12);
    EXPECT_NEAR(easeB, c.easeB, 1e-12);
    EXPECT_NEAR(easeC, c.easeC, 1e-12);
    EXPECT_EQ(lastClockTime, clockSeconds());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockFrame, ::testing::ValuesIn(frameCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(Clock, OneSixtiethSecondMatchesTheDocumentedValues)
{
    useManualClock(true, 600);
    setManualClock(6000, 0);
    lastClockTime = clockSeconds();
    setManualClock(6010, 0);  // exactly 1/60 s later
    clockStep();
    EXPECT_NEAR(frameDelta, 0.0733333333, 1e-9);
    EXPECT_NEAR(easeA, 0.275, 1e-12);
    EXPECT_NEAR(easeB, 0.0375, 1e-12);
    EXPECT_NEAR(easeC, 0.3, 1e-12);
}

TEST(Clock, EachClockStepTakesThreeReadings)
{
    // Every reading advances the counter by 1 ms: the ease factors see one
    // interval, frameDelta the next, and lastClockTime is a third reading.
    useManualClock(true, 1000);
    setManualClock(0, 0);
    setManualClockStep(1, 0);
    lastClockTime = clockSeconds();  // reads 0
    clockStep();                     // reads 1, 2, 3
    EXPECT_NEAR(easeB, 0.075 * 0.001 * 30.0, 1e-15);
    EXPECT_NEAR(frameDelta, 0.002 * 3.5 + 0.015, 1e-15);
    EXPECT_EQ(lastClockTime, 0.003);
}

TEST(Clock, SourceIsChosenOnceAtTheFirstReading)
{
    useManualClock(false, 0);
    setManualClock(0, 2500);
    EXPECT_EQ(clockSeconds(), 2.5);
    useManualClock(true, 1000);  // a counter appearing later is not used
    setManualClock(9000, 3000);
    EXPECT_EQ(clockSeconds(), 3.0);
}

TEST(Clock, AccumulatorsKeepGrowing)
{
    frameDelta = 1.0e6;
    for (int i = 0; i < 3; ++i)
        animationStep();
    EXPECT_EQ(phaseA, 1.5e7);
    EXPECT_EQ(slowPhaseA, 0.12 * 1.0e6 * 3);
}

TEST(FramePacing, WaitsPastFiveAndAHalfMilliseconds)
{
    useManualClock(true, 1000000);
    setManualClock(1000000, 0);
    setManualClockStep(100, 0);  // 0.1 ms per reading
    frameStartTime = clockSeconds();
    paceFrame();
    EXPECT_GT(clockSeconds() - frameStartTime, 0.0055);
    EXPECT_LT(clockSeconds() - frameStartTime, 0.0059);
}

TEST(FramePacing, DoesNotStallWhenTheTickCountWraps)
{
    useManualClock(false, 0);
    setManualClock(0, 0xFFFFFFFEu);
    setManualClockStep(0, 1);  // 1 ms per reading, wrapping after two readings
    frameStartTime = clockSeconds();
    paceFrame();
    EXPECT_LT(manualTicks(), 20u);  // moved on a few milliseconds after the wrap
    // Intervals across the wrap stay small and positive.
    lastClockTime = clockSeconds();
    clockStep();
    EXPECT_GT(frameDelta, 0.015);
    EXPECT_LT(frameDelta, 0.015 + 3.5 * 0.01);
}
