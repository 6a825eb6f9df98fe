// The waveOut family over SDL2 audio (what it does: platform/winmm.h).
//
// Three threads meet in a device record:
// - the caller's threads open, close, pause, restart, reset and queue;
// - SDL's audio thread pulls bytes from the head of the play queue in
//   fillFromQueue and moves each buffer it has used up to the done list;
// - the device's own callback thread (deliverMessages) takes the messages one
//   by one, marks each done header WHDR_DONE and calls the application.
// `lock` guards the queues and flags; it is never held while the application's
// callback runs or while SDL is called, so the callback may call back into the
// layer and SDL's audio thread (which holds SDL's device lock while it calls
// fillFromQueue) can never wait on us while we wait on it.
#include "platform/extensions.h"
#include "platform/sdl/video.h"
#include "platform/wave_out_checks.h"
#include "platform/win32.h"

#include <SDL.h>
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

struct PlatformWaveOut {
    // Fixed while the device is open.
    LPWAVECALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    SDL_AudioDeviceID sdl = 0;
    Uint8 silence = 0;
    pthread_t callbackThread{};

    // Serialises pause, restart and close, so that SDL's run state follows
    // `paused` and the SDL device is not used after it is closed.
    std::mutex control;

    std::mutex lock;
    std::condition_variable messageWaiting;  // for the callback thread
    std::condition_variable bufferQueued;    // for SDL's audio thread, on a dry queue
    std::condition_variable doneDelivered;   // for waveOutReset
    bool open = true;
    bool paused = false;
    // Queued buffers, linked through lpNext; the head is playing.
    WAVEHDR* playHead = nullptr;
    WAVEHDR* playTail = nullptr;
    DWORD playPosition = 0;  // bytes of the head already handed to SDL
    // Played buffers whose WOM_DONE is still to be delivered, also through lpNext.
    WAVEHDR* doneHead = nullptr;
    WAVEHDR* doneTail = nullptr;
    bool openPending = false;
    bool closePending = false;
    uint64_t donePosted = 0;
    uint64_t doneCount = 0;  // WOM_DONE messages the callback has returned from
};

