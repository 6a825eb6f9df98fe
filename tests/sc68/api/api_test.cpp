// api68_ as the music player relies on it: an instance, one disk, track
// requests applied by render, the status flags, and clean failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "sc68/support/library_fixture.h"

using namespace sc68test;

namespace {

constexpr int trackStarted = 4, trackEnded = 0x10, playingStopped = 0x24, idle = 1;

TEST(Api, ASecondInstanceLivesBesideTheFirst)
{
    Library library;
    api68_setup setup{};
    api68_t* second = api68_init(&setup);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(api68_error(nullptr), nullptr);
    api68_shutdown(library.instance);
    library.instance = api68_init(&setup);
    EXPECT_NE(library.instance, nullptr);
    api68_shutdown(second);
}

TEST(Api, OneDiskAtATime)
{
    Library library;
    EXPECT_EQ(api68_tracks(library.instance), -1);
    EXPECT_EQ(library.load({squareMusic(0, 400, 64)}), 0);
    EXPECT_NE(library.load({squareMusic(0, 400, 64)}), 0);
    EXPECT_TRUE(library.hasError("disk is already loaded"));
    EXPECT_NE(api68_load_path(library.instance, "/nonexistent.sc68"), 0);
    EXPECT_TRUE(library.hasError("disk is already loaded"));
    EXPECT_EQ(api68_tracks(library.instance), 1);
}

TEST(Api, UnloadMakesRoomForTheNextDisk)
{
    Library library;
    EXPECT_EQ(api68_unload(library.instance), -1);  // nothing loaded
    EXPECT_TRUE(library.hasError("no disk loaded"));
    ASSERT_EQ(library.load({squareMusic(0, 400, 64)}), 0);
    library.start(100);                             // playing
    ASSERT_EQ(api68_play(library.instance, 1), 0);  // and a request pending
    ASSERT_EQ(api68_unload(library.instance), 0);
    EXPECT_EQ(api68_tracks(library.instance), -1);
    std::int16_t frame[2];
    EXPECT_EQ(api68_render(library.instance, frame, 1), -1);
    EXPECT_EQ(api68_unload(library.instance), -1);

    // The next disk starts afresh: its loading's request, its tracks, and the
    // same frames each time it is loaded.
    const std::vector<TestMusic> next = {squareMusic(1, 200, 32), squareMusic(0, 400, 64)};
    ASSERT_EQ(library.load(next), 0);
    EXPECT_EQ(api68_tracks(library.instance), 2);
    EXPECT_EQ(api68_play(library.instance, -1), 1);
    const Frames first = library.start(1000);
    ASSERT_EQ(api68_unload(library.instance), 0);
    ASSERT_EQ(library.load(next), 0);
    EXPECT_EQ(library.start(1000), first);
    EXPECT_NE(std::count(first.begin(), first.end(), 0), std::ptrdiff_t(first.size()));
}

TEST(Api, UnloadEndsTheTrackAsAStopDoes)
{
    // faults.s with D0 = 7: an illegal instruction in its exit routine (which
    // then does not return in time either).
    Library library;
    TestMusic music;
    music.code = faultsReplay;
    music.codeSize = faultsReplaySize;
    music.d0 = 7;
    ASSERT_EQ(library.load({music}), 0);
    library.start(100);
    EXPECT_TRUE(library.errors().empty());
    ASSERT_EQ(api68_unload(library.instance), 0);
    const std::vector<std::string> messages = library.errors();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].rfind("replay fault: illegal instruction at $0100", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(" in the exit routine"), std::string::npos) << messages[0];
}

TEST(Api, DiskLoadsFromAPathAndBadInputIsRefused)
{
    Library library;
    const std::string path = library.home / "disk.sc68";
    std::vector<std::uint8_t> file = buildSc68({squareMusic(0, 400, 64), squareMusic(1, 400, 64)});
    writeFile(path, std::string(file.begin(), file.end()));
    EXPECT_NE(api68_load_path(library.instance, (library.home / "missing.sc68").c_str()), 0);
    EXPECT_NE(api68_load_buffer(library.instance, file.data(), 100), 0);  // cut short
    EXPECT_NE(api68_load_buffer(library.instance, nullptr, 100), 0);
    EXPECT_NE(api68_load_buffer(library.instance, file.data(), -1), 0);
    EXPECT_EQ(api68_load_path(library.instance, path.c_str()), 0);
    EXPECT_EQ(api68_tracks(library.instance), 2);
}

