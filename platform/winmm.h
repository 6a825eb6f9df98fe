// Waveform-audio output (the waveOut family of winmm), as the program uses it.
//
// Our own declarations with the platform's names, values and record layouts;
// included from platform/win32.h on systems other than Windows and implemented
// over SDL2 audio in platform/sdl/wave_out.cpp.
//
// What the Linux layer does:
// - waveOutOpen opens the default audio device (WAVE_MAPPER) for PCM, 8 or 16
//   bits, 1 or 2 channels, at any rate (SDL converts to what the hardware
//   takes). The device is playing as soon as it is open.
// - Buffers play in the order written, back to back. A buffer is done when all
//   its bytes have been handed to the audio driver. While nothing is queued the
//   device waits for the next buffer (it starves) rather than hand the driver
//   silence, so what the driver gets has no gaps, however fast it takes it;
//   a paused device hands it silence.
// - Every message (WOM_OPEN, each WOM_DONE, WOM_CLOSE) reaches the callback on
//   a thread of the layer's own, one device one thread, one message at a time,
//   in order. The callback may call waveOutUnprepareHeader, waveOutPrepareHeader,
//   waveOutWrite, waveOutPause, waveOutRestart and waveOutReset on its device.
// - waveOutReset hands every queued buffer back as done; called from any other
//   thread than the device's callback thread, it returns once the callback has
//   seen all of them.
// - waveOutClose returns once WOM_CLOSE has been delivered: no callback runs
//   afterwards. A closed handle stays invalid (MMSYSERR_INVALHANDLE) for good.
// - Loops (WHDR_BEGINLOOP, WHDR_ENDLOOP, dwLoops) are not supported: every
//   buffer plays once.
#pragma once
#include "platform/win32.h"

#ifndef _WIN32

typedef UINT MMRESULT;
typedef struct PlatformWaveOut* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;

// ---- results ------------------------------------------------------------

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_BADERRNUM = 9;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MMSYSERR_HANDLEBUSY = 12;

constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;
constexpr MMRESULT WAVERR_SYNC = 35;

// Longest error text, terminating zero included.
constexpr UINT MAXERRORLENGTH = 256;

// ---- records ------------------------------------------------------------

constexpr WORD WAVE_FORMAT_PCM = 1;

// The sample format; cbSize extra bytes may follow it directly in memory.
#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
} WAVEFORMATEX;
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes, packed");

typedef struct wavehdr_tag {
    LPSTR lpData;          // the samples
    DWORD dwBufferLength;  // their length in bytes
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;  // the application's own
    DWORD dwFlags;     // WHDR_*
    DWORD dwLoops;
    struct wavehdr_tag* lpNext;  // the platform's own
    DWORD_PTR reserved;          // the platform's own
} WAVEHDR, *LPWAVEHDR;
static_assert(sizeof(WAVEHDR) == 4 * sizeof(void*) + 16, "WAVEHDR has the platform's layout");

constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_BEGINLOOP = 0x00000004;
constexpr DWORD WHDR_ENDLOOP = 0x00000008;
constexpr DWORD WHDR_INQUEUE = 0x00000010;

// ---- opening and the callback -------------------------------------------

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;

constexpr DWORD WAVE_FORMAT_QUERY = 0x00000001;
constexpr DWORD WAVE_ALLOWSYNC = 0x00000002;
constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;
constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_WINDOW = 0x00010000;
constexpr DWORD CALLBACK_TASK = 0x00020000;
constexpr DWORD CALLBACK_THREAD = CALLBACK_TASK;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
constexpr DWORD CALLBACK_EVENT = 0x00050000;

// Messages to the callback; param1 of WOM_DONE is the header that was played.
constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;

typedef void(CALLBACK* LPWAVECALLBACK)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                       DWORD_PTR param2);

// ---- functions ----------------------------------------------------------

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT headerSize);
MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT textSize);
UINT auxGetNumDevs();

#endif  // _WIN32
