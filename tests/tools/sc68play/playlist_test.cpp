// sc68play's playlist over the real library: tracks and files back to back
// without a gap, the moves between them, and files and tracks that do not
// play passed over once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "playlist.h"
#include "tools/support/test_files.h"

using namespace tooltest;
using sc68test::Frames;
using sc68test::Library;

namespace {

using Position = std::pair<int, int>;  // file, track

// Each test gets its own Library, whose home folder holds the files written and whose instance
// every Playlist renders on; the three vectors record, in order, what the playlist's events
// report.
class PlaylistTest : public ::testing::Test {
protected:
    Library library;
    // Positions as the trackStarted event gives them: the file's index in the list from 0, the
    // track from 1.
    std::vector<Position> started;
    std::vector<std::string> startedPaths;
    // The messages of the failed event, in the order they were told.
    std::vector<std::string> failures;

    std::string file(const std::string& name, const std::vector<TestMusic>& tracks)
    {
        return writeSc68(library.home / name, tracks);
    }

    // The events capture this, so a Playlist made here must not outlive the fixture whose vectors
    // it fills.
    Playlist playlist(PlaylistSettings settings)
    {
        PlaylistEvents events;
        events.trackStarted = [this](const NowPlaying& playing) {
            started.push_back({playing.file, playing.track});
            startedPaths.push_back(playing.path);
        };
        events.failed = [this](const std::string& what) { failures.push_back(what); };
        return Playlist(library.instance, std::move(settings), events);
    }

    // Everything the list plays, rendered in blocks of `block` frames.
    static Frames renderAll(Playlist& list, int block = 1000)
    {
        Frames all;
        Frames buffer(std::size_t(2 * block));
        // The guard of 100000 blocks ends a list that never reports finished() instead of hanging
        // the test.
        for (int guard = 0; guard < 100000 && !list.finished(); ++guard) {
            // render returns the frames written, each two samples, so only 2 * frames of the
            // buffer are kept.
            const int frames = list.render(buffer.data(), block);
            all.insert(all.end(), buffer.begin(), buffer.begin() + 2 * frames);
        }
        return all;
    }

    // One track as sc68render renders it: loaded afresh, to its end or `frames`.
    Frames renderTrack(const std::string& path, int track, long long frames)
    {
        // Unloading first makes each track start from a fresh load, as in a separate sc68render
        // run.
        api68_unload(library.instance);
        EXPECT_EQ(api68_load_path(library.instance, path.c_str()), 0);
        EXPECT_EQ(api68_play(library.instance, track), 0);
        Frames out;
        Frames buffer(2 * 4096);
        bool started = false;
        // The first API68_CHANGE marks this track starting; a later one means the next track
        // began, so the loop stops there, keeping that block's written frames. It also stops on an
        // error (-1), on API68_END or at `frames`.
        for (long long rendered = 0; rendered < frames;) {
            int written = 0;
            const int status = api68_render_counted(library.instance, buffer.data(),
                                                    int(std::min<long long>(4096, frames - rendered)), &written);
            EXPECT_NE(status, -1);
            out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * written);
            rendered += written;
            if (status == -1 || (status & API68_END) || ((status & API68_CHANGE) && started))
                break;
            started = started || (status & API68_CHANGE);
        }
        return out;
    }
};

TEST_F(PlaylistTest, TracksAndFilesFollowEachOtherWithoutAGap)
{
    const std::string first = file("first.sc68", {squareTrack(0, 400, 60), squareTrack(1, 300, 25)});
    const std::string second = file("second.sc68", {squareTrack(2, 500)});
    // A block of 7 frames divides no track length, so every change of track falls inside a block.
    for (int block : {1000, 4096, 7}) {
        SCOPED_TRACE(block);
        started.clear();
        // The third setting, 1.0, caps each track at 1 s; tracks shorter than that end at their
        // own end.
        Playlist list = playlist({{first, second}, 0, 1.0, false});
        const Frames played = renderAll(list, block);
        EXPECT_EQ(started, (std::vector<Position>{{0, 1}, {0, 2}, {1, 1}}));
        EXPECT_FALSE(list.anyFailed());

        // Track 1 stops at the 1 s asked for, track 2 at its own end (0.5 s),
        // the second file's track (no length) at 1 s.
        Frames expected = renderTrack(first, 1, 44100);
        const Frames two = renderTrack(first, 2, 44100);
        const Frames three = renderTrack(second, 1, 44100);
        // 25 passes of 882 frames (44100 / 50) make 22050 frames, the 0.5 s, at two samples a
        // frame.
        ASSERT_EQ(two.size(), 2u * 25 * 882);
        expected.insert(expected.end(), two.begin(), two.end());
        expected.insert(expected.end(), three.begin(), three.end());
        ASSERT_EQ(played.size(), expected.size());
        // Equal frames show that no frame is lost or repeated where one track hands over to the
        // next.
        EXPECT_TRUE(played == expected) << "the frames differ";
    }
}