TEST(Api, BadCallsFail)
{
    Library library;
    std::int16_t frame[2];
    EXPECT_EQ(api68_render(library.instance, frame, 1), -1);  // no disk
    EXPECT_EQ(api68_play(library.instance, 1), -1);
    EXPECT_EQ(api68_rewind(library.instance), -1);
    EXPECT_EQ(api68_request_stop(library.instance), -1);
    ASSERT_EQ(library.load({squareMusic(0, 400, 64)}), 0);
    EXPECT_EQ(api68_render(nullptr, frame, 1), -1);
    EXPECT_EQ(api68_render(library.instance, frame, -1), -1);
    EXPECT_EQ(api68_render(library.instance, nullptr, 1), -1);
    EXPECT_EQ(api68_play(nullptr, 1), -1);
    EXPECT_EQ(api68_rewind(nullptr), -1);
    EXPECT_EQ(api68_request_stop(nullptr), -1);
    EXPECT_EQ(api68_render(library.instance, frame, 0), 0);  // nothing to write: the request waits
    EXPECT_EQ(api68_render(library.instance, frame, 1), trackStarted);
    api68_shutdown(nullptr);
}

TEST(Api, RenderThatStartsATrackWritesNothing)
{
    Library library;
    ASSERT_EQ(library.load({squareMusic(0, 400, 64)}), 0);
    Frames frames(2000, 1234);
    EXPECT_EQ(api68_render(library.instance, frames.data(), 1000), trackStarted);
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](std::int16_t v) { return v == 1234; }));
    EXPECT_EQ(api68_render(library.instance, frames.data(), 1000), 0);
    EXPECT_GT(zeroCrossings(frames, 0), 10);
}