namespace {

constexpr Uint16 deviceFrames = 1024;                        // SDL's buffer: 23 ms at 44100 Hz
constexpr const char* callbackThreadName = "wave callback";  // at most 15 characters

// Every device ever opened. Records are never released, so a stale handle is
// always recognised as closed rather than read after it was freed; the list
// itself outlives the process's static destructors for the same reason.
std::mutex registryLock;
std::vector<PlatformWaveOut*>& registry = *new std::vector<PlatformWaveOut*>;

PlatformWaveOut* knownDevice(HWAVEOUT handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> guard(registryLock);
    return std::find(registry.begin(), registry.end(), handle) != registry.end() ? handle : nullptr;
}

bool onCallbackThread(const PlatformWaveOut* device)
{
    return pthread_equal(pthread_self(), device->callbackThread) != 0;
}

void append(WAVEHDR*& head, WAVEHDR*& tail, WAVEHDR* header)
{
    header->lpNext = nullptr;
    if (tail)
        tail->lpNext = header;
    else
        head = header;
    tail = header;
}

WAVEHDR* takeFirst(WAVEHDR*& head, WAVEHDR*& tail)
{
    WAVEHDR* header = head;
    head = header->lpNext;
    if (!head)
        tail = nullptr;
    header->lpNext = nullptr;
    return header;
}

// Caller holds the lock.
void finishHead(PlatformWaveOut* device)
{
    WAVEHDR* header = takeFirst(device->playHead, device->playTail);
    device->playPosition = 0;
    append(device->doneHead, device->doneTail, header);
    ++device->donePosted;
}

// SDL's audio callback: the queued bytes in order. When the queue runs dry
// the device waits for the next buffer, as a starved waveOut device stops,
// instead of playing silence between buffers: what the driver gets has no
// gaps, however fast it takes it. Pausing and closing end the wait; the rest
// of the block is silence then.
void SDLCALL fillFromQueue(void* userdata, Uint8* stream, int length)
{
    auto* device = static_cast<PlatformWaveOut*>(userdata);
    std::unique_lock<std::mutex> guard(device->lock);
    DWORD written = 0;
    const DWORD wanted = DWORD(length);
    while (written < wanted && device->open && !device->paused) {
        WAVEHDR* header = device->playHead;
        if (!header) {
            device->bufferQueued.wait(guard);
            continue;
        }
        DWORD count = std::min(header->dwBufferLength - device->playPosition, wanted - written);
        std::memcpy(stream + written, header->lpData + device->playPosition, count);
        written += count;
        device->playPosition += count;
        if (device->playPosition == header->dwBufferLength) {
            finishHead(device);
            device->messageWaiting.notify_one();  // before any wait: its refill is what comes next
        }
    }
    std::memset(stream + written, device->silence, wanted - written);
}

// The device's callback thread: WOM_OPEN, then each WOM_DONE in the order the
// buffers finished, then WOM_CLOSE, after which the thread ends.
void* deliverMessages(void* argument)
{
    auto* device = static_cast<PlatformWaveOut*>(argument);
    pthread_setname_np(pthread_self(), callbackThreadName);

    std::unique_lock<std::mutex> guard(device->lock);
    for (;;) {
        device->messageWaiting.wait(guard, [device] {
            return device->openPending || device->doneHead || device->closePending;
        });
        UINT message = WOM_CLOSE;
        WAVEHDR* header = nullptr;
        if (device->openPending) {
            device->openPending = false;
            message = WOM_OPEN;
        } else if (device->doneHead) {
            header = takeFirst(device->doneHead, device->doneTail);
            header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            message = WOM_DONE;
        } else {
            device->closePending = false;
        }

        guard.unlock();
        if (device->callback)
            device->callback(device, message, device->instance, DWORD_PTR(header), 0);
        guard.lock();

        if (header) {
            ++device->doneCount;
            device->doneDelivered.notify_all();
        }
        if (message == WOM_CLOSE)
            return nullptr;
    }
}

// The rates SDL is asked for.
constexpr wave_checks::Rates playedRates{1000, 192000};

// The SDL sample format of a playable PCM format.
SDL_AudioFormat sampleFormat(const WAVEFORMATEX& format)
{
    return format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
}

// Open the SDL device for the record, paused; 0 when it cannot be opened.
SDL_AudioDeviceID openSdlDevice(PlatformWaveOut* device, UINT deviceId, const WAVEFORMATEX& format,
                                SDL_AudioFormat sdlFormat)
{
    const char* name = nullptr;  // the default device
    if (deviceId != WAVE_MAPPER) {
        if (int(deviceId) < 0 || int(deviceId) >= SDL_GetNumAudioDevices(0))
            return 0;
        name = SDL_GetAudioDeviceName(int(deviceId), 0);
    }
    SDL_AudioSpec wanted{};
    wanted.freq = int(format.nSamplesPerSec);
    wanted.format = sdlFormat;
    wanted.channels = Uint8(format.nChannels);
    wanted.samples = deviceFrames;
    wanted.callback = fillFromQueue;
    wanted.userdata = device;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    SDL_AudioDeviceID sdl = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (sdl)
        device->silence = obtained.silence;
    return sdl;
}

// The open device behind a handle, with its lock held; null (and the lock not
// taken) for a null, unknown or closed handle.
std::unique_lock<std::mutex> lockOpenDevice(HWAVEOUT handle, PlatformWaveOut*& device)
{
    device = knownDevice(handle);
    if (!device)
        return {};
    std::unique_lock<std::mutex> guard(device->lock);
    if (!device->open) {
        device = nullptr;
        return {};
    }
    return guard;
}

MMRESULT setPaused(HWAVEOUT handle, bool paused)
{
    PlatformWaveOut* device = knownDevice(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    std::lock_guard<std::mutex> control(device->control);
    {
        std::lock_guard<std::mutex> guard(device->lock);
        if (!device->open)
            return MMSYSERR_INVALHANDLE;
        device->paused = paused;
    }
    // SDL's audio thread may be waiting on a dry queue, holding SDL's device
    // lock that the pause takes.
    device->bufferQueued.notify_all();
    SDL_PauseAudioDevice(device->sdl, paused ? 1 : 0);
    return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    if (const MMRESULT bad = wave_checks::checkOpen(format, flags, playedRates))
        return bad;
    if (const MMRESULT bad = wave_checks::checkOpenHandle(handle, flags))
        return bad;
    const bool query = wave_checks::formatQuery(flags);

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        recordPlatformError("cannot start the audio driver");
        return MMSYSERR_NODRIVER;
    }
    if (query) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_NOERROR;
    }