TEST_F(PlaylistTest, AFileIsEnteredAtItsDefaultTrackUnlessATrackIsAsked)
{
    // "DF" 1 (from 0): the second of three tracks is the file's default.
    const std::string three = writeSc68(library.home / "three.sc68",
                                        {squareTrack(0, 400, 10), squareTrack(1, 300, 10), squareTrack(2, 500, 10)},
                                        "three", 1);
    const std::string plain = file("plain.sc68", {squareTrack(0, 400, 10), squareTrack(1, 300, 10)});
    struct Case {
        int track;
        std::vector<Position> expected;
    };
    const Case cases[] = {
        {0, {{0, 2}, {0, 3}, {1, 1}, {1, 2}}},  // from the default on; a file without one from track 1
        {1, {{0, 1}, {1, 1}}},                  // -t 1 plays track 1 of each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        started.clear();
        // Track 0 asks for no track, so each file is entered at its default.
        Playlist list = playlist({{three, plain}, c.track, 0, false});
        renderAll(list);
        EXPECT_EQ(started, c.expected);
        EXPECT_FALSE(list.anyFailed());
    }

    // Moving back from the default track reaches the tracks before it.
    started.clear();
    Playlist list = playlist({{three}, 0, 0, false});
    Frames buffer(2 * 1000);
    // Rendering until the first start makes track 2 the one playing before the move back.
    while (started.empty())
        list.render(buffer.data(), 1000);
    list.previousTrack();
    renderAll(list);
    // After going back to track 1 the list goes on forward, so track 2 starts a second time.
    EXPECT_EQ(started, (std::vector<Position>{{0, 2}, {0, 1}, {0, 2}, {0, 3}}));
}

