// The music player with the real music library, over the scripted fake device
// (fake_wave_device.h): what it queues, what each buffer holds, the restart at
// the tune's end, the paths without a device or without a tune, and the stop.
#include "fake_wave_device.h"
#include "music/music_player.h"

#include "sc68/support/temp_dir.h"
#include "tune_frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Functions = std::vector<std::string>;

// The device plays `count` buffers in turn; what it played, in order.
Frames playBuffers(int count)
{
    Frames heard;
    for (int i = 0; i < count; ++i) {
        const WAVEHDR* playing = fakeWave.queue.front();
        append(heard, framesOf(playing->lpData, playing->dwBufferLength));
        playNextBuffer();
    }
    return heard;
}

const WaveDoneSlot& slotOf(const WAVEHDR* header) { return *reinterpret_cast<const WaveDoneSlot*>(header->dwUser); }

std::string platformText(MMRESULT result)
{
    char text[MAXERRORLENGTH] = {};
    waveOutGetErrorTextA(result, text, sizeof text);
    return text;
}

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sc68test::Environment::set("SC68_HOME", home.str());
        sc68test::Environment::unset("SC68_DATA");
        resetFakeWave();
    }
    void TearDown() override
    {
        fakeWave.onCall = nullptr;
        stopMusic();
    }

    int startTune(const Bytes& file) { return startMusic(file.data(), int32_t(file.size()), 0); }

    sc68test::Environment environment;
    sc68test::TempDir home;
};

TEST_F(MusicPlayerTest, StartQueuesTwoRenderedBuffersOnThePausedDevice)
{
    const Frames tune = referenceFrames(tuneBytes, bufferFrames);
    ASSERT_EQ(startMusic(tuneFile, int32_t(tuneFileSize), 0), 1);

    EXPECT_EQ(fakeWaveFunctions(), (Functions{"waveOutOpen", "waveOutPause", "waveOutPrepareHeader",
                                              "waveOutPrepareHeader", "waveOutWrite", "waveOutWrite"}));
    const Bytes format{1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};
    EXPECT_EQ(fakeWave.format, format);
    EXPECT_EQ(musicDevice, fakeWaveHandle());
    EXPECT_EQ(fakeWave.calls[2].header, firstHeader);
    EXPECT_EQ(fakeWave.calls[3].header, secondHeader);
    EXPECT_EQ(fakeWave.calls[4].header, firstHeader);
    EXPECT_EQ(fakeWave.calls[5].header, secondHeader);
    EXPECT_EQ(firstHeader->lpData, reinterpret_cast<char*>(firstSamples));
    EXPECT_EQ(secondHeader->lpData, reinterpret_cast<char*>(secondSamples));
    EXPECT_EQ(firstHeader->dwBufferLength, 44100u);
    EXPECT_EQ(secondHeader->dwBufferLength, 44100u);
    EXPECT_EQ(slotOf(firstHeader).handler, &refillFirstBuffer);
    EXPECT_EQ(slotOf(secondHeader).handler, &refillSecondBuffer);
    EXPECT_EQ(slotOf(firstHeader).value, 0u);
    EXPECT_EQ(slotOf(secondHeader).value, 0u);
    EXPECT_TRUE(fakeWave.boxes.empty());

    // The library's defaults but for the memory handlers and the rate, 44100 Hz.
    EXPECT_NE(musicSetup.alloc_handler, nullptr);
    EXPECT_NE(musicSetup.free_handler, nullptr);
    EXPECT_EQ(musicSetup.user_path, nullptr);
    EXPECT_EQ(musicSetup.shared_path, nullptr);
    EXPECT_EQ(musicSetup.debug_handler, nullptr);
    EXPECT_EQ(musicSetup.sampling_rate, 44100u);

    // The render that starts track 1 writes nothing: the first buffer is
    // silence and the tune begins with the second.
    EXPECT_EQ(framesOf(firstSamples, bufferBytes), Frames(bufferFrames, 0));
    EXPECT_EQ(framesOf(secondSamples, bufferBytes), tune);

    resumeMusic();
    EXPECT_EQ(fakeWaveFunctions().back(), "waveOutRestart");
}

