// Musics played through the 68000: what the replays make Paula play comes
// out at the right pitch, side and level, with the configured blend, and no
// replay, however broken, holds render up.
#include <gtest/gtest.h>

#include <cmath>

#include "sc68/support/guest_ram.h"
#include "sc68/support/library_fixture.h"

using namespace sc68test;

namespace {

constexpr int left = 0, right = 1;

double squareFrequency(int period) { return 3546895.0 / (4.0 * period); }

TEST(Playing, SquareWaveAtItsPeriodSideAndVolume)
{
    struct Case {
        int channel, period, volume, side;
    };
    const Case cases[] = {{0, 400, 64, left}, {1, 254, 64, right}, {2, 856, 32, right}, {3, 300, 16, left}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel);
        Library library("amiga_blend=0\n");
        ASSERT_EQ(library.load({squareMusic(c.channel, c.period, c.volume)}), 0);
        Frames out = library.start(44100);
        EXPECT_NEAR(measuredFrequency(out, c.side, 44100, 100), squareFrequency(c.period),
                    squareFrequency(c.period) * 0.005);
        double expected = 127.5 * c.volume * 2 * 0.96;  // band-limited: a few harmonics fewer
        EXPECT_NEAR(rms(out, c.side, 100), expected, expected * 0.04);
        EXPECT_LT(rms(out, 1 - c.side, 100), 1.0);
    }
}

TEST(Playing, SamplingRateFromTheSetup)
{
    for (unsigned rate : {22050u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        Library library("", rate);
        EXPECT_EQ(library.setup.sampling_rate, rate);
        ASSERT_EQ(library.load({squareMusic(0, 400, 64)}), 0);
        Frames out = library.start(int(rate));
        EXPECT_NEAR(measuredFrequency(out, left, rate, 100), squareFrequency(400), squareFrequency(400) * 0.005);
    }
}

TEST(Playing, AmigaBlendMixesTheOtherSide)
{
    for (int blend : {0, 20480, 32768, 65536}) {
        SCOPED_TRACE(blend);
        Library library("amiga_blend=" + std::to_string(blend) + "\n");
        ASSERT_EQ(library.load({squareMusic(1, 400, 64)}), 0);  // right
        Frames out = library.start(22050);
        double share = blend / 65536.0;
        double full = 127.5 * 64 * 2 * 0.96;
        EXPECT_NEAR(rms(out, right, 100), full * (1 - share), full * 0.04);
        EXPECT_NEAR(rms(out, left, 100), full * share, full * 0.04);
    }
}

TEST(Playing, RunawayReplaysDoNotHoldRenderUp)
{
    // D0 0: play never returns; D0 1: init never returns. Each call is cut at
    // its budget, the chips play on, and the end comes at its pass as always.
    for (std::uint32_t d0 : {0u, 1u}) {
        SCOPED_TRACE(d0);
        Library library;
        TestMusic music;
        music.code = runawayReplay;
        music.codeSize = runawayReplaySize;
        music.d0 = d0;
        music.frames = 150;
        ASSERT_EQ(library.load({music}), 0);
        Frames out = library.start(150 * 882 - 1);
        EXPECT_NEAR(measuredFrequency(out, left, 44100, 100), 3546895.0 / 1600, 3);
        int status = 0;
        library.render(1, &status);
        EXPECT_EQ(status, 0x10);
    }
}

TEST(Playing, ARoutineLimitCutsEveryRoutineShortInAllItsSlices)
{
    // The runaway init (D0 1) would run for a second of the machine's time;
    // with the limit it is cut off after it, though it runs in slices: on the
    // Atari ST (whose chips the replay's Amiga writes do not reach) the
    // vertical blank and the 200 Hz timer interrupt it all along.
    Library library;
    library.instance->machine.limitRoutineCycles(40000);
    TestMusic music;
    music.code = runawayReplay;
    music.codeSize = runawayReplaySize;
    music.d0 = 1;
    music.hardware = 1;
    ASSERT_EQ(library.load({music}), 0);
    std::uint64_t before = library.instance->machine.cpu().cycles();
    int status = 0;
    library.render(1, &status);
    ASSERT_EQ(status, 4);
    EXPECT_LT(library.instance->machine.cpu().cycles() - before, 40000u + 100u);
    EXPECT_TRUE(library.hasError("init routine at $010000 did not return in time"));
}

TEST(Playing, FaultsAreRecordedOncePerKindAndPlayingGoesOn)
{
    // The ROM's handlers return to the faulting instruction, as a bare
    // 68000 would, so an illegal instruction or a privilege violation in play
    // also keeps the routine from returning in time.
    const std::string inPlay = " in the play routine, first in pass 2";
    const std::string overrun = "replay fault: play routine at $010008 did not return in time, first in pass 2";
    struct Case {
        std::uint32_t d0;
        std::vector<std::string> messages;  // what each message starts with
    } cases[] = {
        {1, {"replay fault: illegal instruction at $0100", overrun}},
        {2, {"replay fault: address error at $0100"}},
        {3, {"replay fault: privilege violation at $0100", overrun}},
        {4, {"replay fault: address error at $0100", "replay fault: double fault (processor halted) at $0100"}},
        {5, {overrun}},
        {6, {"replay fault: address error at $0100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d0);
        Library library;
        TestMusic music;
        music.code = faultsReplay;
        music.codeSize = faultsReplaySize;
        music.d0 = c.d0;
        ASSERT_EQ(library.load({music}), 0);
        int status = 0;
        library.render(1, &status);
        ASSERT_EQ(status, 4);
        library.render(10 * 882, &status);
        EXPECT_EQ(status, 0);                                  // playing goes on
        std::vector<std::string> messages = library.errors();  // once per kind, not once per pass
        ASSERT_EQ(messages.size(), c.messages.size()) << testing::PrintToString(messages);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i].rfind(c.messages[i], 0), 0u) << messages[i];
            if (c.d0 == 6) {
                EXPECT_NE(messages[i].find(" in the init routine"), std::string::npos) << messages[i];
            } else if (c.messages[i] != overrun) {
                EXPECT_NE(messages[i].find(inPlay), std::string::npos) << messages[i];
            }
        }
    }
}

