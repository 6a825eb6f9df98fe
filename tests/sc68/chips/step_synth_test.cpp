// The step synthesiser: steps land at their exact time at their full height,
// and the passes' bookkeeping neither loses nor invents output samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chips/step_synth.h"
#include "sc68/support/signal.h"

using namespace sc68test;
using sc68::StepSynth;

namespace {

constexpr std::uint32_t rate = 44100;
constexpr std::uint32_t clock = 7093790;

// Renders the steps (cycle, height on the left) in passes of `passCycles`.
Frames renderSteps(const std::vector<std::pair<std::uint64_t, float>>& steps, std::uint64_t passCycles,
                   std::uint64_t length)
{
    StepSynth synth;
    synth.configure(rate, clock, std::uint32_t(passCycles * rate / clock + 2));
    synth.restart(0);
    Frames out;
    std::vector<std::int16_t> frames(2 * synth.passSamples());
    std::size_t next = 0;
    for (std::uint64_t start = 0; start < length; start += passCycles) {
        std::uint64_t end = std::min(length, start + passCycles);
        synth.beginPass(start);
        for (; next < steps.size() && steps[next].first < end; ++next)
            synth.step(0, steps[next].first, steps[next].second);
        int count = synth.endPass(end, frames.data(), 0.0f, 1.0f);
        out.insert(out.end(), frames.begin(), frames.begin() + 2 * count);
    }
    return out;
}

TEST(StepSynth, StepRisesToItsHeightHalfWayAtItsTimePlusTheLag)
{
    const double cyclesPerSample = double(clock) / rate;
    for (double position : {100.0, 100.25, 100.5, 100.8, 101.0}) {
        SCOPED_TRACE(position);
        auto cycle = std::uint64_t(position * cyclesPerSample + 0.5);
        Frames out = renderSteps({{cycle, 10000.0f}}, clock / 50, clock / 10);
        // Where the output crosses half the height, between two samples.
        double crossing = -1;
        for (int i = 1; i < frameCount(out); ++i) {
            double a = out[2 * (i - 1)], b = out[2 * i];
            if (a < 5000 && b >= 5000) {
                crossing = i - 1 + (5000 - a) / (b - a);
                break;
            }
        }
        // The running sum of the impulses reaches half the height half a
        // sample before the impulse's centre, taps / 2 samples late.
        double exact = double(cycle) / cyclesPerSample + StepSynth::taps / 2 - 0.5;
        EXPECT_NEAR(crossing, exact, 0.05);
        // The full height after the transition, less what the 5 Hz high-pass
        // has taken since (0.07 % a sample).
        EXPECT_NEAR(out[2 * int(exact + StepSynth::taps)], 10000 * std::pow(0.99929, StepSynth::taps), 30);
    }
}

TEST(StepSynth, PassLengthsDoNotChangeTheOutput)
{
    std::vector<std::pair<std::uint64_t, float>> steps;
    float sign = 1;
    for (std::uint64_t cycle = 500; cycle < clock / 2; cycle += 700 + cycle % 377, sign = -sign)
        steps.push_back({cycle, sign * 8000});
    Frames reference = renderSteps(steps, clock / 50, clock / 2);
    for (std::uint64_t pass : {std::uint64_t(clock / 60), std::uint64_t(1013), std::uint64_t(clock / 7)}) {
        SCOPED_TRACE(pass);
        Frames out = renderSteps(steps, pass, clock / 2);
        ASSERT_EQ(out.size(), reference.size());
        // A step may land in the neighbouring 1/256 of a sample (at these
        // steep edges, some 30 units), no more: a sample lost or doubled at
        // a pass's end would be off by thousands.
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], reference[i], 64) << "sample " << i / 2;
    }
}

TEST(StepSynth, PassesCompleteExactlyTheSamplesOfTheirTime)
{
    // However the time is cut, one second of cycles gives `rate` samples.
    for (std::uint64_t pass : {std::uint64_t(clock / 50), std::uint64_t(clock / 50 + 1), std::uint64_t(99991)}) {
        SCOPED_TRACE(pass);
        Frames out = renderSteps({}, pass, clock);
        EXPECT_EQ(frameCount(out), int(rate));
    }
}

TEST(StepSynth, BlendMixesTheOtherSide)
{
    StepSynth synth;
    synth.configure(rate, clock, 1000);
    synth.restart(0);
    synth.beginPass(0);
    synth.step(0, 100, 1000.0f);
    std::vector<std::int16_t> frames(2000);
    int count = synth.endPass(clock / 50, frames.data(), 0.25f, 1.0f);
    ASSERT_GT(count, 100);
    EXPECT_NEAR(frames[2 * 100], 750 * 0.93, 10);  // the 5 Hz high-pass has had 100 samples
    EXPECT_NEAR(frames[2 * 100 + 1] * 3.0, frames[2 * 100], 6);
}

