// Track lengths as the tools tell and play them: exact to the output frame,
// in 64 bits, a guess shown as one, an endless track as endless; the file's
// default sub-tune when no track is asked for; sc68dump within its track;
// sndh-bench timing a track to its end at most.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "tools/support/test_files.h"
#include "tools/support/tool_process.h"

extern const unsigned char stRegistersReplay[];
extern const unsigned int stRegistersReplaySize;
extern const unsigned char steToneReplay[];
extern const unsigned int steToneReplaySize;

using namespace tooltest;
using namespace std::string_literals;
using sc68test::TempDir;

namespace {

int linesIn(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

TEST(TrackLengths, Sc68infoShowsExactGuessedAndEndlessLengths)
{
    // 214748415 passes at 50 Hz (49.7 days: milliseconds in 32 bits would
    // wrap to 1 s), no length (the default 3:00, a guess), "TI" 0xFFFFFFFF.
    TempDir dir;
    TestMusic untimed = squareTrack(0, 400), endless = squareTrack(0, 400);
    endless.seconds = 0xFFFFFFFF;
    const std::string file = writeSc68(dir / "lengths.sc68", {squareTrack(0, 400, 214748415), untimed, endless});
    ToolRun run = runTool("sc68info", {file});
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* line : {"Tracks:    3 (default 1), endless in all\n", "   1  1193:02:48  ", "   2       3:00?  ",
                             "   3     endless  "})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;

    run = runTool("sc68info", {"--json", file});
    for (const char* field : {"\"length_frames\":189408102030,\"length_known\":true,\"endless\":false}",
                              "\"time_ms\":1004,", "\"length_known\":false,\"endless\":false}",
                              "\"length_known\":true,\"endless\":true}", "\"sampling_rate\":44100,"})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << "\n" << run.out;
}

TEST(TrackLengths, Sc68renderEndsATrackAtItsLastPassToTheFrame)
{
    // One pass lasts 220.5 frames at 200 Hz (221), 735 at 60 Hz; the 49.7
    // days are rendered for the ten minutes rendering takes at most.
    struct Case {
        std::uint32_t passes, frequency;
        std::size_t frames;
    } cases[] = {{1, 200, 221}, {1, 60, 735}, {7, 400, 772}, {214748415, 50, 600 * 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        TempDir dir;
        TestMusic track = squareTrack(0, 400, c.passes);
        track.frequency = c.frequency;
        const std::string file = writeSc68(dir / "short.sc68", {track});
        ToolRun run = runTool("sc68render", {file, "-o", "-"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(wavData(run.out).size(), 4 * c.frames);
    }
}

TEST(TrackLengths, ToolsPlayTheDefaultSubTuneUnlessTold)
{
    TempDir dir;
    const std::string file = writeSndh(dir / "two.sndh", "TITLTwo\0##02#!02HDNS"s);
    ToolRun run = runTool("sc68render", {file, "-s", "0.1", "-o", dir / "out.wav"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("track 2/2"), std::string::npos) << run.out;
    run = runTool("sc68render", {file, "-t", "1", "-s", "0.1", "-o", dir / "out.wav"});
    EXPECT_NE(run.out.find("track 1/2"), std::string::npos) << run.out;
}

TEST(TrackLengths, Sc68dumpStopsAtTheEndOfItsTrack)
{
    // Two Atari ST tracks of 5 passes: the first one's 5 passes, not the
    // second's after them.
    TempDir dir;
    TestMusic ym = sc68test::replayMusic(stRegistersReplay, stRegistersReplaySize, 0, 1);
    ym.frames = 5;
    const std::string file = writeSc68(dir / "two.sc68", {ym, ym});
    ToolRun run = runTool("sc68dump", {file, "-n", "100"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesIn(run.out), 5) << run.out;
    EXPECT_EQ(run.out.rfind("0 ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\n4 "), std::string::npos) << run.out;

    // An STE track that names only the DMA sound still has the YM.
    TestMusic dmaOnly = sc68test::replayMusic(steToneReplay, steToneReplaySize, 0x83 | 25 << 8, 2);
    ToolRun dma = runTool("sc68dump", {writeSc68(dir / "dma.sc68", {dmaOnly}), "-n", "3"});
    EXPECT_EQ(dma.status, 0) << dma.err;
    EXPECT_EQ(linesIn(dma.out), 3) << dma.out;
}

// Past a track's end the library renders silence: sndh-bench times the
// track up to its end and says so.
TEST(TrackLengths, SndhBenchTimesATrackToItsEndAtMost)
{
    TempDir dir;
    const std::string file = writeSc68(dir / "two_seconds.sc68", {squareTrack(0, 400, 100)});
    ToolRun run = runTool("sndh-bench", {"-s", "10", file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(
        std::regex_search(run.out, std::regex("^two_seconds.sc68: 2 s \\(to the track's end\\) in .* x realtime")))
        << run.out;
}

}  // namespace