TEST_F(MusicPlayerTest, EachPlayedBufferIsRefilledWithWhatFollowsAndQueuedAgain)
{
    constexpr int played = 6;
    const Frames tune = referenceFrames(tuneBytes, (played - 1) * bufferFrames);
    ASSERT_EQ(startTune(tuneBytes), 1);
    resumeMusic();
    fakeWave.calls.clear();

    Frames expected(bufferFrames, 0);
    append(expected, tune);
    EXPECT_EQ(playBuffers(played), expected);

    std::vector<FakeWaveCall> expectedCalls;
    for (int i = 0; i < played; ++i) {
        WAVEHDR* header = i % 2 == 0 ? firstHeader : secondHeader;
        for (const char* function : {"waveOutUnprepareHeader", "waveOutPrepareHeader", "waveOutWrite"})
            expectedCalls.push_back({function, fakeWaveHandle(), header});
    }
    ASSERT_EQ(fakeWave.calls.size(), expectedCalls.size());
    for (size_t i = 0; i < expectedCalls.size(); ++i) {
        EXPECT_EQ(fakeWave.calls[i].function, expectedCalls[i].function) << i;
        EXPECT_EQ(fakeWave.calls[i].header, expectedCalls[i].header) << i;
    }
    EXPECT_EQ(slotOf(firstHeader).handler, &refillFirstBuffer);
    EXPECT_EQ(slotOf(secondHeader).handler, &refillSecondBuffer);
    EXPECT_EQ(firstHeader->lpData, reinterpret_cast<char*>(firstSamples));
    EXPECT_EQ(secondHeader->lpData, reinterpret_cast<char*>(secondSamples));
    EXPECT_TRUE(fakeWave.boxes.empty());
}

TEST_F(MusicPlayerTest, AtTheTunesEndTrackOneStartsAgainOnTheNextFrame)
{
    // Two seconds: 100 passes of 882 frames, the end on frame 88199.
    const Bytes shortTune = withPlayTime(tuneBytes, 2);
    constexpr int tuneFrames = 88200;
    int status = 0;
    const Frames tune = referenceFrames(shortTune, tuneFrames, &status);
    ASSERT_EQ(status & 0x10, 0x10) << "the reference does not end where expected";

    ASSERT_EQ(startTune(shortTune), 1);
    resumeMusic();
    constexpr int played = 12;  // 3 s: past the end by 0.75 s
    Frames expected(bufferFrames, 0);
    append(expected, tune);
    append(expected, slice(tune, 0, played * bufferFrames - expected.size()));
    const Frames heard = playBuffers(played);
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t frame = 0; frame < heard.size(); ++frame)
        ASSERT_EQ(heard[frame], expected[frame]) << "first difference at frame " << frame;
}

TEST_F(MusicPlayerTest, AStartAfterAStopBeginsWithSilenceAgain)
{
    const Frames tune = referenceFrames(tuneBytes, bufferFrames);
    ASSERT_EQ(startTune(tuneBytes), 1);
    resumeMusic();
    playBuffers(3);  // the first buffer now holds the tune
    stopMusic();

    resetFakeWave();
    ASSERT_EQ(startTune(tuneBytes), 1);
    EXPECT_EQ(framesOf(firstSamples, bufferBytes), Frames(bufferFrames, 0));
    EXPECT_EQ(framesOf(secondSamples, bufferBytes), tune);
}

TEST_F(MusicPlayerTest, TheTuneIsRenderedAtTheDevicesRateWhateverTheLibraryIsConfiguredFor)
{
    sc68test::writeFile(home / "config.txt", "sampling_rate=22050\n");
    const Frames tune = referenceFrames(tuneBytes, bufferFrames);
    ASSERT_EQ(startTune(tuneBytes), 1);
    EXPECT_EQ(api68_sampling_rate(musicInstance), 44100u);
    EXPECT_EQ(framesOf(secondSamples, bufferBytes), tune);

    stopMusic();  // writes the configuration back, with the user's rate
    EXPECT_NE(sc68test::readFile(home / "config.txt").find("\nsampling_rate=22050\n"), std::string::npos);
}

TEST_F(MusicPlayerTest, WithoutADeviceTwoErrorBoxesThenNothingIsPlayed)
{
    for (MMRESULT failure : {MMSYSERR_NODRIVER, MMSYSERR_BADDEVICEID}) {
        resetFakeWave();
        fakeWave.openResult = failure;
        ASSERT_EQ(startTune(tuneBytes), 1);
        EXPECT_EQ(musicDevice, nullptr);
        EXPECT_EQ(fakeWaveFunctions(),
                  (Functions{"waveOutOpen", "waveOutPause", "waveOutPrepareHeader", "waveOutPrepareHeader"}));
        ASSERT_EQ(fakeWave.boxes.size(), 2u);
        for (const FakeMessageBox& box : fakeWave.boxes) {
            EXPECT_EQ(box.owner, nullptr);
            EXPECT_EQ(box.text, platformText(MMSYSERR_INVALHANDLE));
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.type, UINT(MB_TASKMODAL));
        }
        EXPECT_EQ(slotOf(firstHeader).handler, nullptr);  // the queue was refused
        EXPECT_EQ(slotOf(secondHeader).handler, nullptr);

        fakeWave.calls.clear();
        resumeMusic();
        stopMusic();
        EXPECT_TRUE(fakeWave.calls.empty());
        // The library was shut down: a new instance may be made.
        api68_setup setup{};
        api68_t* instance = api68_init(&setup);
        EXPECT_NE(instance, nullptr);
        api68_shutdown(instance);
    }
}

