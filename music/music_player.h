// The music player: the tune rendered by the music library and streamed to the
// wave-output device in two alternating quarter-second buffers.
//
// startMusic creates the library instance, loads the tune, opens the device
// for 44100 Hz 16-bit stereo, pauses it at once and queues the first two
// buffers; resumeMusic lets them play. Each buffer, once played, is refilled
// by its own completion handler on the wave callback thread and queued again.
// stopMusic waits for a refill in progress, keeps later ones out, closes the
// device and shuts the library down.
#pragma once
#include "music/wave_output.h"

#include "api68.h"

#include <cstdint>

constexpr int32_t bufferFrames = 11025;             // 250 ms at 44100 Hz
constexpr uint32_t bufferBytes = bufferFrames * 4;  // 44100: two 16-bit samples a frame

// A frame: left, right.
typedef int16_t SampleFrame[2];

extern api68_setup musicSetup;
extern api68_t* musicInstance;  // none until api68_init succeeds, none again after stopMusic
extern HWAVEOUT musicDevice;    // null unless the device is open
extern WAVEHDR* firstHeader;
extern WAVEHDR* secondHeader;
extern SampleFrame firstSamples[bufferFrames];
extern SampleFrame secondSamples[bufferFrames];

// kind 0: source is an SC68 file in memory of `length` bytes; otherwise a
// file name (length unused). 1 once the instance exists and the tune is
// loaded (whether or not a device could be opened), else 0.
int startMusic(const void* source, int32_t length, int32_t kind);
// Lets the queued buffers play (nothing without a device).
void resumeMusic();
// Stops: nothing is queued, the device is closed, the instance released.
void stopMusic();

// The completion handlers: each refills and requeues its own buffer,
// whichever header it is given. Both return 0.
int32_t refillFirstBuffer(HWAVEOUT device, WAVEHDR* header, uint32_t value);
int32_t refillSecondBuffer(HWAVEOUT device, WAVEHDR* header, uint32_t value);
