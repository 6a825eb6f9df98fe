// Paula's channels, DMA, interrupts and output, driven through its registers
// without a processor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sc68/chips/paula_rig.h"

using namespace sc68test;
using namespace sc68::amiga_register;

namespace {

constexpr int left = 0, right = 1;

struct ChannelCase {
    int channel;
    int period;
    int volume;
    int side;
};

// Expected RMS of the square wave at full band: 127.5 * volume * gain 2.
double squareRms(int volume) { return 127.5 * volume * 2.0; }

TEST(Paula, ChannelsPlayTheirPeriodAtTheirVolumeOnTheirSide)
{
    const ChannelCase cases[] = {
        {0, 400, 64, left}, {1, 400, 64, right}, {2, 254, 32, right}, {3, 856, 48, left}, {0, 124, 64, left},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " period " << c.period);
        PaulaRig rig;
        rig.startSquare(c.channel, std::uint16_t(c.period), std::uint16_t(c.volume));
        rig.playSeconds(1.0);
        const int skip = 200;  // the start
        EXPECT_NEAR(measuredFrequency(rig.out, c.side, PaulaRig::rate, skip), squareFrequency(c.period),
                    squareFrequency(c.period) * 0.005);
        // A band-limited square keeps most of its power (the harmonics above 20 kHz go).
        EXPECT_NEAR(rms(rig.out, c.side, skip), squareRms(c.volume) * 0.96, squareRms(c.volume) * 0.04);
        EXPECT_LT(rms(rig.out, 1 - c.side, skip), 1.0);
    }
}

TEST(Paula, OutOfRangeValuesPlayAsTheirLimits)
{
    struct Case {
        int period, volume;  // as written
        int heardPeriod, heardVolume;
    };
    const Case cases[] = {{50, 64, 124, 64}, {0, 64, 124, 64}, {300, 100, 300, 64}, {300, 127, 300, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " volume " << c.volume);
        PaulaRig written, heard;
        written.startSquare(0, std::uint16_t(c.period), std::uint16_t(c.volume));
        heard.startSquare(0, std::uint16_t(c.heardPeriod), std::uint16_t(c.heardVolume));
        written.playSeconds(0.5);
        heard.playSeconds(0.5);
        EXPECT_EQ(written.out, heard.out);
    }
}

TEST(Paula, HighNotesDoNotAlias)
{
    struct Case {
        std::initializer_list<int> block;  // one cycle of the wave, two samples a word
        int period;
        int samplesPerCycle;
    };
    const Case cases[] = {
        {{127, 127, -128, -128}, 124, 4},  // 7.2 kHz
        {{127, -128}, 124, 2},             // 14.3 kHz
        {{127, -128}, 200, 2},             // 8.9 kHz
    };
    for (const Case& c : cases) {
        double fundamental = 3546895.0 / (c.period * c.samplesPerCycle);
        SCOPED_TRACE(fundamental);
        PaulaRig rig;
        rig.put(0x1000, c.block);
        rig.startBlock(0, 0x1000, std::uint16_t(c.block.size() / 2), std::uint16_t(c.period), 64);
        rig.playSeconds(1.0);
        const double amplitude = amplitudeAt(rig.out, left, fundamental, PaulaRig::rate, 1000);
        EXPECT_GT(amplitude, 20000.0);
        std::vector<double> folded = foldedHarmonics(fundamental, PaulaRig::rate);
        EXPECT_FALSE(folded.empty());
        for (double image : folded)
            EXPECT_LT(amplitudeAt(rig.out, left, image, PaulaRig::rate, 1000), amplitude * 1e-3)
                << image << " Hz";  // -60 dB
    }
}

TEST(Paula, DmaOffStopsTheChannelAndOnRestartsTheBlock)
{
    // A block of 64 samples of +100 then 64 of -100, one sample every 2000
    // cycles (12.4 output samples).
    PaulaRig rig;
    rig.fill(0x2000, 64, 100);
    rig.fill(0x2040, 64, -100);
    rig.startBlock(0, 0x2000, 64, 1000, 64);
    rig.playSeconds(0.3);
    int stoppedAt = frameCount(rig.out);
    rig.play(64 * 2000 + 30000);  // into the second half of the block, then off
    rig.write(dmacon, 0x0001);
    rig.playSeconds(0.3);
    int restartedAt = frameCount(rig.out);
    EXPECT_GT(zeroCrossings(rig.out, left, 0, stoppedAt), 10);
    EXPECT_EQ(zeroCrossings(rig.out, left, restartedAt - 10000, restartedAt), 0);  // stopped: no more sound
    EXPECT_LT(std::abs(rig.out[2 * (restartedAt - 1)]), 200);                      // and the held level has faded

    rig.write(dmacon, 0x8001);
    rig.playSeconds(0.1);
    // From the block's start: the positive half first (after the output's 16-sample lag).
    double firstHalf = 0;
    for (int i = restartedAt + 40; i < restartedAt + 700; ++i)
        firstHalf += rig.out[2 * i];
    EXPECT_GT(firstHalf / 660, 100 * 64 * 2 * 0.8);
}