TEST_F(MusicPlayerTest, WhenTheTuneCannotBeLoadedStartReturnsZeroAndOpensNothing)
{
    const std::string tunePath = ZR_SOURCE_DIR "/assets/tune.sc68";
    const Bytes notATune(tuneBytes.begin(), tuneBytes.begin() + 100);
    struct Case {
        const char* what;
        const void* source;
        int32_t length;
        int32_t kind;
        int result;
    };
    const Case cases[] = {
        {"a cut-off file in memory", notATune.data(), int32_t(notATune.size()), 0, 0},
        {"a length short of the file", tuneBytes.data(), 56, 0, 0},
        {"a missing file", "/nonexistent/tune.sc68", 0, 1, 0},
        {"the tune's file by name", tunePath.c_str(), 0, 1, 1},
    };
    for (const Case& c : cases) {
        resetFakeWave();
        EXPECT_EQ(startMusic(c.source, c.length, c.kind), c.result) << c.what;
        EXPECT_EQ(fakeWave.calls.empty(), c.result == 0) << c.what;
        EXPECT_NE(musicInstance, nullptr) << c.what;  // stays in place on failure
        stopMusic();
    }

    // Another instance in the process (the library takes any number) is no
    // hindrance: the player makes its own beside it and starts the tune.
    api68_setup setup{};
    api68_t* other = api68_init(&setup);
    ASSERT_NE(other, nullptr);
    resetFakeWave();
    EXPECT_EQ(startTune(tuneBytes), 1);
    EXPECT_NE(musicInstance, nullptr);
    EXPECT_NE(musicInstance, other);
    EXPECT_FALSE(fakeWave.calls.empty());
    stopMusic();
    api68_shutdown(other);
}

TEST_F(MusicPlayerTest, StopClosesTheDeviceWithoutRefillingThenShutsTheLibraryDown)
{
    ASSERT_EQ(startTune(tuneBytes), 1);
    resumeMusic();
    playBuffers(3);
    WAVEHDR* first = firstHeader;
    fakeWave.calls.clear();

    stopMusic();
    // The reset hands both buffers back; disarmed, they call nothing.
    EXPECT_EQ(fakeWaveFunctions(), (Functions{"waveOutReset", "waveOutClose"}));
    EXPECT_FALSE(fakeWave.open);
    EXPECT_TRUE(fakeWave.queue.empty());
    EXPECT_EQ(musicDevice, nullptr);
    EXPECT_EQ(musicInstance, nullptr);

    // A completion whose handler was taken just before the disarming runs
    // after the stop: it leaves the device and the released library alone.
    fakeWave.calls.clear();
    refillFirstBuffer(fakeWaveHandle(), first, 0);
    EXPECT_TRUE(fakeWave.calls.empty());

    api68_setup setup{};
    api68_t* instance = api68_init(&setup);
    EXPECT_NE(instance, nullptr);
    api68_shutdown(instance);
}

TEST_F(MusicPlayerTest, StopWaitsForARefillInProgress)
{
    ASSERT_EQ(startTune(tuneBytes), 1);
    resumeMusic();
    fakeWave.calls.clear();

    // The refill of the first buffer is held at its first step.
    std::mutex hold;
    std::condition_variable changed;
    bool refillHeld = false, released = false;
    fakeWave.onCall = [&](const FakeWaveCall& call) {
        if (call.function != "waveOutUnprepareHeader")
            return;
        std::unique_lock<std::mutex> guard(hold);
        refillHeld = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
    };
    std::thread callbackThread([] { playNextBuffer(); });
    {
        std::unique_lock<std::mutex> guard(hold);
        changed.wait(guard, [&] { return refillHeld; });
    }

    std::atomic<bool> stopped{false};
    std::thread mainThread([&] {
        stopMusic();
        stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(stopped) << "stopMusic did not wait for the refill";
    {
        std::lock_guard<std::mutex> guard(hold);
        released = true;
    }
    changed.notify_all();
    callbackThread.join();
    mainThread.join();

    // The refill finished and requeued; then the device was reset and closed.
    EXPECT_EQ(fakeWaveFunctions(), (Functions{"waveOutUnprepareHeader", "waveOutPrepareHeader", "waveOutWrite",
                                              "waveOutReset", "waveOutClose"}));
    EXPECT_FALSE(fakeWave.open);
    EXPECT_TRUE(fakeWave.queue.empty());
    EXPECT_TRUE(fakeWave.boxes.empty());
}

}  // namespace