TEST_F(PlaylistTest, MovesGoToTheNextOrPreviousTrackOrFile)
{
    const std::string a = file("a.sc68", {squareTrack(0, 400), squareTrack(0, 300), squareTrack(0, 200)});
    const std::string b = file("b.sc68", {squareTrack(1, 400), squareTrack(1, 300)});
    const std::string c = file("c.sc68", {squareTrack(2, 400)});
    enum Move { nextTrack, previousTrack, nextFile, previousFile };
    struct Case {
        const char* name;
        std::vector<Move> moves;  // each followed by a render
        std::vector<Position> started;
    };
    // Each case starts at (0, 1) from the render done before its moves.
    const Case cases[] = {
        {"n n n", {nextTrack, nextTrack, nextTrack}, {{0, 1}, {0, 2}, {0, 3}, {1, 1}}},
        {"p at the very first track restarts it", {previousTrack}, {{0, 1}, {0, 1}}},
        {"p at a file's first track: the previous file's last", {nextFile, previousTrack}, {{0, 1}, {1, 1}, {0, 3}}},
        {"p", {nextTrack, nextTrack, previousTrack}, {{0, 1}, {0, 2}, {0, 3}, {0, 2}}},
        {"right right", {nextFile, nextFile}, {{0, 1}, {1, 1}, {2, 1}}},
        {"left at the first file", {previousFile}, {{0, 1}, {0, 1}}},
        {"left from track 2", {nextFile, nextTrack, previousFile}, {{0, 1}, {1, 1}, {1, 2}, {0, 1}}},
    };
    Frames buffer(2 * 100);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        started.clear();
        Playlist list = playlist({{a, b, c}, 0, 0, false});
        list.render(buffer.data(), 100);
        for (Move move : test.moves) {
            switch (move) {
            case nextTrack: list.nextTrack(); break;
            case previousTrack: list.previousTrack(); break;
            case nextFile: list.nextFile(); break;
            case previousFile: list.previousFile(); break;
            }
            // Every move must still give a full block, so no move leaves a gap of silence.
            EXPECT_EQ(list.render(buffer.data(), 100), 100);
        }
        EXPECT_EQ(started, test.started);
    }

    // Past the last file the list ends; a move back brings it to life again.
    started.clear();
    Playlist list = playlist({{a, b, c}, 0, 0, false});
    list.render(buffer.data(), 100);
    list.nextFile();
    list.nextFile();
    list.nextFile();
    // Three nextFile moves from a go to b, then c, then past the end, where render gives 0 frames.
    EXPECT_EQ(list.render(buffer.data(), 100), 0);
    EXPECT_TRUE(list.finished());
    // From the finished state, previousTrack goes back to the last file's last track, c's only
    // one.
    list.previousTrack();
    EXPECT_EQ(list.render(buffer.data(), 100), 100);
    EXPECT_EQ(started.back(), Position(2, 1));

    // The rendering runs ahead of what is heard, here into a's track 2 while
    // track 1 is heard: moves count from the track heard.
    const std::pair<void (Playlist::*)(), Position> fromHeard[] = {{&Playlist::nextTrack, {0, 2}},
                                                                   {&Playlist::previousTrack, {0, 1}},
                                                                   {&Playlist::nextFile, {1, 1}}};
    Frames ahead(2 * 600);
    for (const auto& [move, expected] : fromHeard) {
        started.clear();
        // 0.01 s of 44100 Hz is 441 frames, so 600 frames rendered reach 159 frames into track 2.
        Playlist list = playlist({{a, b, c}, 0, 0.01, false});  // 441 frames a track
        list.render(ahead.data(), 600);
        ASSERT_EQ(started.back(), Position(0, 2));
        // countFrom(0, 1) says file 0's track 1 is the one heard; nextTrack then gives (0, 2), not
        // (0, 3), and previousTrack restarts track 1.
        list.countFrom(0, 1);
        (list.*move)();
        EXPECT_EQ(list.render(buffer.data(), 100), 100);
        EXPECT_EQ(started.back(), expected);
    }
}

TEST_F(PlaylistTest, WhatDoesNotPlayIsToldOnceAndPassedOver)
{
    TestMusic external = squareTrack(0, 400, 10);
    // A replay name that does not exist makes the second track of good.sc68 unplayable.
    external.replay = "no_such_replay";
    const std::string good = file("good.sc68", {squareTrack(0, 400, 10), external, squareTrack(1, 400, 10)});
    const std::string single = file("single.sc68", {squareTrack(2, 400, 10)});
    const std::string missing = library.home / "missing.sc68";

    // The missing file comes first, and the last setting makes the list loop.
    Playlist list = playlist({{missing, good, single}, 0, 0, true});
    Frames buffer(2 * 1000);
    // Each track lasts 10 passes of 882 frames, 8820 frames, so 200000 frames go round the short
    // list many times.
    for (int i = 0; i < 200; ++i)  // twice round the list and more
        list.render(buffer.data(), 1000);
    EXPECT_TRUE(list.anyFailed());
    EXPECT_FALSE(list.finished());
    // Although both failures come back on every round, each is told only once.
    ASSERT_EQ(failures.size(), 2u) << ::testing::PrintToString(failures);
    EXPECT_EQ(failures[0], "cannot open " + missing + ": No such file or directory");
    EXPECT_NE(failures[1].find("good.sc68: track 2 cannot be played: replay [no_such_replay] not available"),
              std::string::npos)
        << failures[1];
    ASSERT_GE(started.size(), 6u);
    // The missing file (index 0) never starts; the starts run through good.sc68's three tracks and
    // single.sc68's one, then begin again at good.sc68.
    EXPECT_EQ(std::vector<Position>(started.begin(), started.begin() + 6),
              (std::vector<Position>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {1, 1}, {1, 2}}));

    // Only track 3 of each file: a file without one is told so.
    failures.clear();
    started.clear();
    // Track 3 of each file, 0.1 s each, no loop: good.sc68 has three tracks, single.sc68 only one.
    Playlist third = playlist({{good, single}, 3, 0.1, false});
    renderAll(third);
    EXPECT_EQ(started, (std::vector<Position>{{0, 3}}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("single.sc68: no track 3 (it has 1)"), std::string::npos) << failures[0];

    // A looping list where nothing plays ends after one round.
    failures.clear();
    // nothing.sc68 is never written, so both files fail and the first render already ends the
    // list.
    Playlist nothing = playlist({{missing, library.home / "nothing.sc68"}, 0, 0, true});
    EXPECT_EQ(nothing.render(buffer.data(), 1000), 0);
    EXPECT_TRUE(nothing.finished());
    EXPECT_EQ(failures.size(), 2u);
}