TEST(Api, EndComesAfterExactlyTheMusicsPasses)
{
    struct Case {
        std::uint32_t passes, frequency;
        unsigned rate;
        int frames;  // passes * rate / frequency
    };
    // Rounded to the nearest frame, halves up: one pass at 200 Hz is 220.5
    // frames, so 221; 1 at 400 Hz is 110.25, so 110.
    const Case cases[] = {{10, 50, 44100, 8820}, {7, 60, 44100, 5145}, {5, 50, 48000, 4800},
                          {3, 200, 44100, 662},  {1, 200, 44100, 221}, {1, 60, 44100, 735},
                          {1, 400, 44100, 110},  {3, 400, 44100, 331}, {1, 1000, 8000, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.passes << " passes at " << c.frequency << " Hz, " << c.rate << " Hz");
        Library library("", c.rate);
        TestMusic music = withFrames(squareMusic(0, 400, 64), c.passes);
        music.frequency = c.frequency;
        ASSERT_EQ(library.load({music}), 0);
        api68_music_info_t info{};
        ASSERT_EQ(api68_music_info(library.instance, &info, 1), 0);
        EXPECT_EQ(info.length_frames, static_cast<unsigned long long>(c.frames));
        library.start(0);
        int frames = 0, status = 0;
        std::int16_t frame[2];
        while (frames < 100000 && !(status & trackEnded)) {
            status = api68_render(library.instance, frame, 1);
            ASSERT_NE(status, -1);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(status, trackEnded);
        // The only track ended: a stop was requested, applied by the next call.
        EXPECT_EQ(api68_render(library.instance, frame, 1), playingStopped);

        // The same in one large call: the end, then the stop, applied at once.
        api68_rewind(library.instance);
        library.start(0);
        Frames block(2 * 200000, 777);
        EXPECT_EQ(api68_render(library.instance, block.data(), 200000), trackEnded | playingStopped);
        EXPECT_NE(block[2 * (c.frames - 1) + 1], 777);
        EXPECT_EQ(block[2 * c.frames], 777);
    }
}

TEST(Api, LengthsAreExactBeyondWhatMillisecondsHold)
{
    // time_ms keeps its 32-bit meaning (frames * 1000 / frequency, its low
    // 32 bits); length_frames counts in 64 bits. An SC68 "TI" of 0xFFFFFFFF
    // says "for ever"; a track without a length plays the default time, a guess.
    struct Case {
        const char* what;
        std::uint32_t frames, seconds, frequency;
        unsigned timeMs;
        unsigned long long lengthFrames;
        int known, endless;
    } cases[] = {
        {"49.7 days of passes", 214748415, 0, 50, 1004, 214748415ull * 882, 1, 0},
        {"TI 0xFFFFFFFF", 0, 0xFFFFFFFFu, 50, 4294966296u, 214748314ull * 882, 1, 1},
        {"TI 0xFFFFFFFE", 0, 0xFFFFFFFEu, 50, 4294965296u, 214748264ull * 882, 1, 0},
        {"0xFFFFFFFF passes at 1 Hz", 0xFFFFFFFFu, 0, 1, 4294966296u, 0xFFFFFFFFull * 44100, 1, 1},
        {"no length", 0, 0, 60, 180000, 180ull * 44100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library library;
        TestMusic music = squareMusic(0, 400, 64);
        music.frames = c.frames;
        music.seconds = c.seconds;
        music.frequency = c.frequency;
        ASSERT_EQ(library.load({music}), 0);
        api68_music_info_t info{};
        ASSERT_EQ(api68_music_info(library.instance, &info, 1), 0);
        EXPECT_EQ(info.time_ms, c.timeMs);
        EXPECT_EQ(info.length_frames, c.lengthFrames);
        EXPECT_EQ(info.length_known, c.known);
        EXPECT_EQ(info.endless, c.endless);
    }
}

TEST(Api, NextTrackFollowsTheEndOfOne)
{
    Library library("amiga_blend=0\n");
    ASSERT_EQ(library.load({withFrames(squareMusic(0, 400, 64), 5), withFrames(squareMusic(1, 300, 64), 5)}), 0);
    library.start(0);
    int status = 0;
    library.render(5 * 882, &status);
    EXPECT_EQ(status, trackEnded);
    EXPECT_EQ(api68_play(library.instance, -1), 2);  // requested
    library.render(10, &status);
    EXPECT_EQ(status, trackStarted);
    Frames second = library.render(5 * 882 + 1, &status);
    EXPECT_EQ(status, trackEnded | playingStopped);
    EXPECT_GT(zeroCrossings(second, 1, 100, 4000), 10);  // track 2 is on the right
    EXPECT_EQ(zeroCrossings(second, 0, 100, 4000), 0);
}

TEST(Api, SkipTimePassesOverShortTracks)
{
    Library library("skip_time=2\n");
    ASSERT_EQ(library.load({withFrames(squareMusic(0, 400, 64), 100), withFrames(squareMusic(0, 400, 64), 50),
                            withFrames(squareMusic(0, 400, 64), 150)}),
              0);
    library.start(0);
    int status = 0;
    library.render(100 * 882, &status);
    EXPECT_EQ(status, trackEnded);
    EXPECT_EQ(api68_play(library.instance, -1), 3);
    EXPECT_EQ(api68_play(library.instance, 2), 0);  // asked for, a short track plays
    library.render(1, &status);
    EXPECT_EQ(status, trackStarted);
}

TEST(Api, RewindAndTrackRequestsRestartTheTrack)
{
    Library library;
    // The volume climbs each pass, so the sound tells the pass count.
    ASSERT_EQ(library.load({squareMusic(0, 400, 0, true), squareMusic(1, 300, 64)}), 0);
    Frames first = library.start(20000);

    Frames frame(2, 4321);
    ASSERT_EQ(api68_rewind(library.instance), 0);
    EXPECT_EQ(api68_render(library.instance, frame.data(), 1), trackStarted);
    EXPECT_EQ(frame[0], 4321);  // left as it was
    EXPECT_EQ(library.render(20000), first);

    ASSERT_EQ(api68_play(library.instance, 1), 0);
    EXPECT_EQ(library.start(20000), first);

    ASSERT_EQ(api68_play(library.instance, 0), 0);  // the disk's default: track 1
    EXPECT_EQ(api68_play(library.instance, -1), 1);

    ASSERT_EQ(api68_play(library.instance, 2), 0);
    Frames second = library.start(20000);
    EXPECT_GT(zeroCrossings(second, 1, 100), 100);

    EXPECT_EQ(api68_play(library.instance, 3), -1);
    EXPECT_EQ(api68_play(library.instance, -2), -1);
    EXPECT_TRUE(library.hasError("track [3] out of range [2]"));
    EXPECT_EQ(api68_play(library.instance, -1), 2);  // nothing changed
}

TEST(Api, RequestStopStopsThenRenderGivesSilence)
{
    Library library;
    ASSERT_EQ(library.load({squareMusic(0, 400, 64)}), 0);
    library.start(1000);
    ASSERT_EQ(api68_request_stop(library.instance), 0);
    Frames frame(2, 4321);
    EXPECT_EQ(api68_render(library.instance, frame.data(), 1), playingStopped);
    EXPECT_EQ(frame[0], 4321);
    int status = 0;
    Frames after = library.render(1000, &status);
    EXPECT_EQ(status, idle);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_EQ(api68_play(library.instance, -1), 0);
    ASSERT_EQ(api68_play(library.instance, 1), 0);
    EXPECT_GT(zeroCrossings(library.start(5000), 0, 100), 10);
}

TEST(Api, MusicsThatCannotPlayFailCleanly)
{
    struct Case {
        const char* what;
        std::uint32_t hardware, loadAddress;
        const char* replay;
        std::uint32_t frequency;
        const char* message;
    };
    const Case cases[] = {
        {"Amiga and STE", 6, 0x10000, "", 0, "hardware not emulated: flags [0x6]"},
        {"Amiga and ST", 5, 0x10000, "", 0, "hardware not emulated: flags [0x5]"},
        {"beyond the ST's RAM", 1, 0x3FFFF0, "", 0, "does not fit in memory"},
        {"unknown hardware", 12, 0x10000, "", 0, "hardware not emulated: flags [0xC]"},
        {"external replay", 4, 0x10000, "rob_hubbard", 0, "replay [rob_hubbard] not available"},
        {"beyond chip RAM", 4, 0x300000, "", 0, "does not fit in memory"},
        {"odd address", 4, 0x10001, "", 0, "is odd"},
        {"too many passes", 4, 0x10000, "", 5000, "replay frequency [5000] out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library library;
        TestMusic music = squareMusic(0, 400, 64);
        music.hardware = c.hardware;
        music.loadAddress = c.loadAddress;
        music.replay = c.replay;
        music.frequency = c.frequency;
        ASSERT_EQ(library.load({music}), 0);
        int status = 0;
        library.render(100, &status);
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(library.hasError(c.message));
        Frames after = library.render(100, &status);
        EXPECT_EQ(status, idle);
    }
}

int allocations = 0, releases = 0;
void* countingAlloc(unsigned int size)
{
    ++allocations;
    return std::malloc(size);
}
void countingFree(void* block)
{
    ++releases;
    std::free(block);
}

TEST(Api, MemoryComesFromTheSetupsHandlers)
{
    Environment environment;
    TempDir home;
    Environment::set("SC68_HOME", home.str());
    api68_setup setup{};
    setup.alloc_handler = countingAlloc;
    setup.free_handler = countingFree;
    api68_t* instance = api68_init(&setup);
    ASSERT_NE(instance, nullptr);
    std::vector<std::uint8_t> file = buildSc68({squareMusic(0, 400, 64)});
    ASSERT_EQ(api68_load_buffer(instance, file.data(), int(file.size())), 0);
    std::int16_t frames[2 * 1000];
    api68_render(instance, frames, 1000);
    api68_render(instance, frames, 1000);
    int whilePlaying = allocations;
    for (int i = 0; i < 1000; ++i)
        api68_render(instance, frames, 1000);
    EXPECT_EQ(allocations, whilePlaying);  // nothing allocated while playing
    api68_shutdown(instance);
    EXPECT_GE(allocations, 4);  // instance, disk, RAM, output buffers at least
    EXPECT_EQ(releases, allocations);
}

TEST(Api, TrackInformation)
{
    Library library("default_time=7\nforce_track=2\n");
    TestMusic timed = withFrames(squareMusic(0, 400, 64), 250);
    TestMusic untimed = squareMusic(0, 400, 64);
    untimed.frequency = 60;
    ASSERT_EQ(library.load({timed, untimed}), 0);
    api68_music_info_t info{};
    EXPECT_EQ(api68_music_info(library.instance, &info, 0), 0);
    EXPECT_EQ(info.track, 2);  // force_track
    EXPECT_EQ(info.tracks, 2);
    EXPECT_EQ(info.frames, 7u * 60);
    EXPECT_EQ(info.time_ms, 7000u);
    EXPECT_EQ(info.hardware, 4u);
    EXPECT_STREQ(info.hardware_name, "Amiga (Paula)");
    EXPECT_STREQ(info.disk_name, "test disk");
    EXPECT_EQ(info.default_track, 1);
    EXPECT_EQ(info.replay_timer, nullptr);  // SC68 files do not say
    EXPECT_EQ(info.year, nullptr);
    EXPECT_EQ(info.start_ms, 5000u);
    EXPECT_EQ(api68_music_info(library.instance, &info, 1), 0);
    EXPECT_EQ(info.frames, 250u);
    EXPECT_EQ(info.time_ms, 5000u);
    EXPECT_EQ(api68_music_info(library.instance, &info, 3), -1);

    // The untimed track plays the configured default time.
    library.start(0);
    int status = 0;
    library.render(7 * 44100 - 1, &status);
    EXPECT_EQ(status, 0);
    library.render(1, &status);
    EXPECT_EQ(status, trackEnded);
}

TEST(Api, SndhCreditsAndHardwareReachTheTrackInformation)
{
    Library library;
    ASSERT_EQ(api68_load_path(library.instance, ZR_SOURCE_DIR "/tests/data/sndh/Yaa_Taaru.sndh"), 0);
    api68_music_info_t info{};
    ASSERT_EQ(api68_music_info(library.instance, &info, 1), 0);
    EXPECT_STREQ(info.title, "Yaa Taaru (unreleased)");
    EXPECT_STREQ(info.composer, "505 / Checkpoint");
    EXPECT_STREQ(info.year, "1999");
    EXPECT_STREQ(info.ripper, "Not ripped (original)");
    EXPECT_STREQ(info.converter, "505 / Checkpoint");
    EXPECT_STREQ(info.replay_timer, "timer C");
    EXPECT_STREQ(info.hardware_name, "Atari ST (YM-2149)");
    EXPECT_EQ(info.frequency, 50u);
    EXPECT_EQ(info.time_ms, 87000u);
    EXPECT_EQ(info.load_address, 0x8000u);
}

TEST(Api, ForceTrackPicksTheTrackLoadingRequests)
{
    struct Case {
        const char* config;
        int requested;
    };
    // The disk has 3 tracks and no default of its own (track 1).
    const Case cases[] = {{"", 1}, {"force_track=3\n", 3}, {"force_track=0\n", 1}, {"force_track=4\n", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        Library library(c.config);
        ASSERT_EQ(library.load({squareMusic(0, 400, 64), squareMusic(0, 400, 64), squareMusic(0, 400, 64)}), 0);
        EXPECT_EQ(api68_play(library.instance, -1), c.requested);
    }
}

TEST(Api, PlayedTimeAddsUpInTheConfiguration)
{
    Library library("total_time=100\n");
    ASSERT_EQ(library.load({squareMusic(0, 400, 64)}), 0);
    library.start(3 * 44100);
    api68_shutdown(library.instance);
    library.instance = nullptr;
    EXPECT_NE(readFile(library.home / "config.txt").find("total_time=103\n"), std::string::npos);
}

}  // namespace
