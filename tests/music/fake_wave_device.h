// A scripted stand-in for the platform's waveOut functions and MessageBoxA,
// linked into the wave-output tests in place of the SDL layer. It records
// every call, returns the results a test sets, and plays a queued buffer
// only when the test says so (playNextBuffer), calling the device's callback
// on the test's own thread.
#pragma once
#include "platform/win32.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct FakeWaveCall {
    std::string function;
    HWAVEOUT device;
    WAVEHDR* header;
};

struct FakeMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

struct FakeWaveDevice {
    // Results of the next calls on a valid handle.
    MMRESULT openResult = MMSYSERR_NOERROR;
    MMRESULT pauseResult = MMSYSERR_NOERROR;
    MMRESULT restartResult = MMSYSERR_NOERROR;
    MMRESULT prepareResult = MMSYSERR_NOERROR;
    MMRESULT unprepareResult = MMSYSERR_NOERROR;
    MMRESULT writeResult = MMSYSERR_NOERROR;

    // What waveOutOpen was given: the format record with its extra bytes.
    UINT deviceId = 0;
    std::vector<uint8_t> format;
    DWORD_PTR callback = 0;
    DWORD_PTR instance = 0;
    DWORD flags = 0;

    bool open = false;
    std::deque<WAVEHDR*> queue;
    std::vector<FakeWaveCall> calls;
    std::vector<FakeMessageBox> boxes;

    // Called with each call's record just after it is made (before the fake
    // acts on it), on the calling thread: lets a test hold a caller there.
    std::function<void(const FakeWaveCall&)> onCall;
};

extern FakeWaveDevice fakeWave;

// The handle the fake hands out.
HWAVEOUT fakeWaveHandle();
// Start afresh: no device open, nothing recorded, every result success.
void resetFakeWave();
// The oldest queued buffer has played: WOM_DONE to the callback.
void playNextBuffer();
// The functions called so far, in order.
std::vector<std::string> fakeWaveFunctions();
