// The STE's DMA sound driven through its registers without a processor:
// rates, frames and their ends, the FIFO ahead of the sound, and frames no
// program should set.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sc68/chips/ste_rig.h"

using namespace sc68test;
using namespace sc68::ste_sound_register;
using sc68::SteDma;

namespace {

constexpr int left = 0, right = 1;

// The cycles of the first `count` ends of a looped frame of `bytes` bytes
// started at `start`: the FIFO takes four words at once, then a word each
// time a sample has left room for one.
std::vector<std::uint64_t> frameEndCycles(std::uint64_t start, int rate, bool mono, std::uint64_t bytes, int count)
{
    const std::uint64_t period = SteDma::period(rate);
    const std::uint64_t first = firstSample(start, period);
    const std::uint64_t used = mono ? 1 : 2;
    std::vector<std::uint64_t> cycles;
    for (int m = 1; m <= count; ++m) {
        std::uint64_t word = std::uint64_t(m) * bytes / 2;
        if (word <= SteDma::fifoBytes / 2)
            cycles.push_back(start);
        else
            cycles.push_back(first + (2 * (word - SteDma::fifoBytes / 2) / used - 1) * period);
    }
    return cycles;
}

// One period of a square wave of `half` samples up and `half` down, in
// stereo (the right side inverted) or mono.
std::vector<int> squareFrame(int half, bool mono)
{
    std::vector<int> bytes;
    for (int i = 0; i < 2 * half; ++i) {
        int value = i < half ? 100 : -100;
        bytes.push_back(value);
        if (!mono)
            bytes.push_back(-value);
    }
    return bytes;
}

TEST(SteDma, EachRatePlaysItsToneOnItsSides)
{
    struct Case {
        int rate;
        bool mono;
        double hertz;  // the sample rate
    };
    const Case cases[] = {
        {0, false, 6258.29},  {1, false, 12516.58}, {2, false, 25033.17},
        {3, false, 50066.33}, {0, true, 6258.29},   {3, true, 50066.33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << (c.mono ? " mono" : " stereo"));
        SteRig rig;
        std::vector<int> frame = squareFrame(8, c.mono);
        rig.put(0x1000, frame);
        rig.startFrame(0x1000, 0x1000 + std::uint32_t(frame.size()), std::uint8_t(c.rate | (c.mono ? mono : 0)), true);
        rig.playSeconds(0.5);
        const double tone = c.hertz / 16;
        const int skip = 400;
        for (int side : {left, right}) {
            EXPECT_NEAR(measuredFrequency(rig.out, side, SteRig::rate, skip), tone, tone * 0.005);
            // A square of 10000 has a fundamental of 4 / pi times that.
            EXPECT_NEAR(amplitudeAt(rig.out, side, tone, SteRig::rate, skip), 12732, 12732 * 0.03);
        }
        // Stereo takes the bytes in pairs, left then right; mono puts each on both sides.
        const int probe = skip + 77;
        EXPECT_EQ(rig.out[2 * probe + right], c.mono ? rig.out[2 * probe + left] : -rig.out[2 * probe + left]);
    }
}

TEST(SteDma, FrameEndsComeOncePerFrameWhenTheLastWordIsRead)
{
    struct Case {
        int rate;
        bool mono;
        std::uint32_t bytes;
    };
    const Case cases[] = {{3, false, 64}, {0, true, 64}, {1, false, 8}, {2, true, 6}, {3, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << (c.mono ? " mono " : " stereo ") << c.bytes
                                        << " bytes");
        SteRig rig;
        const std::uint64_t started = rig.now;
        rig.startFrame(0x1000, 0x1000 + c.bytes, std::uint8_t(c.rate | (c.mono ? mono : 0)), true);
        const std::vector<std::uint64_t> expected = frameEndCycles(started, c.rate, c.mono, c.bytes, 12);
        // Each frame end is foretold, then comes exactly then.
        std::vector<std::uint64_t> foretold;
        while (rig.frameEnds.size() < expected.size()) {
            std::uint64_t next = rig.dma.nextFrameEndCycle();
            ASSERT_NE(next, SteDma::never);
            foretold.push_back(next);
            std::size_t before = rig.frameEnds.size();
            rig.play(next + 1 - rig.now);
            ASSERT_GT(rig.frameEnds.size(), before);
        }
        // The line rises again with the frame that follows each end.
        EXPECT_EQ(rig.rises, 1 + int(rig.frameEnds.size()));
        rig.frameEnds.resize(expected.size());
        EXPECT_EQ(rig.frameEnds, expected);
        for (std::uint64_t cycle : foretold)
            EXPECT_NE(std::find(expected.begin(), expected.end(), cycle), expected.end()) << cycle;
    }
}

TEST(SteDma, WithoutLoopTheFrameEndsOnceAndTheFifoPlaysOut)
{
    SteRig rig;
    std::vector<int> frame = squareFrame(8, false);
    const std::uint32_t bytes = 64 * std::uint32_t(frame.size());
    for (std::uint32_t at = 0; at < bytes; at += std::uint32_t(frame.size()))
        rig.put(0x1000 + at, frame);
    const std::uint64_t started = rig.now;
    rig.startFrame(0x1000, 0x1000 + bytes, 3, false);
    rig.playSeconds(0.1);
    ASSERT_EQ(rig.frameEnds.size(), 1u);
    EXPECT_EQ(rig.frameEnds[0], frameEndCycles(started, 3, false, bytes, 1)[0]);
    EXPECT_EQ(rig.read(control), 0);
    EXPECT_FALSE(rig.dma.active());
    EXPECT_EQ(rig.dma.nextFrameEndCycle(), SteDma::never);
    // The last sample plays its whole period after the end was read: 4 more samples.
    const std::uint64_t lastSampleEnd = rig.frameEnds[0] + 5 * SteDma::period(3);
    const int silent = rig.frameAt(lastSampleEnd) + 40;
    EXPECT_GT(zeroCrossings(rig.out, left, 100, rig.frameAt(rig.frameEnds[0])), 30);
    EXPECT_EQ(zeroCrossings(rig.out, left, silent), 0);
    EXPECT_LT(std::abs(rig.out[2 * (frameCount(rig.out) - 1)]), 30);
}

TEST(SteDma, ControlDecidesWhereAPlayingChainEnds)
{
    // A looped frame of 64 stereo samples of a square at 50066 Hz; at its
    // first end (the second frame has started) the control register is
    // written. "01: sound enabled, disable at end of frame", "00: sound
    // disabled" (STE Developer Information Addendum, $FF8900): with 1 the
    // frame under way plays to its end, FIFO and all, then the sound stops;
    // with 0 it stops at once.
    struct Case {
        const char* what;
        std::uint8_t written;
        int framesHeard;
    } cases[] = {{"loop bit cleared (3 -> 1)", play, 2}, {"0", 0, 1}, {"loop kept (3 -> 3)", play | loop, 0}};
    const std::vector<int> frame = [] {
        std::vector<int> bytes;
        for (int i = 0; i < 4; ++i) {
            const std::vector<int> period = squareFrame(8, false);
            bytes.insert(bytes.end(), period.begin(), period.end());
        }
        return bytes;
    }();
    const std::uint64_t period = SteDma::period(3);
    const std::uint64_t frameCycles = frame.size() / 2 * period;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteRig rig;
        rig.put(0x1000, frame);
        const std::uint64_t first = firstSample(rig.now, period);
        rig.startFrame(0x1000, 0x1000 + std::uint32_t(frame.size()), 3, true);
        rig.play(rig.dma.nextFrameEndCycle() + 1 - rig.now);
        ASSERT_EQ(rig.frameEnds.size(), 1u);
        rig.write(control, c.written);
        const std::uint64_t stopped = c.framesHeard == 1 ? rig.now : first + 2 * frameCycles;
        rig.playSeconds(0.02);
        if (c.framesHeard == 0) {  // still looping
            EXPECT_EQ(rig.read(control), play | loop);
            EXPECT_GT(zeroCrossings(rig.out, left, rig.frameAt(first + 4 * frameCycles)), 20);
            continue;
        }
        EXPECT_EQ(rig.read(control), 0);
        EXPECT_FALSE(rig.dma.active());
        EXPECT_EQ(rig.frameEnds.size(), 2u);  // the frame's end, or the stop
        // The sound up to the stop, then none; what was played is heard in full.
        EXPECT_GE(zeroCrossings(rig.out, left, rig.frameAt(stopped) - 30, rig.frameAt(stopped) - 5), 2);
        EXPECT_EQ(zeroCrossings(rig.out, left, rig.frameAt(stopped) + 20), 0);
    }
}

