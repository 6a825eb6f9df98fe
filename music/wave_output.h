// The wave-output device: a thin layer over the platform's waveOut functions.
// It opens the default output device, pauses and restarts it, creates and
// prepares buffer headers, queues them, and routes each buffer-done
// notification to the completion handler stored with the header.
//
// Calling order for one buffer: createWaveHeader once; then, repeatedly,
// prepareWaveHeader, queueWaveHeader, completion (the handler runs),
// unprepareWaveHeader. disarmWaveHeader comes before the device is closed,
// destroyWaveHeader after, if the header is not kept for a later device.
//
// Failed buffer operations (prepare, unprepare, queue) show a task-modal box
// captioned "Error" with the platform's text and then carry on as if they had
// succeeded.
#pragma once
#include "platform/win32.h"

#include <atomic>
#include <cstdint>

// Result codes.
constexpr int32_t waveOk = 0;
constexpr int32_t waveDeviceAllocated = 1;
constexpr int32_t waveBadDeviceId = 2;
constexpr int32_t waveNoDriver = 3;
constexpr int32_t waveNoMemory = 4;
constexpr int32_t waveBadFormat = 5;
constexpr int32_t waveSynchronous = 6;
constexpr int32_t waveArgumentMissing = -2;
constexpr int32_t waveOtherFailure = -1;  // any other platform failure of the open

// The caller's description of the samples: WAVEFORMATEX's fields, order and
// widths. cbSize extra bytes of format data follow the record in memory.
#pragma pack(push, 1)
struct WaveFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "WaveFormat has WAVEFORMATEX's layout");

// Called on the platform's callback thread when the header's buffer has been
// played, with the slot's value; the result is not read.
typedef int32_t (*WaveDoneHandler)(HWAVEOUT device, WAVEHDR* header, uint32_t value);

// One per header, reached through the header's dwUser. Written by
// queueWaveHeader and disarmWaveHeader, read by dispatchWaveMessage on the
// callback thread: atomic, since the disarming thread is another one.
struct WaveDoneSlot {
    std::atomic<WaveDoneHandler> handler;
    std::atomic<uint32_t> value;
};

// Opens WAVE_MAPPER with dispatchWaveMessage as callback; the handle is
// stored only on success. Result: a code above.
int32_t openWaveDevice(const WaveFormat* format, HWAVEOUT* device);
// The same for a device of the platform's own list (0 .. count - 1), or
// WAVE_MAPPER; a device id not in the list gives waveBadDeviceId.
int32_t openWaveDeviceId(UINT deviceId, const WaveFormat* format, HWAVEOUT* device);
// Reset, then close; a null handle is left alone. Returns 0.
int32_t closeWaveDevice(HWAVEOUT device);
// 1 when the platform did it, else 0.
int32_t pauseWaveDevice(HWAVEOUT device);
int32_t restartWaveDevice(HWAVEOUT device);
// Hands every queued buffer back: their completions have run when it
// returns (unless called from a completion). A null handle is left alone.
// Returns 0.
int32_t resetWaveDevice(HWAVEOUT device);

// A zero-filled header linked to its empty slot; 0, or 4 when out of memory
// (the caller's place is then empty), or -2 when there is no place.
int32_t createWaveHeader(WAVEHDR** header);
// Releases a header and its slot, once it is no longer queued (or its device
// is closed). A null header is left alone.
void destroyWaveHeader(WAVEHDR* header);
// Points the header at the samples and prepares it. 4 for a missing header, else 0.
int32_t prepareWaveHeader(HWAVEOUT device, WAVEHDR* header, void* samples, uint32_t length);
// Unprepares a prepared header. Returns 0.
int32_t unprepareWaveHeader(HWAVEOUT device, WAVEHDR* header);
// Arms the header's slot with the handler and value, then queues the header.
// -2 for a null device handle (or header), the slot untouched; else 0.
int32_t queueWaveHeader(HWAVEOUT device, WAVEHDR* header, WaveDoneHandler handler, uint32_t value);
// Empties the slot: the header's next completion calls nothing. Returns 0.
int32_t disarmWaveHeader(WAVEHDR* header);

// The platform's callback: WOM_DONE goes to the header's handler, if armed.
void CALLBACK dispatchWaveMessage(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                  DWORD_PTR param2);
