// The sound device as sc68play uses it, through the project's wave-output
// layer (music/wave_output.h, the intro's own path): a few buffers of 16-bit
// stereo frames queued back to back. The caller fills each buffer that has
// played and queues it again, with a stamp of what it holds; the stamp of
// the buffer that played last tells what is heard.
//
// The layer's callback thread only marks buffers as played and wakes the
// caller; everything else happens on the caller's thread. One output at a
// time in a process (the layer's completions carry a buffer's number only).
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "music/wave_output.h"
#include "playlist.h"

class AudioOutput {
public:
    static constexpr int bufferCount = 4;
    static constexpr int bufferFrames = 4096;  // 93 ms at 44100 Hz

    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // Opens the device (an id of the platform's list, or WAVE_MAPPER) for
    // `rate` Hz. The result: a wave-output code (waveOk on success).
    int32_t open(UINT deviceId, unsigned rate);
    void close();

    // A buffer that may be filled, or -1 while all are queued.
    int freeBuffer();
    std::int16_t* samples(int buffer) { return buffers_[std::size_t(buffer)].samples.data(); }
    void queue(int buffer, int frames, const NowPlaying& stamp);
    bool allPlayed();  // nothing is queued

    void pause(bool paused);
    bool paused() const { return paused_; }
    // Every queued buffer back unplayed: their stamps are forgotten.
    void dropQueued();

    // The stamp of the buffer that played last, if one played since the
    // previous call.
    bool takeHeard(NowPlaying& heard);
    // Waits until a buffer has played, at most `milliseconds`.
    void waitForPlayed(int milliseconds);

private:
    struct Buffer {
        WAVEHDR* header = nullptr;
        std::array<std::int16_t, 2 * bufferFrames> samples{};
        bool queued = false;
        std::uint64_t order = 0;  // when it was queued
        NowPlaying stamp;
    };

    static int32_t bufferPlayed(HWAVEOUT device, WAVEHDR* header, uint32_t buffer);
    void collectPlayed();
    static AudioOutput* opened_;

    HWAVEOUT device_ = nullptr;
    std::array<Buffer, bufferCount> buffers_;
    std::array<std::atomic<bool>, bufferCount> played_{};  // set on the callback thread
    std::uint64_t queuedCount_ = 0;
    std::uint64_t heardOrder_ = 0;
    bool heardNew_ = false;
    NowPlaying heard_;
    bool paused_ = false;
    std::uint64_t droppedUpTo_ = 0;  // buffers queued up to this one were dropped unheard

    std::mutex lock_;
    std::condition_variable playedSignal_;
};
