// The checks of their arguments that every waveOut layer of ours makes, the
// same way and with the same results: the SDL layer (platform/sdl/wave_out.cpp),
// the browser's (platform/web/wave_out.cpp) and the capture's recording device
// (tools/zr0113-capture/recorded_wave_out.cpp). What the family does:
// platform/winmm.h. Each check answers MMSYSERR_NOERROR when all is well.
//
// The device a handle names is each layer's own business: a layer checks it
// first (MMSYSERR_INVALHANDLE), then the arguments here.
#pragma once
#include "platform/win32.h"

namespace wave_checks {

// Sample rates a layer plays, in Hz.
struct Rates {
    DWORD lowest;
    DWORD highest;
};

// A PCM format of 8 or 16 bits, 1 or 2 channels, at a rate in `rates`, with
// the block size and byte rate that follow from those.
inline bool playablePcm(const WAVEFORMATEX& format, Rates rates)
{
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels < 1 || format.nChannels > 2 ||
        format.nSamplesPerSec < rates.lowest || format.nSamplesPerSec > rates.highest ||
        (format.wBitsPerSample != 8 && format.wBitsPerSample != 16))
        return false;
    const DWORD frameBytes = DWORD(format.nChannels) * format.wBitsPerSample / 8;
    return format.nBlockAlign == frameBytes && format.nAvgBytesPerSec == format.nSamplesPerSec * frameBytes;
}

inline bool formatQuery(DWORD flags) { return (flags & WAVE_FORMAT_QUERY) != 0; }

// The function waveOutOpen's flags say to call, or null (CALLBACK_NULL).
inline LPWAVECALLBACK callbackFunction(DWORD_PTR callback, DWORD flags)
{
    return (flags & CALLBACK_TYPEMASK) == CALLBACK_FUNCTION ? reinterpret_cast<LPWAVECALLBACK>(callback) : nullptr;
}

// waveOutOpen's format and flags: MMSYSERR_INVALPARAM without a format,
// MMSYSERR_INVALFLAG for flags the family does not know,
// MMSYSERR_NOTSUPPORTED for callbacks other than none or a function (windows,
// threads and events get no messages here), WAVERR_BADFORMAT for a format
// outside playablePcm.
inline MMRESULT checkOpen(const WAVEFORMATEX* format, DWORD flags, Rates rates)
{
    if (!format)
        return MMSYSERR_INVALPARAM;
    if (flags & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY | WAVE_ALLOWSYNC))
        return MMSYSERR_INVALFLAG;
    const DWORD callbackType = flags & CALLBACK_TYPEMASK;
    if (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION)
        return MMSYSERR_NOTSUPPORTED;
    if (!playablePcm(*format, rates))
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

// waveOutOpen's handle: MMSYSERR_INVALPARAM when there is none to fill in,
// unless the call only asks whether the format plays.
inline MMRESULT checkOpenHandle(LPHWAVEOUT handle, DWORD flags)
{
    return !handle && !formatQuery(flags) ? MMSYSERR_INVALPARAM : MMSYSERR_NOERROR;
}

// A header argument: MMSYSERR_INVALPARAM for none, or one of a smaller size.
inline MMRESULT checkHeader(const WAVEHDR* header, UINT headerSize)
{
    return !header || headerSize < sizeof(WAVEHDR) ? MMSYSERR_INVALPARAM : MMSYSERR_NOERROR;
}

// waveOutUnprepareHeader's header: checkHeader, then WAVERR_STILLPLAYING
// while it is queued.
inline MMRESULT checkUnprepare(const WAVEHDR* header, UINT headerSize)
{
    if (const MMRESULT bad = checkHeader(header, headerSize))
        return bad;
    return header->dwFlags & WHDR_INQUEUE ? WAVERR_STILLPLAYING : MMSYSERR_NOERROR;
}

// waveOutWrite's header: checkHeader, then WAVERR_UNPREPARED unless prepared,
// WAVERR_STILLPLAYING when already queued (a header is queued once at a
// time), MMSYSERR_INVALPARAM for a length without data.
inline MMRESULT checkWrite(const WAVEHDR* header, UINT headerSize)
{
    if (const MMRESULT bad = checkHeader(header, headerSize))
        return bad;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (!header->lpData && header->dwBufferLength)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

}  // namespace wave_checks
