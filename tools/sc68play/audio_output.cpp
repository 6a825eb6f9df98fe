/*
 * Plays 16-bit stereo frames through the wave-output layer using a fixed ring of buffers. open
 * creates a header for each buffer and opens the device. The caller takes a free buffer from
 * freeBuffer, fills it and passes it to queue with a stamp. The static bufferPlayed callback
 * reaches the open output through opened_, marks the buffer as played and wakes waitForPlayed.
 * collectPlayed runs on the caller's thread from freeBuffer, allPlayed, dropQueued and takeHeard;
 * it takes back played buffers and keeps the stamp of the most recently queued one.
 */
#include "audio_output.h"

#include <chrono>

namespace {

constexpr std::uint16_t channels = 2;
// Each frame has two 16-bit samples, so it takes 2 × 2 = 4 bytes.
constexpr std::uint16_t bytesAFrame = 4;

}  // namespace

AudioOutput* AudioOutput::opened_ = nullptr;

AudioOutput::~AudioOutput() { close(); }

int32_t AudioOutput::open(UINT deviceId, unsigned rate)
{
    // At 44100 Hz the fields are: format 1, 2 channels, 44100 frames a second, 176400 bytes a
    // second, 4-byte blocks and 16 bits a sample.
    const WaveFormat format{1, channels, rate, rate * bytesAFrame, bytesAFrame, 16, 0};  // PCM
    for (Buffer& buffer : buffers_)
        if (createWaveHeader(&buffer.header) != waveOk) {
            // Releases the headers already created before reporting the failure.
            close();
            return waveNoMemory;
        }
    // Set before the device opens, so any completion it sends finds this output.
    opened_ = this;
    const int32_t result = openWaveDeviceId(deviceId, &format, &device_);
    if (result != waveOk)
        close();
    return result;
}

void AudioOutput::close()
{
    // Headers are disarmed before the device closes and destroyed only after it, because a
    // completion may still use one until closeWaveDevice returns.
    for (Buffer& buffer : buffers_)
        disarmWaveHeader(buffer.header);
    closeWaveDevice(device_);  // returns once no completion runs any more
    device_ = nullptr;
    for (Buffer& buffer : buffers_) {
        destroyWaveHeader(buffer.header);
        buffer.header = nullptr;
        buffer.queued = false;
    }
    // The pointer is cleared only if it names this output, so closing another output leaves the
    // open one's completions working.
    if (opened_ == this)
        opened_ = nullptr;
}

int32_t AudioOutput::bufferPlayed(HWAVEOUT, WAVEHDR*, uint32_t buffer)
{
    AudioOutput* output = opened_;
    // The index is the one queue passed to queueWaveHeader; any number out of range is ignored.
    if (!output || buffer >= bufferCount)
        return 0;
    {
        // The flag is set under the lock, so waitForPlayed cannot test its predicate and then
        // sleep past this notification.
        std::lock_guard<std::mutex> guard(output->lock_);
        output->played_[buffer] = true;
    }
    output->playedSignal_.notify_all();
    return 0;
}

// Takes back the buffers that have played; the latest one's stamp is what
// is heard, unless it was queued before the latest dropQueued.
void AudioOutput::collectPlayed()
{
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        Buffer& buffer = buffers_[i];
        // exchange(false) consumes the mark, so each play of a buffer is collected once.
        if (!buffer.queued || !played_[i].exchange(false))
            continue;
        unprepareWaveHeader(device_, buffer.header);
        buffer.queued = false;
        // If droppedUpTo_ is 5, a buffer with order 4 that comes back after a reset is taken back
        // but not heard, while order 6 becomes the heard stamp.
        if (buffer.order > droppedUpTo_ && buffer.order > heardOrder_) {
            heardOrder_ = buffer.order;
            heard_ = buffer.stamp;
            heardNew_ = true;
        }
    }
}

int AudioOutput::freeBuffer()
{
    collectPlayed();
    for (std::size_t i = 0; i < buffers_.size(); ++i)
        if (!buffers_[i].queued)
            return int(i);
    return -1;
}

void AudioOutput::queue(int buffer, int frames, const NowPlaying& stamp)
{
    Buffer& chosen = buffers_[std::size_t(buffer)];
    chosen.stamp = stamp;
    // Orders start at 1, so 0 in heardOrder_ and droppedUpTo_ means "none yet".
    chosen.order = ++queuedCount_;
    chosen.queued = true;
    // The length is in bytes: 4096 frames give 16384.
    prepareWaveHeader(device_, chosen.header, chosen.samples.data(), std::uint32_t(frames) * bytesAFrame);
    // The callback receives the buffer's index and nothing else, which is why it needs opened_ to
    // find its output.
    queueWaveHeader(device_, chosen.header, bufferPlayed, std::uint32_t(buffer));
}

bool AudioOutput::allPlayed()
{
    collectPlayed();
    for (const Buffer& buffer : buffers_)
        if (buffer.queued)
            return false;
    return true;
}

void AudioOutput::pause(bool paused)
{
    if (paused == paused_)
        return;
    // paused_ changes only when the device call reports success.
    if (paused ? pauseWaveDevice(device_) : restartWaveDevice(device_))
        paused_ = paused;
}

void AudioOutput::dropQueued()
{
    // Some platforms deliver the completions of a reset after it returns:
    // a buffer comes back once its completion has come.
    droppedUpTo_ = queuedCount_;
    // droppedUpTo_ is set before the reset, so completions arriving during or after it never
    // update what is heard.
    resetWaveDevice(device_);
    // Takes back the buffers whose completions have already arrived; the rest come back at later
    // collections.
    collectPlayed();
}

bool AudioOutput::takeHeard(NowPlaying& heard)
{
    collectPlayed();
    if (!heardNew_)
        return false;
    heard = heard_;
    heardNew_ = false;
    return true;
}

void AudioOutput::waitForPlayed(int milliseconds)
{
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate returns true at once if a flag is still set from earlier. Flags are cleared
    // only in collectPlayed.
    playedSignal_.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] {
        for (const std::atomic<bool>& played : played_)
            if (played)
                return true;
        return false;
    });
}
