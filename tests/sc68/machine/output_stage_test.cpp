// The Atari ST's and STE's sound output as it leaves the machine: AC-coupled
// (no DC: a square settles symmetric around 0), the loudest sound the machine
// can make near full scale and never clipped, the STE's YM six times louder
// than its DMA sound. The replay is ours (replays/st_loudest.s).
#include <algorithm>
#include <cmath>

#include "sc68/support/library_fixture.h"

extern const unsigned char stLoudestReplay[];
extern const unsigned int stLoudestReplaySize;

namespace {

using namespace sc68test;

constexpr int rate = 44100;
constexpr int left = 0, right = 1;
constexpr std::uint32_t st = 1, ste = 3;
constexpr int swingYm = 0, swingYmAndDma = 1, toneA = 2;  // st_loudest.s's modes
constexpr double minusOneDb = 32767 * 0.891251;           // -1 dBFS

struct Peaks {
    int highest = 0, lowest = 0;
};

Peaks peaksOf(std::uint32_t hardware, int mode, int seconds)
{
    Library library;
    EXPECT_EQ(library.load({replayMusic(stLoudestReplay, stLoudestReplaySize, std::uint32_t(mode), hardware)}), 0);
    Frames out = library.start(seconds * rate);
    EXPECT_TRUE(library.errors().empty());
    Peaks peaks;
    for (int side : {left, right}) {
        for (int n = 0; n < frameCount(out); ++n) {
            peaks.highest = std::max<int>(peaks.highest, out[2 * n + side]);
            peaks.lowest = std::min<int>(peaks.lowest, out[2 * n + side]);
        }
    }
    return peaks;
}

TEST(OutputStage, TheLoudestMixReachesMinusOneDbfsOnBothHalfWavesAndNeverClips)
{
    // A square of 1 Hz over the whole swing: each change, held far longer
    // than the coupling's time constant, swings the output by the whole
    // swing, up and down alike.
    struct Case {
        const char* what;
        std::uint32_t hardware;
        int mode;
        bool loudest;  // the machine's loudest: reaches -1 dBFS
    } cases[] = {
        {"ST, the YM", st, swingYm, true},
        {"STE, the YM and the DMA sound", ste, swingYmAndDma, true},
        {"STE, the YM alone", ste, swingYm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Peaks peaks = peaksOf(c.hardware, c.mode, 3);
        EXPECT_LT(peaks.highest, 32767);  // nothing clipped
        EXPECT_GT(peaks.lowest, -32768);
        if (c.loudest) {
            EXPECT_GE(peaks.highest, minusOneDb);
            EXPECT_LE(peaks.lowest, -minusOneDb);
        }
    }
}

TEST(OutputStage, TheSteYmIsSixTimesLouderThanItsDmaSound)
{
    // The DMA sound's full swing (255 of 256 steps) adds a sixth of the YM's
    // to the 1 Hz square, in phase.
    auto oneHertz = [](int mode) {
        Library library;
        EXPECT_EQ(library.load({replayMusic(stLoudestReplay, stLoudestReplaySize, std::uint32_t(mode), ste)}), 0);
        Frames out = library.start(3 * rate);
        return amplitudeAt(out, left, 1.0, rate, rate, 3 * rate);
    };
    EXPECT_NEAR(oneHertz(swingYmAndDma) / oneHertz(swingYm) - 1, 255.0 / 256.0 / 6.0, 0.002);
}

TEST(OutputStage, AYmSquareSettlesSymmetricAroundZero)
{
    // Channel A's 100 Hz square at volume 15, from its first second on.
    for (std::uint32_t hardware : {st, ste}) {
        SCOPED_TRACE(hardware);
        Library library;
        ASSERT_EQ(library.load({replayMusic(stLoudestReplay, stLoudestReplaySize, toneA, hardware)}), 0);
        Frames out = library.start(2 * rate);
        const int first = rate, last = 2 * rate;  // a hundred periods: what is not whole weighs under 1 %
        double sum = 0;
        int highest = 0, lowest = 0;
        for (int n = first; n < last; ++n) {
            sum += out[2 * n];
            highest = std::max<int>(highest, out[2 * n]);
            lowest = std::min<int>(lowest, out[2 * n]);
        }
        EXPECT_GT(highest, 3000);
        EXPECT_LT(std::abs(sum / (last - first)), highest * 0.01);  // no DC
        EXPECT_NEAR(-lowest, highest, highest * 0.01);
    }
}

}  // namespace
