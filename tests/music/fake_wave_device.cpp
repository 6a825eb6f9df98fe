#include "fake_wave_device.h"

struct PlatformWaveOut {
    int unused;
};

FakeWaveDevice fakeWave;

namespace {

PlatformWaveOut theDevice;

void record(const char* function, HWAVEOUT device, WAVEHDR* header = nullptr)
{
    const FakeWaveCall call{function, device, header};
    fakeWave.calls.push_back(call);
    if (fakeWave.onCall)
        fakeWave.onCall(call);
}

bool valid(HWAVEOUT device) { return device == &theDevice && fakeWave.open; }

void notify(UINT message, WAVEHDR* header)
{
    auto callback = reinterpret_cast<LPWAVECALLBACK>(fakeWave.callback);
    callback(&theDevice, message, fakeWave.instance, DWORD_PTR(header), 0);
}

void finish(WAVEHDR* header)
{
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    notify(WOM_DONE, header);
}

}  // namespace

HWAVEOUT fakeWaveHandle() { return &theDevice; }

void resetFakeWave() { fakeWave = FakeWaveDevice{}; }

void playNextBuffer()
{
    WAVEHDR* header = fakeWave.queue.front();
    fakeWave.queue.pop_front();
    finish(header);
}

std::vector<std::string> fakeWaveFunctions()
{
    std::vector<std::string> names;
    for (const FakeWaveCall& call : fakeWave.calls)
        names.push_back(call.function);
    return names;
}

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags)
{
    record("waveOutOpen", nullptr);
    fakeWave.deviceId = deviceId;
    auto bytes = reinterpret_cast<const uint8_t*>(format);
    fakeWave.format.assign(bytes, bytes + sizeof(WAVEFORMATEX) + format->cbSize);
    fakeWave.callback = callback;
    fakeWave.instance = instance;
    fakeWave.flags = flags;
    if (fakeWave.openResult != MMSYSERR_NOERROR)
        return fakeWave.openResult;
    fakeWave.open = true;
    *device = &theDevice;
    notify(WOM_OPEN, nullptr);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    record("waveOutClose", device);
    if (!valid(device))
        return MMSYSERR_INVALHANDLE;
    if (!fakeWave.queue.empty())
        return WAVERR_STILLPLAYING;
    notify(WOM_CLOSE, nullptr);
    fakeWave.open = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device)
{
    record("waveOutPause", device);
    return valid(device) ? fakeWave.pauseResult : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutRestart(HWAVEOUT device)
{
    record("waveOutRestart", device);
    return valid(device) ? fakeWave.restartResult : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    record("waveOutReset", device);
    if (!valid(device))
        return MMSYSERR_INVALHANDLE;
    while (!fakeWave.queue.empty())
        playNextBuffer();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT)
{
    record("waveOutPrepareHeader", device, header);
    if (!valid(device))
        return MMSYSERR_INVALHANDLE;
    if (fakeWave.prepareResult == MMSYSERR_NOERROR)
        header->dwFlags |= WHDR_PREPARED;
    return fakeWave.prepareResult;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT)
{
    record("waveOutUnprepareHeader", device, header);
    if (!valid(device))
        return MMSYSERR_INVALHANDLE;
    if (fakeWave.unprepareResult == MMSYSERR_NOERROR)
        header->dwFlags &= ~WHDR_PREPARED;
    return fakeWave.unprepareResult;
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT)
{
    record("waveOutWrite", device, header);
    if (!valid(device))
        return MMSYSERR_INVALHANDLE;
    if (fakeWave.writeResult != MMSYSERR_NOERROR)
        return fakeWave.writeResult;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    fakeWave.queue.push_back(header);
    return MMSYSERR_NOERROR;
}

UINT auxGetNumDevs() { return 0; }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    fakeWave.boxes.push_back({owner, text ? text : "", caption ? caption : "", type});
    return IDOK;
}
