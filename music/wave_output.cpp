#include "music/wave_output.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct OpenResult {
    MMRESULT platform;
    int32_t code;
};

constexpr std::array openResults{
    OpenResult{MMSYSERR_NOERROR, waveOk},
    OpenResult{MMSYSERR_ALLOCATED, waveDeviceAllocated},
    OpenResult{MMSYSERR_BADDEVICEID, waveBadDeviceId},
    OpenResult{MMSYSERR_NODRIVER, waveNoDriver},
    OpenResult{MMSYSERR_NOMEM, waveNoMemory},
    OpenResult{WAVERR_BADFORMAT, waveBadFormat},
    OpenResult{WAVERR_SYNC, waveSynchronous},
};

int32_t openResultCode(MMRESULT result)
{
    for (const OpenResult& entry : openResults)
        if (entry.platform == result)
            return entry.code;
    return waveOtherFailure;
}

constexpr UINT errorTextSize = 256;
constexpr const char* errorCaption = "Error";

// The platform's text for a failed buffer operation, in a task-modal box.
void showWaveError(MMRESULT result)
{
    char text[errorTextSize] = {};
    waveOutGetErrorTextA(result, text, errorTextSize);
    MessageBoxA(nullptr, text, errorCaption, MB_TASKMODAL);
}

void reportFailure(MMRESULT result)
{
    if (result != MMSYSERR_NOERROR)
        showWaveError(result);
}

WaveDoneSlot* slotOf(const WAVEHDR* header) { return reinterpret_cast<WaveDoneSlot*>(header->dwUser); }

}  // namespace

int32_t openWaveDevice(const WaveFormat* format, HWAVEOUT* device)
{
    return openWaveDeviceId(WAVE_MAPPER, format, device);
}

int32_t openWaveDeviceId(UINT deviceId, const WaveFormat* format, HWAVEOUT* device)
{
    if (!format || !device)
        return waveArgumentMissing;
    const size_t extraBytes = format->cbSize;
    auto* platformFormat = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX) + extraBytes));
    if (!platformFormat)
        return waveNoMemory;
    platformFormat->wFormatTag = format->wFormatTag;
    platformFormat->nChannels = format->nChannels;
    platformFormat->nSamplesPerSec = format->nSamplesPerSec;
    platformFormat->nAvgBytesPerSec = format->nAvgBytesPerSec;
    platformFormat->nBlockAlign = format->nBlockAlign;
    platformFormat->wBitsPerSample = format->wBitsPerSample;
    platformFormat->cbSize = format->cbSize;
    if (extraBytes != 0)
        std::memcpy(reinterpret_cast<char*>(platformFormat) + sizeof(WAVEFORMATEX),
                    reinterpret_cast<const char*>(format) + sizeof(WaveFormat), extraBytes);

    HWAVEOUT opened = nullptr;
    MMRESULT result = waveOutOpen(&opened, deviceId, platformFormat, reinterpret_cast<DWORD_PTR>(&dispatchWaveMessage),
                                  0, CALLBACK_FUNCTION);
    std::free(platformFormat);
    if (result == MMSYSERR_NOERROR)
        *device = opened;
    return openResultCode(result);
}

int32_t closeWaveDevice(HWAVEOUT device)
{
    if (device) {
        waveOutReset(device);
        waveOutClose(device);
    }
    return 0;
}

int32_t pauseWaveDevice(HWAVEOUT device) { return waveOutPause(device) == MMSYSERR_NOERROR ? 1 : 0; }

int32_t restartWaveDevice(HWAVEOUT device) { return waveOutRestart(device) == MMSYSERR_NOERROR ? 1 : 0; }

int32_t resetWaveDevice(HWAVEOUT device)
{
    if (device)
        waveOutReset(device);
    return 0;
}

int32_t createWaveHeader(WAVEHDR** header)
{
    if (!header)
        return waveArgumentMissing;
    *header = nullptr;
    auto* created = new (std::nothrow) WAVEHDR{};
    if (!created)
        return waveNoMemory;
    auto* slot = new (std::nothrow) WaveDoneSlot{};
    if (!slot) {
        delete created;
        return waveNoMemory;
    }
    created->dwUser = reinterpret_cast<DWORD_PTR>(slot);
    *header = created;
    return waveOk;
}

void destroyWaveHeader(WAVEHDR* header)
{
    if (!header)
        return;
    delete slotOf(header);
    delete header;
}

int32_t prepareWaveHeader(HWAVEOUT device, WAVEHDR* header, void* samples, uint32_t length)
{
    if (!header)
        return waveNoMemory;
    header->lpData = static_cast<LPSTR>(samples);
    header->dwBufferLength = length;
    header->dwBytesRecorded = 0;
    header->dwFlags = 0;
    header->dwLoops = 0;
    reportFailure(waveOutPrepareHeader(device, header, sizeof(WAVEHDR)));
    return waveOk;
}

int32_t unprepareWaveHeader(HWAVEOUT device, WAVEHDR* header)
{
    if (!header || !(header->dwFlags & WHDR_PREPARED))
        return waveOk;
    reportFailure(waveOutUnprepareHeader(device, header, sizeof(WAVEHDR)));
    return waveOk;
}

int32_t queueWaveHeader(HWAVEOUT device, WAVEHDR* header, WaveDoneHandler handler, uint32_t value)
{
    if (!device || !header)
        return waveArgumentMissing;
    // Armed before the write, so that this write's completion finds this
    // write's handler and value.
    WaveDoneSlot* slot = slotOf(header);
    slot->value = value;
    slot->handler = handler;
    reportFailure(waveOutWrite(device, header, sizeof(WAVEHDR)));
    return waveOk;
}

int32_t disarmWaveHeader(WAVEHDR* header)
{
    if (!header)
        return waveOk;
    WaveDoneSlot* slot = slotOf(header);
    if (slot->handler) {
        slot->handler = nullptr;
        slot->value = 0;
    }
    return waveOk;
}

void CALLBACK dispatchWaveMessage(HWAVEOUT device, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR)
{
    if (message != WOM_DONE)
        return;
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    if (!header || !header->dwUser)
        return;
    WaveDoneSlot* slot = slotOf(header);
    WaveDoneHandler handler = slot->handler;
    if (handler)
        handler(device, header, slot->value);
}