TEST(SteDma, LoopingRestartsFromTheStartWrittenDuringTheFrame)
{
    // Frame A (a tone of 16 samples) plays; B (8 samples a period) is
    // written at once and follows A, then loops.
    SteRig rig;
    std::vector<int> a = squareFrame(8, false), b = squareFrame(4, false);
    for (int i = 0; i < 32; ++i) {
        rig.put(0x10000 + std::uint32_t(i * a.size()), a);
        rig.put(0x20000 + std::uint32_t(i * b.size()), b);
    }
    const std::uint32_t aBytes = 32 * std::uint32_t(a.size()), bBytes = 32 * std::uint32_t(b.size());
    const std::uint64_t period = SteDma::period(0);
    const std::uint64_t firstA = firstSample(rig.now, period);
    rig.startFrame(0x10000, 0x10000 + aBytes, 0, true);
    rig.writeAddress(startHigh, 0x20000);
    rig.writeAddress(endHigh, 0x20000 + bBytes);
    rig.play(3 * aBytes / 4 * period);  // A, and B once and a half

    const int boundary = rig.frameAt(firstA + aBytes / 2 * period);
    const double toneA = SteDma::clock / double(period) / 16, toneB = toneA * 2;
    EXPECT_NEAR(measuredFrequency(rig.out, left, SteRig::rate, 200, boundary - 20), toneA, toneA * 0.02);
    EXPECT_NEAR(measuredFrequency(rig.out, left, SteRig::rate, boundary + 20), toneB, toneB * 0.02);
    // The counter runs in B's second round.
    const std::uint32_t counter = rig.readAddress(counterHigh);
    EXPECT_GE(counter, 0x20000u);
    EXPECT_LT(counter, 0x20000u + bBytes);
    EXPECT_EQ(rig.frameEnds.size(), 2u);
}

