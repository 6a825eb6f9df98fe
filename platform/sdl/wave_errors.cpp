// waveOutGetErrorTextA: a short text for each result of the waveOut family.
#include "platform/win32.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct ErrorText {
    MMRESULT result;
    const char* text;
};

constexpr std::array errorTexts{
    ErrorText{MMSYSERR_NOERROR, "The operation succeeded."},
    ErrorText{MMSYSERR_ERROR, "An unspecified error occurred in the audio system."},
    ErrorText{MMSYSERR_BADDEVICEID, "There is no audio output device with that identifier."},
    ErrorText{MMSYSERR_NOTENABLED, "The audio driver could not be enabled."},
    ErrorText{MMSYSERR_ALLOCATED, "The audio output device is already in use."},
    ErrorText{MMSYSERR_INVALHANDLE, "The audio device handle is not valid."},
    ErrorText{MMSYSERR_NODRIVER, "No audio driver is available."},
    ErrorText{MMSYSERR_NOMEM, "There is not enough memory for the audio operation."},
    ErrorText{MMSYSERR_NOTSUPPORTED, "The audio device does not support this operation."},
    ErrorText{MMSYSERR_BADERRNUM, "The error number is out of range."},
    ErrorText{MMSYSERR_INVALFLAG, "An invalid flag was passed to the audio system."},
    ErrorText{MMSYSERR_INVALPARAM, "An invalid parameter was passed to the audio system."},
    ErrorText{MMSYSERR_HANDLEBUSY, "The audio device is in use by another thread."},
    ErrorText{WAVERR_BADFORMAT, "The audio device cannot play this sample format."},
    ErrorText{WAVERR_STILLPLAYING, "The audio buffer is still playing."},
    ErrorText{WAVERR_UNPREPARED, "The audio buffer has not been prepared."},
    ErrorText{WAVERR_SYNC, "The audio device is synchronous."},
};

}  // namespace

MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT textSize)
{
    if (textSize == 0)
        return MMSYSERR_NOERROR;  // nothing is copied
    if (!text)
        return MMSYSERR_INVALPARAM;
    for (const ErrorText& entry : errorTexts) {
        if (entry.result == error) {
            size_t length = std::min<size_t>(std::strlen(entry.text), textSize - 1);
            std::memcpy(text, entry.text, length);
            text[length] = '\0';
            return MMSYSERR_NOERROR;
        }
    }
    return MMSYSERR_BADERRNUM;
}