TEST(Paula, BlockEndTakesTheLocationWrittenMeanwhile)
{
    // 200 words of square wave at period 200 last 800 * 400 cycles (1989 output
    // samples); the new location, written at once, holds silence.
    PaulaRig rig;
    for (std::uint32_t i = 0; i < 200; ++i)
        rig.put(0x3000 + 4 * i, {127, 127, -128, -128});
    rig.startBlock(0, 0x3000, 400, 200, 64);
    rig.writeChannel(0, audLch, 0);
    rig.writeChannel(0, audLcl, 0x6000);  // zeros
    rig.writeChannel(0, audLen, 2);
    rig.playSeconds(0.2);
    const int blockFrames = int(800ull * 400 * 44100 / 7093790);
    EXPECT_NEAR(zeroCrossings(rig.out, left, 0, blockFrames), 2 * squareFrequency(200) * blockFrames / 44100.0, 4);
    EXPECT_EQ(zeroCrossings(rig.out, left, blockFrames + 100, frameCount(rig.out)), 0);
}

TEST(Paula, BlockStartsRequestTheAudioInterruptAtLevelFour)
{
    PaulaRig rig;
    rig.write(intena, 0xC080);  // master and AUD0
    rig.startSquare(0, 200, 64);
    const std::uint64_t started = rig.now;
    rig.play(1);
    EXPECT_EQ(rig.read(intreqr) & 0x0780, 0x0080);
    EXPECT_EQ(rig.paula.interruptLevel(), 4);
    EXPECT_EQ(rig.interruptCalls, 1);

    rig.write(intreq, 0x0080);  // acknowledge
    EXPECT_EQ(rig.paula.interruptLevel(), 0);
    // The next block starts after 4 samples of 200 colour clocks.
    EXPECT_EQ(rig.paula.nextInterruptCycle(), started + 4 * 200 * 2);
    rig.play(4 * 200 * 2);
    EXPECT_EQ(rig.paula.interruptLevel(), 4);

    // Without the master bit nothing reaches the processor, though the request stands.
    rig.write(intena, 0x4000);
    EXPECT_EQ(rig.paula.interruptLevel(), 0);
    EXPECT_EQ(rig.paula.nextInterruptCycle(), sc68::Paula::never);
    EXPECT_EQ(rig.read(intreqr) & 0x0080, 0x0080);
    EXPECT_EQ(rig.read(intenar), 0x0080);
}

TEST(Paula, WordsWrittenWithoutDmaPlayOneInterruptEach)
{
    // The program feeds AUD0DAT from its interrupt: +127 then -128 each word,
    // two samples of 400 colour clocks, so a square wave of 3546895 / 1600 Hz.
    PaulaRig rig;
    rig.write(intena, 0xC080);
    rig.writeChannel(0, audPer, 400);
    rig.writeChannel(0, audVol, 64);
    rig.writeChannel(0, audDat, 0x7F80);
    const std::uint64_t end = rig.now + PaulaRig::clock / 2;
    int words = 1;
    while (rig.now < end) {
        std::uint64_t next = rig.paula.nextInterruptCycle();
        ASSERT_NE(next, sc68::Paula::never);
        rig.play(next + 1 - rig.now);
        if (rig.paula.interruptLevel() == 4) {
            rig.write(intreq, 0x0080);
            rig.writeChannel(0, audDat, 0x7F80);
            ++words;
        }
    }
    EXPECT_NEAR(words, PaulaRig::clock / 2 / 1600, 4);
    EXPECT_NEAR(measuredFrequency(rig.out, left, PaulaRig::rate, 200), 3546895.0 / 800, 3);

    // No new word: the channel falls silent.
    rig.playSeconds(0.2);
    EXPECT_EQ(zeroCrossings(rig.out, left, frameCount(rig.out) - 4000), 0);
}

TEST(Paula, ChannelZeroModulatesTheVolumeOfChannelOne)
{
    PaulaRig rig;
    rig.write(adkcon, 0x8001);  // USE0V1
    rig.put(0x4000, {0, 32});   // the word 32: a volume
    rig.startBlock(0, 0x4000, 1, 500, 64);
    rig.startSquare(1, 400, 0);
    rig.playSeconds(0.5);
    EXPECT_NEAR(rms(rig.out, right, 500), squareRms(32) * 0.96, squareRms(32) * 0.04);
    EXPECT_LT(rms(rig.out, left, 500), 1.0);  // the modulator is not heard
}

TEST(Paula, RegistersReadBack)
{
    PaulaRig rig;
    rig.write(dmacon, 0x8203);
    rig.write(dmacon, 0x0002);
    rig.write(adkcon, 0x8011);
    rig.write(intena, 0xC400);  // AUD3, which does not play
    rig.write(intreq, 0x8004);  // a software interrupt (level 1), not enabled
    EXPECT_EQ(rig.read(dmaconr), 0x0201);
    EXPECT_EQ(rig.read(adkconr), 0x0011);
    EXPECT_EQ(rig.read(intenar), 0x4400);
    EXPECT_EQ(rig.read(intreqr) & 0x0004, 0x0004);
    EXPECT_EQ(rig.paula.interruptLevel(), 0);
    rig.write(intena, 0x8004);
    EXPECT_EQ(rig.paula.interruptLevel(), 1);
}

}  // namespace
