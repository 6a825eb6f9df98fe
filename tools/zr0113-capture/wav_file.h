// A RIFF/WAVE file of PCM samples, written as they come; the sizes in its
// header are filled in when it is closed. The sizes are 32-bit: the samples
// take at most largestWavDataBytes (a little under 4 GiB).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

constexpr uint32_t largestWavDataBytes = 0xFFFFFFFFu - 36;  // the RIFF size counts 36 header bytes too

struct WavFile {
    std::FILE* file = nullptr;
    uint32_t dataBytes = 0;
    bool failed = false;
};

// Opens `path` for samples of the given rate, channels and bits per sample.
bool openWav(WavFile& wav, const std::string& path, uint32_t rate, uint16_t channels,
             uint16_t bitsPerSample);
// Samples beyond largestWavDataBytes are not written: the file has failed.
void writeWav(WavFile& wav, const uint8_t* samples, uint32_t bytes);
// False when anything went wrong since the file was opened.
bool closeWav(WavFile& wav);