    auto* device = new (std::nothrow) PlatformWaveOut;
    if (!device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_NOMEM;
    }
    device->callback = wave_checks::callbackFunction(callback, flags);
    device->instance = instance;
    device->sdl = openSdlDevice(device, deviceId, *format, sampleFormat(*format));
    if (!device->sdl) {
        recordPlatformError("cannot open the audio device");
        delete device;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_BADDEVICEID;
    }
    if (pthread_create(&device->callbackThread, nullptr, deliverMessages, device) != 0) {
        SDL_CloseAudioDevice(device->sdl);
        delete device;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return MMSYSERR_NOMEM;
    }
    {
        std::lock_guard<std::mutex> guard(registryLock);
        registry.push_back(device);
    }
    SDL_PauseAudioDevice(device->sdl, 0);  // open means playing
    {
        std::lock_guard<std::mutex> guard(device->lock);
        device->openPending = true;
    }
    device->messageWaiting.notify_one();
    *handle = device;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle)
{
    PlatformWaveOut* device = knownDevice(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard<std::mutex> control(device->control);
        {
            std::lock_guard<std::mutex> guard(device->lock);
            if (!device->open)
                return MMSYSERR_INVALHANDLE;
            if (device->playHead)
                return WAVERR_STILLPLAYING;
            device->open = false;
        }
        device->bufferQueued.notify_all();  // SDL's audio thread may wait on the dry queue
        SDL_CloseAudioDevice(device->sdl);  // SDL's audio thread is gone after this
    }
    {
        std::lock_guard<std::mutex> guard(device->lock);
        device->closePending = true;
    }
    device->messageWaiting.notify_one();
    // The done buffers still waiting and WOM_CLOSE are delivered before the
    // thread ends. Closed from its own callback, the thread ends by itself
    // once that callback returns.
    if (onCallbackThread(device))
        pthread_detach(device->callbackThread);
    else
        pthread_join(device->callbackThread, nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle) { return setPaused(handle, true); }

MMRESULT waveOutRestart(HWAVEOUT handle) { return setPaused(handle, false); }

MMRESULT waveOutReset(HWAVEOUT handle)
{
    PlatformWaveOut* device = nullptr;
    std::unique_lock<std::mutex> guard = lockOpenDevice(handle, device);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    bool returned = false;
    while (device->playHead) {
        finishHead(device);
        returned = true;
    }
    if (returned)
        device->messageWaiting.notify_one();
    // The callback thread cannot wait for itself.
    if (!onCallbackThread(device)) {
        const uint64_t target = device->donePosted;
        device->doneDelivered.wait(guard, [device, target] { return device->doneCount >= target; });
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    PlatformWaveOut* device = nullptr;
    std::unique_lock<std::mutex> guard = lockOpenDevice(handle, device);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkHeader(header, headerSize))
        return bad;
    header->dwFlags |= WHDR_PREPARED;  // preparing twice changes nothing
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    PlatformWaveOut* device = nullptr;
    std::unique_lock<std::mutex> guard = lockOpenDevice(handle, device);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkUnprepare(header, headerSize))
        return bad;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    PlatformWaveOut* device = nullptr;
    std::unique_lock<std::mutex> guard = lockOpenDevice(handle, device);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkWrite(header, headerSize))
        return bad;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    append(device->playHead, device->playTail, header);
    device->bufferQueued.notify_all();
    return MMSYSERR_NOERROR;
}

// SDL knows no auxiliary audio devices (CD audio, line inputs and the like).
UINT auxGetNumDevs() { return 0; }

bool waveOutDeviceNames(std::vector<std::string>& names)
{
    names.clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        recordPlatformError("cannot start the audio driver");
        return false;
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        names.push_back(name ? name : "");
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}
