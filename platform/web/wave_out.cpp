// The waveOut family over Web Audio (the page's side: audio_output.js).
//
// Everything happens on the page's one thread. Buffers play in the order
// written, back to back; a buffer is done once the output has used up all
// its frames, and WOM_DONE reaches the callback when the page next runs its
// events (from _webWaveBufferPlayed), one buffer at a time, in order.
// WOM_OPEN and WOM_CLOSE reach it from inside waveOutOpen and waveOutClose;
// waveOutReset hands every queued buffer back as done before it returns.
// The callback may unprepare, prepare and write again, pause, restart and
// reset. Without Web Audio waveOutOpen returns MMSYSERR_NODRIVER, when the
// page can make no audio context MMSYSERR_BADDEVICEID.
#include "platform/wave_out_checks.h"
#include "platform/web/page.h"

#include <emscripten.h>

#include <algorithm>
#include <new>
#include <vector>

struct PlatformWaveOut {
    LPWAVECALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    int32_t output = 0;  // the page's audio output
    WAVEFORMATEX format{};
    bool open = true;
    // Queued buffers, linked through lpNext; the head is playing.
    WAVEHDR* playHead = nullptr;
    WAVEHDR* playTail = nullptr;
};

namespace {

// Every device ever opened: records are never released, so a stale handle
// is recognised as closed rather than read after it was freed.
std::vector<PlatformWaveOut*>& registry = *new std::vector<PlatformWaveOut*>;

PlatformWaveOut* openDevice(HWAVEOUT handle)
{
    if (!handle || std::find(registry.begin(), registry.end(), handle) == registry.end())
        return nullptr;
    return handle->open ? handle : nullptr;
}

PlatformWaveOut* deviceOfOutput(int32_t output)
{
    for (PlatformWaveOut* device : registry)
        if (device->output == output && device->open)
            return device;
    return nullptr;
}

// The rates Web Audio contexts are made for.
constexpr wave_checks::Rates playedRates{3000, 192000};

void deliver(PlatformWaveOut* device, UINT message, WAVEHDR* header)
{
    if (device->callback)
        device->callback(device, message, device->instance, DWORD_PTR(header), 0);
}

WAVEHDR* takeHead(PlatformWaveOut* device)
{
    WAVEHDR* header = device->playHead;
    device->playHead = header->lpNext;
    if (!device->playHead)
        device->playTail = nullptr;
    header->lpNext = nullptr;
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    return header;
}

}  // namespace

// The page: the output has used up the buffer `tag`.
extern "C" EMSCRIPTEN_KEEPALIVE void webWaveBufferPlayed(int32_t output, uint32_t tag)
{
    PlatformWaveOut* device = deviceOfOutput(output);
    // Only the head can finish; anything else was handed back by a reset.
    if (!device || !device->playHead || uint32_t(uintptr_t(device->playHead)) != tag)
        return;
    PageCallScope fromPage;
    deliver(device, WOM_DONE, takeHead(device));
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    if (const MMRESULT bad = wave_checks::checkOpen(format, flags, playedRates))
        return bad;
    if (deviceId != WAVE_MAPPER && deviceId != 0)
        return MMSYSERR_BADDEVICEID;  // the page has one output, the default
    if (const MMRESULT bad = wave_checks::checkOpenHandle(handle, flags))
        return bad;
    if (wave_checks::formatQuery(flags))
        return MMSYSERR_NOERROR;

    const int32_t output = webAudioOpen(int32_t(format->nSamplesPerSec));
    if (output == 0) {
        recordPlatformError("this browser has no Web Audio");
        return MMSYSERR_NODRIVER;
    }
    if (output < 0) {
        recordPlatformError("cannot make an audio context");
        return MMSYSERR_BADDEVICEID;
    }
    auto* device = new (std::nothrow) PlatformWaveOut;
    if (!device) {
        webAudioClose(output);
        return MMSYSERR_NOMEM;
    }
    device->callback = wave_checks::callbackFunction(callback, flags);
    device->instance = instance;
    device->output = output;
    device->format = *format;
    registry.push_back(device);
    *handle = device;
    deliver(device, WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle)
{
    PlatformWaveOut* device = openDevice(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (device->playHead)
        return WAVERR_STILLPLAYING;
    device->open = false;
    webAudioClose(device->output);
    deliver(device, WOM_CLOSE, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle)
{
    PlatformWaveOut* device = openDevice(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    webAudioPause(device->output, 1);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle)
{
    PlatformWaveOut* device = openDevice(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    webAudioPause(device->output, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle)
{
    PlatformWaveOut* device = openDevice(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    webAudioReset(device->output);
    // Handed back in order; a callback that writes again queues behind the
    // reset, as a new buffer.
    WAVEHDR* returned = device->playHead;
    device->playHead = device->playTail = nullptr;
    while (returned) {
        WAVEHDR* next = returned->lpNext;
        returned->lpNext = nullptr;
        returned->dwFlags = (returned->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        deliver(device, WOM_DONE, returned);
        returned = next;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    if (!openDevice(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkHeader(header, headerSize))
        return bad;
    header->dwFlags |= WHDR_PREPARED;  // preparing twice changes nothing
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    if (!openDevice(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkUnprepare(header, headerSize))
        return bad;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    PlatformWaveOut* device = openDevice(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkWrite(header, headerSize))
        return bad;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->lpNext = nullptr;
    if (device->playTail)
        device->playTail->lpNext = header;
    else
        device->playHead = header;
    device->playTail = header;
    webAudioQueue(device->output, uint32_t(uintptr_t(header)), header->lpData, header->dwBufferLength,
                  device->format.nChannels, device->format.wBitsPerSample);
    return MMSYSERR_NOERROR;
}

// The page knows no auxiliary audio devices (CD audio, line inputs and the like).
UINT auxGetNumDevs() { return 0; }