TEST(Playing, InitGetsItsRegistersAndPlayItsPasses)
{
    struct Case {
        std::uint32_t loadAddress, d0, frequency;
    };
    const Case cases[] = {{0x10000, 0x12345678, 50}, {0x2D6D0, 0, 60}, {0x800, 7, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.loadAddress);
        Library library;
        TestMusic music;
        music.code = registersReplay;
        music.codeSize = registersReplaySize;
        music.loadAddress = c.loadAddress;
        music.d0 = c.d0;
        music.frequency = c.frequency;
        ASSERT_EQ(library.load({music}), 0);
        library.start(2 * 44100);
        EXPECT_EQ(ramLong(library.instance, 0x400), c.d0);
        EXPECT_EQ(ramLong(library.instance, 0x404), 1u);  // not STE
        EXPECT_EQ(ramLong(library.instance, 0x408), registersReplaySize);
        EXPECT_EQ(ramLong(library.instance, 0x40C), c.loadAddress);
        EXPECT_EQ(ramLong(library.instance, 0x414), 2 * c.frequency);  // two seconds of passes
        // Every call starts from the same stack, whatever the one before did.
        EXPECT_EQ(ramLong(library.instance, 0x418), ramLong(library.instance, 0x410));
    }
}

TEST(Playing, AudioInterruptsRunTheirHandler)
{
    // A block of 16 words at period 200: 3546895 / (32 * 200) blocks a second,
    // each start requesting the level 4 interrupt the handler counts.
    Library library;
    TestMusic music;
    music.code = interruptReplay;
    music.codeSize = interruptReplaySize;
    ASSERT_EQ(library.load({music}), 0);
    library.start(2 * 44100);
    const std::uint8_t* ram = library.instance->machine.cpu().bus().ram();
    std::uint32_t count = std::uint32_t(ram[0x400] << 24 | ram[0x401] << 16 | ram[0x402] << 8 | ram[0x403]);
    EXPECT_NEAR(count, 2 * 3546895.0 / (32 * 200), 3);
}

TEST(Playing, OneFrameAtATimeGivesTheSameSoundAsBlocks)
{
    Frames blocks, single;
    {
        Library library;
        ASSERT_EQ(library.load({squareMusic(2, 300, 0, true)}), 0);
        blocks = library.start(30000);
    }
    {
        Library library;
        ASSERT_EQ(library.load({squareMusic(2, 300, 0, true)}), 0);
        library.start(0);
        single.resize(2 * 30000);
        for (int i = 0; i < 30000; ++i)
            ASSERT_EQ(api68_render(library.instance, &single[2 * i], 1), 0);
    }
    EXPECT_EQ(single, blocks);
    EXPECT_GT(rms(blocks, right, 20000), 1000);  // the ramp is heard
}

}  // namespace
