// Ten minutes of the tune through the music player, the wave-output layer and
// the SDL stand-in, as fast as SDL's disk driver takes it, against the
// library's offline rendering of the same ten minutes, bit for bit: no
// frame lost, doubled or late across 2,400 buffers and eight of the song's
// loops. About 6 s in a release build; its own executable, with room to spare
// under the sanitizers.
#include "music/music_player.h"

#include "disk_audio.h"
#include "sc68/support/temp_dir.h"
#include "tune_frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The tune as the library renders it offline, from the frame after the one
// that starts track 1, handed out a block at a time.
class OfflineTune {
public:
    OfflineTune()
    {
        api68_setup setup{};
        setup.sampling_rate = 44100;
        instance_ = api68_init(&setup);
        EXPECT_NE(instance_, nullptr);
        EXPECT_EQ(api68_load_buffer(instance_, tuneFile, int(tuneFileSize)), 0);
        api68_play(instance_, 1);
        uint32_t first;
        EXPECT_EQ(api68_render(instance_, &first, 1), 4);  // starts the track, writes nothing
    }
    ~OfflineTune() { api68_shutdown(instance_); }

    Frames next(size_t count)
    {
        Frames frames(count);
        EXPECT_EQ(api68_render(instance_, frames.data(), int(count)) & ~API68_END, 0);
        return frames;
    }

private:
    api68_t* instance_ = nullptr;
};

TEST(MusicLongPlay, TenMinutesOfTheTuneAcrossItsLoopsWithoutAGap)
{
    constexpr size_t minutes = 10;
    constexpr size_t tuneFrames = minutes * 60 * 44100;  // the song's loop is 69 s long
    sc68test::TempDir out;
    const std::string capture = out / "capture.raw";
    DiskAudio audio(capture, "0");

    // As fast as the disk driver goes (while paused too, in silence): ten
    // minutes of tune after the first buffer's silence, and a little to spare.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(startMusic(tuneFile, int32_t(tuneFileSize), 0), 1);
    ASSERT_NE(musicDevice, nullptr);
    resumeMusic();
    const uintmax_t wanted = std::filesystem::file_size(capture) + (tuneFrames + 3 * bufferFrames) * 4;
    while (std::filesystem::file_size(capture) < wanted && std::chrono::steady_clock::now() - started < 100s)
        std::this_thread::sleep_for(20ms);
    stopMusic();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu minutes of the tune played through the player in %.1f s\n", minutes, seconds);

    // The capture, a second at a time, against the offline rendering.
    std::ifstream captured(capture, std::ios::binary);
    OfflineTune tune;
    Frames expected = tune.next(44100);
    const size_t tuneLead = leadingSilence(expected);
    ASSERT_LT(tuneLead, expected.size());
    size_t captureLead = 0;  // the silence before the tune: pause, first buffer
    uint32_t frame = 0;
    while (captured.read(reinterpret_cast<char*>(&frame), 4) && frame == 0)
        ++captureLead;
    ASSERT_GE(captureLead, tuneLead + bufferFrames) << "the first buffer was not silence";
    captured.seekg(std::streamoff(captureLead - tuneLead) * 4);
    for (size_t at = 0; at < tuneFrames; at += expected.size(), expected = tune.next(44100)) {
        Frames heard(expected.size());
        captured.read(reinterpret_cast<char*>(heard.data()), std::streamsize(heard.size() * 4));
        ASSERT_EQ(size_t(captured.gcount()), heard.size() * 4) << "the capture ends at " << at / 44100 << " s";
        for (size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], expected[i])
                << "first difference at frame " << at + i << " of the tune (" << double(at + i) / 44100 << " s)";
    }
}

}  // namespace
