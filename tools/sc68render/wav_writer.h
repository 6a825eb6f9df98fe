// A standard RIFF/WAVE file of 16-bit stereo PCM frames, written as they
// come; the sizes in the header are filled in when the file is closed.
#pragma once
#include <cstdint>
#include <cstdio>

class WavWriter {
  public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    bool open(const char* path, std::uint32_t rate);
    bool write(const std::int16_t* frames, std::uint32_t count);  // left, right
    bool close();  // false when anything failed

  private:
    std::FILE* file_ = nullptr;
    std::uint64_t dataBytes_ = 0;
    bool failed_ = false;
    std::uint32_t rate_ = 0;
};
