#include "music/music_player.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

api68_setup musicSetup;
api68_t* musicInstance = nullptr;
HWAVEOUT musicDevice = nullptr;
WAVEHDR* firstHeader = nullptr;
WAVEHDR* secondHeader = nullptr;
SampleFrame firstSamples[bufferFrames];
SampleFrame secondSamples[bufferFrames];

namespace {

constexpr WaveFormat musicFormat{1, 2, 44100, 176400, 4, 16, 0};  // PCM, stereo, 16-bit
constexpr int trackEnded = 0x10;                                  // render status: the track reached its end
constexpr int firstTrack = 1;

// How a refill and the stop keep out of each other's way.
//
// A refill runs from start to end holding `refillGate` and does nothing at
// all once `musicStopping` is set. stopMusic takes the gate (so it waits for
// a refill in progress to finish, requeue included), sets `musicStopping`
// and lets the gate go before it disarms the headers and closes the device.
// From then on no refill touches the library or the device: one whose
// handler was taken from its slot just before the disarming finds the flag
// set and returns, and none can queue a buffer again behind the reset, so the
// close always succeeds and the library is shut down with no refill using it.
// The gate is not held across the close: the reset waits for the callback
// thread, which may be about to enter a refill. A refill that shows an error
// box holds the gate until the box is dismissed, and the stop waits with it.
std::mutex refillGate;
bool musicStopping = false;

// The library's memory comes from the standard allocator.
void* musicAlloc(unsigned int size) { return std::malloc(size); }
void musicFree(void* block) { std::free(block); }

// One frame at a time, so that the end of the tune is met at its exact frame.
// At the end (or on a failure, -1, whose bits are all set) the tune restarts
// from track 1: the render after the rewind starts the track and leaves the
// frame as it was written.
void renderBuffer(SampleFrame* samples)
{
    for (int32_t frame = 0; frame < bufferFrames; ++frame) {
        int status = api68_render(musicInstance, samples[frame], 1);
        if (status & trackEnded) {
            api68_rewind(musicInstance);
            api68_render(musicInstance, samples[frame], 1);
        }
    }
}

int32_t refillBuffer(HWAVEOUT device, WAVEHDR* header, uint32_t value, SampleFrame* samples, WaveDoneHandler self)
{
    std::lock_guard<std::mutex> gate(refillGate);
    if (musicStopping)
        return 0;
    unprepareWaveHeader(device, header);
    renderBuffer(samples);
    prepareWaveHeader(device, header, samples, bufferBytes);
    queueWaveHeader(device, header, self, value);
    return 0;
}

}  // namespace

int32_t refillFirstBuffer(HWAVEOUT device, WAVEHDR* header, uint32_t value)
{
    return refillBuffer(device, header, value, firstSamples, refillFirstBuffer);
}

int32_t refillSecondBuffer(HWAVEOUT device, WAVEHDR* header, uint32_t value)
{
    return refillBuffer(device, header, value, secondSamples, refillSecondBuffer);
}

int startMusic(const void* source, int32_t length, int32_t kind)
{
    // No refill can run here: any earlier device is closed, the new one is
    // paused until resumeMusic.
    {
        std::lock_guard<std::mutex> gate(refillGate);
        musicStopping = false;
    }
    musicDevice = nullptr;

    std::memset(&musicSetup, 0, sizeof musicSetup);
    // The device's rate, whatever the library's configuration says.
    musicSetup.sampling_rate = musicFormat.nSamplesPerSec;
    musicSetup.alloc_handler = musicAlloc;
    musicSetup.free_handler = musicFree;
    musicInstance = api68_init(&musicSetup);
    if (!musicInstance)
        return 0;
    int loaded = kind == 0 ? api68_load_buffer(musicInstance, source, length)
                           : api68_load_path(musicInstance, static_cast<const char*>(source));
    if (loaded != 0)
        return 0;
    api68_play(musicInstance, firstTrack);

    // Asked for and not used.
    [[maybe_unused]] UINT auxiliaryDevices = std::max<UINT>(auxGetNumDevs(), 1);

    openWaveDevice(&musicFormat, &musicDevice);
    pauseWaveDevice(musicDevice);
    // Created once: a later start (tests start and stop the player again and
    // again) uses the same two headers, which are never released.
    if (!firstHeader)
        createWaveHeader(&firstHeader);
    if (!secondHeader)
        createWaveHeader(&secondHeader);
    // The first render starts track 1 and writes nothing: the first buffer is
    // silence, also after an earlier start left the tune in it.
    std::memset(firstSamples, 0, sizeof firstSamples);
    api68_render(musicInstance, firstSamples, bufferFrames);
    api68_render(musicInstance, secondSamples, bufferFrames);
    prepareWaveHeader(musicDevice, firstHeader, firstSamples, bufferBytes);
    prepareWaveHeader(musicDevice, secondHeader, secondSamples, bufferBytes);
    // The device is paused: both buffers wait for resumeMusic.
    queueWaveHeader(musicDevice, firstHeader, refillFirstBuffer, 0);
    queueWaveHeader(musicDevice, secondHeader, refillSecondBuffer, 0);
    return 1;
}

void resumeMusic()
{
    if (musicDevice)
        restartWaveDevice(musicDevice);
}

void stopMusic()
{
    {
        std::lock_guard<std::mutex> gate(refillGate);
        musicStopping = true;
    }
    if (musicDevice) {
        // Disarmed first, so that the buffers the reset hands back call nothing.
        disarmWaveHeader(firstHeader);
        disarmWaveHeader(secondHeader);
        closeWaveDevice(musicDevice);
        musicDevice = nullptr;
    }
    if (musicInstance) {
        api68_request_stop(musicInstance);
        api68_shutdown(musicInstance);
        musicInstance = nullptr;
    }
}