// A stage that halves the left side and notes which samples it was given.
struct HalvingStage final : sc68::OutputStage {
    std::uint64_t expectedFirst = 0;
    bool inOrder = true;
    void process(float* left, float*, std::uint32_t count, std::uint64_t first) override
    {
        inOrder = inOrder && first == expectedFirst && count > 0;
        expectedFirst = first + count;
        for (std::uint32_t j = 0; j < count; ++j)
            left[j] *= 0.5f;
    }
};

TEST(StepSynth, AStageGetsEverySampleOnceInOrderBeforeTheMix)
{
    for (std::uint64_t pass : {std::uint64_t(clock / 50), std::uint64_t(1013)}) {
        SCOPED_TRACE(pass);
        StepSynth synth;
        synth.configure(rate, clock, std::uint32_t(pass * rate / clock + 2));
        HalvingStage stage;
        synth.setStage(&stage);
        synth.restart(0);
        std::vector<std::int16_t> frames(2 * synth.passSamples());
        Frames out;
        for (std::uint64_t start = 0; start < clock / 10; start += pass) {
            synth.beginPass(start);
            if (start == 0) {
                synth.step(0, 300, 20000.0f);
                synth.step(1, 300, 20000.0f);
            }
            int count = synth.endPass(start + pass, frames.data(), 0.25f, 1.0f);
            out.insert(out.end(), frames.begin(), frames.begin() + 2 * count);
        }
        EXPECT_TRUE(stage.inOrder);
        EXPECT_EQ(stage.expectedFirst, std::uint64_t(frameCount(out)));
        // Mixed after the stage: left = 0.75 * 0.5 + 0.25, right = 0.75 + 0.25 * 0.5.
        const int i = 100;
        EXPECT_NEAR(out[2 * i] / 0.625, out[2 * i + 1] / 0.875, 2);
    }
    // Configuring again removes the stage.
    StepSynth synth;
    HalvingStage stage;
    synth.setStage(&stage);
    synth.configure(rate, clock, 1000);
    synth.beginPass(0);
    std::vector<std::int16_t> frames(2000);
    synth.endPass(clock / 50, frames.data(), 0.0f, 1.0f);
    EXPECT_EQ(stage.expectedFirst, 0u);
}

// A step on both sides (a mono chip's) gives exactly what the same step on
// each side gives, with or without a stage, before and after one-sided
// steps join in (within a pass or at a later one).
TEST(StepSynth, StepsOnBothSidesAreTheSameStepOnEachSide)
{
    struct Case {
        const char* name;
        bool stage;
        std::uint64_t oneSidedFrom;  // the cycle of the first one-sided step; 0: none
    };
    const Case cases[] = {
        {"mono throughout", false, 0},
        {"mono through a stage", true, 0},
        {"sides split within the first pass", false, 5000},
        {"sides split at a later pass", false, 3 * clock / 50 + 700},
        {"sides split through a stage", true, 2 * clock / 50 + 300},
    };
    const std::uint64_t pass = clock / 50;
    auto render = [&](const Case& c, bool bothAtOnce) {
        StepSynth synth;
        synth.configure(rate, clock, std::uint32_t(pass * rate / clock + 2));
        HalvingStage stage;
        if (c.stage)
            synth.setStage(&stage);
        synth.restart(0);
        std::vector<std::int16_t> frames(2 * synth.passSamples());
        Frames out;
        for (std::uint64_t start = 0; start < 6 * pass; start += pass) {
            synth.beginPass(start);
            for (std::uint64_t cycle = start + 111; cycle < start + pass; cycle += 4321) {
                const float height = float(cycle % 7) * 1000.0f - 3000.0f;
                if (c.oneSidedFrom && cycle >= c.oneSidedFrom) {
                    synth.step(int(cycle & 1), cycle, height);
                } else if (bothAtOnce) {
                    synth.stepBoth(cycle, height);
                } else {
                    synth.step(0, cycle, height);
                    synth.step(1, cycle, height);
                }
            }
            const int count = synth.endPass(start + pass, frames.data(), 0.25f, 1.0f);
            out.insert(out.end(), frames.begin(), frames.begin() + 2 * count);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frames both = render(c, true), each = render(c, false);
        ASSERT_EQ(both.size(), each.size());
        EXPECT_TRUE(both == each);
    }
}

TEST(StepSynth, AChangeIsHeardWhereAStepOfTheSameCycleIsHalfWayUp)
{
    const double cyclesPerSample = double(clock) / rate;
    for (double position : {100.0, 100.25, 100.5, 100.75, 101.0}) {
        SCOPED_TRACE(position);
        auto cycle = std::uint64_t(position * cyclesPerSample + 0.5);
        Frames out = renderSteps({{cycle, 10000.0f}}, clock / 50, clock / 10);
        StepSynth synth;
        synth.configure(rate, clock, 1000);
        synth.restart(0);
        const std::uint64_t heard = synth.sampleHeardAt(cycle);
        // The sample before is below half the height, the one heard at its top half.
        EXPECT_LT(out[2 * (heard - 1)], 5000);
        EXPECT_GE(out[2 * heard], 5000);
    }
}

}  // namespace