TEST(SteDma, CounterRunsTheFifoAheadOfTheSound)
{
    SteRig rig;
    const std::uint64_t period = SteDma::period(1);
    const std::uint64_t first = firstSample(rig.now, period);
    rig.startFrame(0x3000, 0x4000, 1, true);
    EXPECT_EQ(rig.readAddress(counterHigh), 0x3000u + SteDma::fifoBytes);
    // A stereo sample takes a word: one word is read at each sample.
    rig.play(first + 10 * period + 1 - rig.now);
    EXPECT_EQ(rig.readAddress(counterHigh), 0x3000u + SteDma::fifoBytes + 2 * 11);
    rig.write(mode, 1 | mono);  // a word every second sample
    rig.play(20 * period);
    EXPECT_EQ(rig.readAddress(counterHigh), 0x3000u + SteDma::fifoBytes + 2 * 11 + 20);

    // Stopping empties the FIFO: a new start reads it full again.
    rig.write(control, 0);
    EXPECT_FALSE(rig.dma.active());
    rig.write(control, play);
    EXPECT_EQ(rig.readAddress(counterHigh), 0x3000u + SteDma::fifoBytes);
    EXPECT_EQ(rig.rises, 2);
    EXPECT_EQ(rig.frameEnds.size(), 1u);  // the stop
}

TEST(SteDma, ANewRateTakesOverAtItsNextSample)
{
    // The divider runs freely: after a rate change the next sample comes at
    // the next multiple of the new period, not a whole old period later.
    SteRig rig;
    const std::uint32_t counterAtStart = 0x3000 + SteDma::fifoBytes;
    const std::uint64_t slow = SteDma::period(0), fast = SteDma::period(3);
    rig.now = 10 * slow - 5;
    rig.startFrame(0x3000, 0x4000, 0, true);
    rig.now = 10 * slow + 1;
    EXPECT_EQ(rig.readAddress(counterHigh), counterAtStart + 2);  // one sample, one word
    rig.now += 300;
    rig.write(mode, 3);
    const std::uint64_t next = firstSample(rig.now, fast);
    rig.now = next;
    EXPECT_EQ(rig.readAddress(counterHigh), counterAtStart + 2);
    rig.now = next + 1;
    EXPECT_EQ(rig.readAddress(counterHigh), counterAtStart + 4);
    rig.now = next + fast + 1;
    EXPECT_EQ(rig.readAddress(counterHigh), counterAtStart + 6);
}

