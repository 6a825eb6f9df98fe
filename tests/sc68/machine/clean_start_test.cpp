// Every track starts on a machine in the same state, whatever the instance
// or the process played before: the 68000's interrupt input is its own
// board's, the chips count their clocks from the track's start, and the
// faults told are the track's own.
#include <string>
#include <vector>

#include "sc68/support/library_fixture.h"

extern const unsigned char stExitMaskedReplay[];
extern const unsigned int stExitMaskedReplaySize;
extern const unsigned char stRamMarkerReplay[];
extern const unsigned int stRamMarkerReplaySize;
extern const unsigned char stSampleReplay[];
extern const unsigned int stSampleReplaySize;
extern const unsigned char steToneReplay[];
extern const unsigned int steToneReplaySize;

namespace {

using namespace sc68test;

constexpr int rate = 44100;
constexpr int left = 0;
constexpr std::uint32_t stHardware = 1, steHardware = 3;

// Musics whose sound hangs on a chip's clock phase: the YM's volume written
// from MFP timer A (st_sample.s), and a DMA sound frame (ste_tone.s).
std::vector<TestMusic> phaseBound()
{
    return {replayMusic(stSampleReplay, stSampleReplaySize, 0, stHardware),
            replayMusic(steToneReplay, steToneReplaySize, 0x03 | 7 << 8, steHardware)};
}

Frames renderTrack(Library& library, int track, int frames)
{
    EXPECT_EQ(api68_play(library.instance, track), 0);
    return library.start(frames);
}

TEST(CleanStart, ATrackSoundsTheSameAfterAnotherAsAlone)
{
    for (const TestMusic& music : phaseBound()) {
        SCOPED_TRACE(music.hardware);
        // As "sc68render --all" plays track 2: after track 1, for an odd time.
        Frames second, fresh;
        {
            Library afterAnother("", rate);
            ASSERT_EQ(afterAnother.load({music, music}), 0);
            renderTrack(afterAnother, 1, rate / 3 + 17);
            second = renderTrack(afterAnother, 2, rate);
        }
        // As "sc68render -t 2" does.
        {
            Library alone("", rate);
            ASSERT_EQ(alone.load({music, music}), 0);
            fresh = renderTrack(alone, 2, rate);
        }
        EXPECT_GT(rms(fresh, left), 1000);
        EXPECT_TRUE(second == fresh);
    }
}

// st_ram_marker.s plays what RAM held at its start as a volume, and leaves
// a loud one there: every start must be silent, the first on new memory and
// the next on the memory the first one used.
TEST(CleanStart, ATrackFindsTheMemoryTheOneBeforeUsedCleared)
{
    const TestMusic marker = replayMusic(stRamMarkerReplay, stRamMarkerReplaySize, 0, stHardware);
    Library library("", rate);
    ASSERT_EQ(library.load({marker, marker}), 0);
    for (int track : {1, 2, 1}) {
        SCOPED_TRACE(track);
        Frames frames = renderTrack(library, track, rate / 5);
        EXPECT_EQ(rms(frames, left), 0.0);
    }
}

TEST(CleanStart, LoadingAgainGivesTheSameBytes)
{
    for (const TestMusic& music : phaseBound()) {
        SCOPED_TRACE(music.hardware);
        Library library("", rate);
        ASSERT_EQ(library.load({music}), 0);
        Frames first = library.start(rate);
        ASSERT_EQ(api68_unload(library.instance), 0);
        ASSERT_EQ(library.load({music}), 0);
        Frames again = library.start(rate);
        EXPECT_TRUE(first == again);
    }
}

TEST(CleanStart, AnAmigaTrackPlaysAfterAnStExitThatLeftAnInterruptPending)
{
    Library library("", rate);
    ASSERT_EQ(library.load(
                  {replayMusic(stExitMaskedReplay, stExitMaskedReplaySize, 0, stHardware), squareMusic(0, 400, 64)}),
              0);
    renderTrack(library, 1, rate / 2);
    Frames amiga = renderTrack(library, 2, rate);  // track 1's exit runs first
    EXPECT_GT(rms(amiga, left, rate / 10), 1000);
    EXPECT_TRUE(library.errors().empty()) << testing::PrintToString(library.errors());
}

TEST(CleanStart, AnInstancesFaultsEndWithIt)
{
    // faults.s with D0 = 1: an illegal instruction in play, told once.
    TestMusic faulty;
    faulty.code = faultsReplay;
    faulty.codeSize = faultsReplaySize;
    faulty.d0 = 1;
    {
        Library library("", rate);
        ASSERT_EQ(library.load({faulty}), 0);
        library.start(rate / 5);  // the faults are recorded, nobody reads them
        api68_shutdown(library.instance);
        library.instance = nullptr;
    }
    api68_setup setup{};
    setup.user_path = "";  // no configuration file
    api68_t* next = api68_init(&setup);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(api68_error(next), nullptr);
    api68_shutdown(next);
}

}  // namespace
