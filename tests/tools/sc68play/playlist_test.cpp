// sc68play's playlist over the real library: tracks and files back to back
// without a gap, the moves between them, and files and tracks that do not
// play passed over once.
#include <gtest/gtest.h>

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

class PlaylistTest : public ::testing::Test {
  protected:
    Library library;
    std::vector<Position> started;
    std::vector<std::string> failures;

    std::string file(const std::string& name, const std::vector<TestMusic>& tracks)
    {
        return writeSc68(library.home / name, tracks);
    }

    Playlist playlist(PlaylistSettings settings)
    {
        PlaylistEvents events;
        events.trackStarted = [this](const NowPlaying& playing) { started.push_back({playing.file, playing.track}); };
        events.failed = [this](const std::string& what) { failures.push_back(what); };
        return Playlist(library.instance, std::move(settings), events);
    }

    // Everything the list plays, rendered in blocks of `block` frames.
    static Frames renderAll(Playlist& list, int block = 1000)
    {
        Frames all;
        Frames buffer(std::size_t(2 * block));
        for (int guard = 0; guard < 100000 && !list.finished(); ++guard) {
            const int frames = list.render(buffer.data(), block);
            all.insert(all.end(), buffer.begin(), buffer.begin() + 2 * frames);
        }
        return all;
    }

    // One track as sc68render renders it: loaded afresh, to its end or `frames`.
    Frames renderTrack(const std::string& path, int track, long long frames)
    {
        api68_unload(library.instance);
        EXPECT_EQ(api68_load_path(library.instance, path.c_str()), 0);
        EXPECT_EQ(api68_play(library.instance, track), 0);
        Frames out;
        Frames buffer(2 * 4096);
        bool started = false;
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
    for (int block : {1000, 4096, 7}) {
        SCOPED_TRACE(block);
        started.clear();
        Playlist list = playlist({{first, second}, 0, 1.0, false});
        const Frames played = renderAll(list, block);
        EXPECT_EQ(started, (std::vector<Position>{{0, 1}, {0, 2}, {1, 1}}));
        EXPECT_FALSE(list.anyFailed());

        // Track 1 stops at the 1 s asked for, track 2 at its own end (0.5 s),
        // the second file's track (no length) at 1 s.
        Frames expected = renderTrack(first, 1, 44100);
        const Frames two = renderTrack(first, 2, 44100);
        const Frames three = renderTrack(second, 1, 44100);
        ASSERT_EQ(two.size(), 2u * 25 * 882);
        expected.insert(expected.end(), two.begin(), two.end());
        expected.insert(expected.end(), three.begin(), three.end());
        ASSERT_EQ(played.size(), expected.size());
        EXPECT_TRUE(played == expected) << "the frames differ";
    }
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
    EXPECT_EQ(list.render(buffer.data(), 100), 0);
    EXPECT_TRUE(list.finished());
    list.previousTrack();
    EXPECT_EQ(list.render(buffer.data(), 100), 100);
    EXPECT_EQ(started.back(), Position(2, 1));

    // The rendering runs ahead of what is heard, here into a's track 2 while
    // track 1 is heard: moves count from the track heard.
    const std::pair<void (Playlist::*)(), Position> fromHeard[] = {
        {&Playlist::nextTrack, {0, 2}}, {&Playlist::previousTrack, {0, 1}}, {&Playlist::nextFile, {1, 1}}};
    Frames ahead(2 * 600);
    for (const auto& [move, expected] : fromHeard) {
        started.clear();
        Playlist list = playlist({{a, b, c}, 0, 0.01, false});  // 441 frames a track
        list.render(ahead.data(), 600);
        ASSERT_EQ(started.back(), Position(0, 2));
        list.countFrom(0, 1);
        (list.*move)();
        EXPECT_EQ(list.render(buffer.data(), 100), 100);
        EXPECT_EQ(started.back(), expected);
    }
}

TEST_F(PlaylistTest, WhatDoesNotPlayIsToldOnceAndPassedOver)
{
    TestMusic external = squareTrack(0, 400, 10);
    external.replay = "no_such_replay";
    const std::string good = file("good.sc68", {squareTrack(0, 400, 10), external, squareTrack(1, 400, 10)});
    const std::string single = file("single.sc68", {squareTrack(2, 400, 10)});
    const std::string missing = library.home / "missing.sc68";

    Playlist list = playlist({{missing, good, single}, 0, 0, true});
    Frames buffer(2 * 1000);
    for (int i = 0; i < 200; ++i)  // twice round the list and more
        list.render(buffer.data(), 1000);
    EXPECT_TRUE(list.anyFailed());
    EXPECT_FALSE(list.finished());
    ASSERT_EQ(failures.size(), 2u) << ::testing::PrintToString(failures);
    EXPECT_NE(failures[0].find("missing.sc68: cannot load: "), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("good.sc68: track 2 cannot be played: replay [no_such_replay] not available"),
              std::string::npos)
        << failures[1];
    ASSERT_GE(started.size(), 6u);
    EXPECT_EQ(std::vector<Position>(started.begin(), started.begin() + 6),
              (std::vector<Position>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {1, 1}, {1, 2}}));

    // Only track 3 of each file: a file without one is told so.
    failures.clear();
    started.clear();
    Playlist third = playlist({{good, single}, 3, 0.1, false});
    renderAll(third);
    EXPECT_EQ(started, (std::vector<Position>{{0, 3}}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("single.sc68: no track 3 (it has 1)"), std::string::npos) << failures[0];

    // A looping list where nothing plays ends after one round.
    failures.clear();
    Playlist nothing = playlist({{missing, library.home / "nothing.sc68"}, 0, 0, true});
    EXPECT_EQ(nothing.render(buffer.data(), 1000), 0);
    EXPECT_TRUE(nothing.finished());
    EXPECT_EQ(failures.size(), 2u);
}

}  // namespace