// Where a track starts, how often it plays and seeks within it: the frames
// heard are the track's own as sc68render renders them, from the point
// asked for; nothing passed over is heard.
TEST_F(PlaylistTest, StartRepeatAndSeekGiveTheTracksOwnFramesFromThePoint)
{
    const std::string disk = file("disk.sc68", {squareTrack(0, 400, 50), squareTrack(1, 300, 25)});
    // 50 passes of 882 frames make exactly 44100 frames, 1 s.
    const Frames one = renderTrack(disk, 1, 44100);  // 1 s
    const Frames two = renderTrack(disk, 2, 44100);  // 0.5 s
    ASSERT_EQ(one.size(), 2u * 44100);
    ASSERT_EQ(two.size(), 2u * 22050);
    // from drops a track's first `frame` frames; 2 * frame because each frame is two samples.
    const auto from = [](const Frames& track, std::size_t frame) {
        return Frames(track.begin() + 2 * frame, track.end());
    };
    const auto join = [](std::vector<Frames> parts) {
        Frames all;
        for (const Frames& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };

    struct Case {
        const char* name;
        double start;
        int repeat;
        Frames expected;
        std::vector<Position> started;
    };
    // Starts in frames at 44100 Hz: 0.25 s is 11025, 0.4 s 17640, 0.75 s 33075. The last lies past
    // track 2's 22050 frames, so track 2 starts but adds no frame.
    const Case cases[] = {
        {"each track from 0.25 s in", 0.25, 0, join({from(one, 11025), from(two, 11025)}), {{0, 1}, {0, 2}}},
        {"each track three times",
         0,
         2,
         join({one, one, one, two, two, two}),
         {{0, 1}, {0, 1}, {0, 1}, {0, 2}, {0, 2}, {0, 2}}},
        {"repeats start where tracks start",
         0.4,
         1,
         join({from(one, 17640), from(one, 17640), from(two, 17640), from(two, 17640)}),
         {{0, 1}, {0, 1}, {0, 2}, {0, 2}}},
        {"past a track's end: the next", 0.75, 0, from(one, 33075), {{0, 1}, {0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        PlaylistSettings settings{{disk}, 0, 0, false};
        settings.start = c.start;
        settings.repeat = c.repeat;
        Playlist list = playlist(settings);
        const Frames played = renderAll(list, 1000);
        EXPECT_EQ(started, c.started);
        ASSERT_EQ(played.size(), c.expected.size());
        EXPECT_TRUE(played == c.expected) << "the frames differ";
    }

    // For ever: the first track again and again, until moved on.
    started.clear();
    PlaylistSettings forever{{disk}, 0, 0, false};
    // A repeat of -1 plays the first track again for ever; each 44100-frame block is one whole
    // second, one start of track 1.
    forever.repeat = -1;
    Playlist list = playlist(forever);
    Frames buffer(2 * 44100);
    for (int second = 0; second < 5; ++second)
        ASSERT_EQ(list.render(buffer.data(), 44100), 44100);
    EXPECT_EQ(started, std::vector<Position>(5, {0, 1}));
    // With the repeat back to 0, the track playing ends once and the list goes on to track 2 and
    // then finishes.
    list.setRepeat(0);
    renderAll(list);
    EXPECT_EQ(started.back(), Position(0, 2));
    EXPECT_TRUE(list.finished());

    // Seeks: forward within the track rendering, back into it, and into a
    // track the rendering has left (here the first, while the second renders).
    struct Seek {
        const char* name;
        int renderedFirst;  // frames
        int track;
        long long to;
        Frames expected;  // the next 0.1 s
    };
    const auto slice = [](const Frames& track, std::size_t frame) {
        // Each slice is 4410 frames, the 0.1 s rendered after the seek.
        return Frames(track.begin() + 2 * frame, track.begin() + 2 * (frame + 4410));
    };
    // 50000 frames lie past track 1's 44100, so the rendering is 5900 frames into track 2 when it
    // seeks.
    const Seek seeks[] = {
        {"forward", 4410, 1, 30000, slice(one, 30000)},
        {"back", 30000, 1, 4410, slice(one, 4410)},
        {"into a track left", 50000, 1, 1000, slice(one, 1000)},
        {"within the next track", 50000, 2, 10000, slice(two, 10000)},
    };
    for (const Seek& seek : seeks) {
        SCOPED_TRACE(seek.name);
        Playlist list = playlist({{disk}, 0, 0, false});
        Frames ahead(2 * std::size_t(seek.renderedFirst));
        ASSERT_EQ(list.render(ahead.data(), seek.renderedFirst), seek.renderedFirst);
        // seek takes the file's index, the track and the frame within that track.
        list.seek(0, seek.track, seek.to);
        Frames next(2 * 4410);
        ASSERT_EQ(list.render(next.data(), 4410), 4410);
        EXPECT_TRUE(next == seek.expected) << "the frames differ";
        EXPECT_EQ(list.playing().track, seek.track);
        // The position counts the 4410 frames rendered after the seek, added to the frame sought.
        EXPECT_EQ(list.playing().position, seek.to + 4410);
    }
}

TEST_F(PlaylistTest, ShufflePlaysEveryFileOnceAPassInAnOrderOfItsSeed)
{
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i)
        files.push_back(file("f" + std::to_string(i) + ".sc68", {squareTrack(i % 4, 400, 2), squareTrack(0, 300, 2)}));
    // The files as their tracks start, for two passes of a loop.
    const auto played = [&](unsigned seed) {
        startedPaths.clear();
        started.clear();
        PlaylistSettings settings{files, 0, 0, true};
        settings.shuffle = true;
        settings.shuffleSeed = seed;
        Playlist list = playlist(settings);
        Frames buffer(2 * 1000);
        // 24 starts are 6 files × 2 tracks × 2 passes of the loop; 1000 blocks bound the wait.
        for (int i = 0; i < 1000 && startedPaths.size() < 24; ++i)
            list.render(buffer.data(), 1000);
        std::vector<std::string> order;
        // Starts come in pairs, track 1 and then track 2 of the same file, so one entry per pair
        // gives the order of files.
        for (std::size_t i = 0; i + 1 < startedPaths.size(); i += 2) {
            EXPECT_EQ(started[i].second, 1);  // each file's tracks in turn
            EXPECT_EQ(startedPaths[i + 1], startedPaths[i]);
            order.push_back(startedPaths[i]);
        }
        return order;
    };
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end());
    bool anyReordered = false, anyPassDiffers = false;
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<std::string> order = played(seed);
        // 12 entries are two passes of 6 files.
        ASSERT_EQ(order.size(), 12u);
        std::vector<std::string> pass1(order.begin(), order.begin() + 6), pass2(order.begin() + 6, order.end());
        // It is enough that one of the three seeds gives a first pass out of the given order, and
        // that one gives a second pass in a different order from the first.
        anyReordered = anyReordered || pass1 != files;
        anyPassDiffers = anyPassDiffers || pass1 != pass2;
        std::sort(pass1.begin(), pass1.end());
        std::sort(pass2.begin(), pass2.end());
        // Once sorted, each pass must hold every file exactly once.
        EXPECT_EQ(pass1, sorted);
        EXPECT_EQ(pass2, sorted);
        // Playing again with the same seed must give the same 12 files in the same order.
        EXPECT_EQ(played(seed), order) << "the same seed, the same order";
    }
    EXPECT_TRUE(anyReordered);
    EXPECT_TRUE(anyPassDiffers);
}

}  // namespace
