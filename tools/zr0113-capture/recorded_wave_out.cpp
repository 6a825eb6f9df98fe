#include "recorded_wave_out.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/wave_out_checks.h"

struct PlatformWaveOut {
    bool open = false;
    bool paused = false;
    LPWAVECALLBACK callback = nullptr;
    DWORD_PTR instance = 0;
    WAVEFORMATEX format{};
    std::deque<WAVEHDR*> queue;  // the head is playing
    DWORD playPosition = 0;      // bytes of the head already played
};

namespace {

PlatformWaveOut device;

bool valid(HWAVEOUT handle) { return handle == &device && device.open; }

void notify(UINT message, WAVEHDR* header)
{
    if (device.callback)
        device.callback(&device, message, device.instance, DWORD_PTR(header), 0);
}

// The head is played out: it leaves the queue, then the callback hears of it
// (and may queue it again).
void finishHead()
{
    WAVEHDR* header = device.queue.front();
    device.queue.pop_front();
    device.playPosition = 0;
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    notify(WOM_DONE, header);
}

// Nothing is played aloud: any rate will do.
constexpr wave_checks::Rates playedRates{1, 0xFFFFFFFF};

}  // namespace

const WAVEFORMATEX* playedWaveFormat() { return device.open ? &device.format : nullptr; }

void playWave(uint8_t* out, uint32_t bytes)
{
    const uint8_t silence = device.format.wBitsPerSample == 8 ? 0x80 : 0x00;
    uint32_t written = 0;
    while (device.open && !device.paused && !device.queue.empty() && written < bytes) {
        WAVEHDR* header = device.queue.front();
        uint32_t count = std::min<uint32_t>(header->dwBufferLength - device.playPosition, bytes - written);
        std::memcpy(out + written, header->lpData + device.playPosition, count);
        written += count;
        device.playPosition += count;
        if (device.playPosition == header->dwBufferLength)
            finishHead();
    }
    std::memset(out + written, silence, bytes - written);
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT, const WAVEFORMATEX* format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags)
{
    if (const MMRESULT bad = wave_checks::checkOpen(format, flags, playedRates))
        return bad;
    if (const MMRESULT bad = wave_checks::checkOpenHandle(handle, flags))
        return bad;
    if (wave_checks::formatQuery(flags))
        return MMSYSERR_NOERROR;
    if (device.open)
        return MMSYSERR_ALLOCATED;
    device = PlatformWaveOut{};
    device.open = true;
    device.callback = wave_checks::callbackFunction(callback, flags);
    device.instance = instance;
    device.format = *format;
    device.format.cbSize = 0;
    *handle = &device;
    notify(WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle)
{
    if (!valid(handle))
        return MMSYSERR_INVALHANDLE;
    if (!device.queue.empty())
        return WAVERR_STILLPLAYING;
    notify(WOM_CLOSE, nullptr);
    device.open = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT handle)
{
    if (!valid(handle))
        return MMSYSERR_INVALHANDLE;
    device.paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT handle)
{
    if (!valid(handle))
        return MMSYSERR_INVALHANDLE;
    device.paused = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle)
{
    if (!valid(handle))
        return MMSYSERR_INVALHANDLE;
    // Only what was queued when the reset came goes back.
    for (size_t queued = device.queue.size(); queued > 0 && !device.queue.empty(); --queued)
        finishHead();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    if (!valid(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkHeader(header, headerSize))
        return bad;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    if (!valid(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkUnprepare(header, headerSize))
        return bad;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT headerSize)
{
    if (!valid(handle))
        return MMSYSERR_INVALHANDLE;
    if (const MMRESULT bad = wave_checks::checkWrite(header, headerSize))
        return bad;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    device.queue.push_back(header);
    return MMSYSERR_NOERROR;
}

UINT auxGetNumDevs() { return 0; }