TEST(SteDma, RegistersKeepTheBitsTheHardwareHas)
{
    struct Case {
        std::uint32_t offset;
        std::uint8_t written;
        std::uint8_t read;
    };
    const Case cases[] = {
        {startHigh, 0xFF, 0x3F}, {startMiddle, 0xFF, 0xFF}, {startLow, 0xFF, 0xFE}, {endHigh, 0xC1, 0x01},
        {endLow, 0x33, 0x32},    {mode, 0xFF, 0x83},        {counterLow, 0x44, 0},  {0x00, 0xFF, 0},
        {0x15, 0xFF, 0},         {0x3F, 0xFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset);
        SteRig rig;
        rig.write(c.offset, c.written);
        EXPECT_EQ(rig.read(c.offset), c.read);
    }

    // An address's bytes stand alone, so every order of writing them gives
    // the same address; words reach the odd byte.
    const std::uint32_t orders[][3] = {{startHigh, startMiddle, startLow},
                                       {startMiddle, startHigh, startLow},
                                       {startLow, startMiddle, startHigh}};
    for (const auto& order : orders) {
        SteRig rig;
        rig.writeAddress(startHigh, 0x3FFFFE);
        for (std::uint32_t offset : order)
            rig.write(offset, std::uint8_t(0x123456 >> (8 * ((startLow - offset) / 2))));
        EXPECT_EQ(rig.readAddress(startHigh), 0x123456u) << "first written: " << order[0];
    }
    SteRig rig;
    rig.writeWord(endMiddle - 1, 0xAB12);
    EXPECT_EQ(rig.read(endMiddle), 0x12);
    EXPECT_EQ(rig.readWord(mode - 1), 0x0000);
    rig.writeWord(control - 1, 0x0102);  // loop only: nothing plays
    EXPECT_EQ(rig.readWord(control - 1), 0x0002);
    EXPECT_FALSE(rig.dma.active());
}

TEST(SteDma, FramesNoProgramShouldSetEndAsTheCounterDictates)
{
    // The counter runs through the 4 MiB space until it meets the end.
    struct Case {
        const char* what;
        std::uint32_t start, end;
        std::uint64_t bytes;  // what the frame takes
    };
    const Case cases[] = {
        {"end below start", 0x3FF000, 0x000100, 0x1100},
        {"end equal to start", 0x001000, 0x001000, SteDma::addressSpace},
        {"at address 0", 0x000000, 0x000100, 0x100},
        {"beyond RAM", 0x200000, 0x200100, 0x100},
        {"one word", 0x001000, 0x001002, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteRig rig(false);  // timing only: a 4 MiB frame lasts 42 s
        const std::uint64_t started = rig.now;
        rig.startFrame(c.start, c.end, 3, true);
        std::vector<std::uint64_t> expected = frameEndCycles(started, 3, false, c.bytes, 6);
        EXPECT_EQ(rig.dma.nextFrameEndCycle(), *std::upper_bound(expected.begin(), expected.end(), started));
        rig.play(expected[1] + 1 - rig.now);
        expected.resize(2);
        rig.frameEnds.resize(std::min<std::size_t>(rig.frameEnds.size(), expected.size()));
        EXPECT_EQ(rig.frameEnds, expected);
    }
}

TEST(SteDma, BytesBeyondRamAreSilence)
{
    // A frame half in RAM (a tone), half beyond: the tone, then silence.
    SteRig rig;
    const std::uint32_t ramEnd = std::uint32_t(rig.ram.size());
    const std::vector<int> frame = squareFrame(8, true);
    for (std::uint32_t at = ramEnd - 0x2000; at < ramEnd; at += std::uint32_t(frame.size()))
        rig.put(at, frame);
    const std::uint64_t started = rig.now;
    rig.startFrame(ramEnd - 0x2000, ramEnd + 0x2000, 1 | mono, false);
    rig.playSeconds(1.5);
    const std::uint64_t period = SteDma::period(1);
    const int edge = rig.frameAt(firstSample(started, period) + 0x2000 * period);
    EXPECT_GT(zeroCrossings(rig.out, left, edge - 4000, edge), 120);  // 782 Hz for 90 ms
    EXPECT_EQ(zeroCrossings(rig.out, left, edge + 40), 0);
    ASSERT_EQ(rig.frameEnds.size(), 1u);
}

}  // namespace
