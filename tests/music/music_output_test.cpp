// The music player through the real wave-output layer over SDL audio, with
// SDL's disk driver standing in for the sound card: what reaches the device,
// and starts and stops while refills are running.
#include "music/music_player.h"

#include "disk_audio.h"
#include "sc68/support/temp_dir.h"
#include "tune_frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace std::chrono_literals;

Frames readFrames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return framesOf(bytes.data(), bytes.size());
}

TEST(MusicOutput, SilentUntilResumedThenTheTuneFromItsStart)
{
    sc68test::TempDir out;
    const std::string capture = out / "capture.raw";
    DiskAudio audio(capture);
    const Frames tune = referenceFrames(tuneBytes, 5 * 44100);

    ASSERT_EQ(startMusic(tuneFile, int32_t(tuneFileSize), 0), 1);
    ASSERT_NE(musicDevice, nullptr);
    std::this_thread::sleep_for(600ms);
    const size_t framesBeforeResume = std::filesystem::file_size(capture) / 4;
    resumeMusic();
    std::this_thread::sleep_for(2s);
    stopMusic();

    const Frames captured = readFrames(capture);
    // Everything written while paused is silence, and so is the first buffer
    // (the render that starts the tune writes nothing into it).
    const size_t tuneStart = leadingSilence(captured) - leadingSilence(tune);
    EXPECT_GE(framesBeforeResume, 22050u) << "the device played nothing while paused";
    EXPECT_GE(tuneStart, framesBeforeResume + bufferFrames);

    size_t end = captured.size();
    while (end > tuneStart && captured[end - 1] == 0)
        --end;
    const size_t played = end - tuneStart;
    ASSERT_GE(played, 44100u) << "less than a second of the tune was captured";
    ASSERT_LE(played, tune.size());
    for (size_t frame = 0; frame < played; ++frame)
        ASSERT_EQ(captured[tuneStart + frame], tune[frame]) << "first difference at frame " << frame << " of the tune";
}

TEST(MusicOutput, StartAndStopRepeatedlyWhileRefillsRun)
{
    // No pause between blocks: the device takes each buffer as soon as it is
    // queued, so the callback thread refills without a break and the stops
    // land in the middle of refills.
    DiskAudio audio("/dev/null", "0");
    for (int round = 0; round < 100; ++round) {
        ASSERT_EQ(startMusic(tuneFile, int32_t(tuneFileSize), 0), 1) << "round " << round;
        HWAVEOUT device = musicDevice;
        ASSERT_NE(device, nullptr);
        resumeMusic();
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round % 7));
        stopMusic();
        // Closed for good: nothing was left queued behind the reset.
        EXPECT_EQ(waveOutPause(device), MMSYSERR_INVALHANDLE) << "round " << round;
    }
}

}  // namespace
