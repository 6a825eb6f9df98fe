// A standard RIFF/WAVE file of 16-bit stereo PCM frames, written as they come.
//
// The header is written first with the frame count announced at open; where
// the output can seek, close sets it to the frames written. An output that
// cannot seek (a pipe) keeps the announced count, so announce the count to
// come. A WAVE file's sizes are 32-bit: it holds at most largestFrameCount
// frames (a little over 4 GiB of data).
#pragma once
#include <cstdint>
#include <string>

#include "output_file.h"

class WavWriter {
public:
    static constexpr std::uint64_t largestFrameCount = (0xFFFFFFFFull - 36) / 4;

    // Empty when `frames` frames fit a WAVE file; otherwise why not, for a
    // length refused before anything is written: "at 44100 Hz a WAV file
    // holds at most 24347 s (4 GiB)".
    static std::string tooLong(std::uint64_t frames, std::uint32_t rate);

    bool open(const std::string& path, std::uint32_t rate, std::uint64_t announcedFrames);
    bool write(const std::int16_t* frames, std::uint32_t count);  // left, right
    bool close();  // false when anything failed; the file is then not there
    void discard();

    std::uint64_t frames() const { return frames_; }
    // Why it failed: "cannot write: No space left on device".
    std::string reason() const { return tooLong_ ? "more frames than a WAV file holds" : output_.reason(); }

private:
    OutputFile output_;
    std::uint32_t rate_ = 0;
    std::uint64_t frames_ = 0;
    bool tooLong_ = false;  // more frames came than a WAVE file holds
};
