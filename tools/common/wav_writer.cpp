/*
 * Writes a 16-bit stereo PCM WAVE file through an OutputFile. open writes a 44-byte header sized
 * for the announced frame count. write appends frames as little-endian bytes, 1024 frames at a
 * time. close rewrites the header with the frames actually written, then commits. A batch that
 * would go past largestFrameCount discards the output and sets tooLong_, and from then on write
 * and close return false.
 */
#include "wav_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::uint32_t headerBytes = 44;
constexpr std::uint32_t blockFrames = 1024;

void put16(std::uint8_t*& at, std::uint16_t value)
{
    *at++ = std::uint8_t(value);
    *at++ = std::uint8_t(value >> 8);
}

void put32(std::uint8_t*& at, std::uint32_t value)
{
    put16(at, std::uint16_t(value));
    put16(at, std::uint16_t(value >> 16));
}

void putTag(std::uint8_t*& at, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        *at++ = std::uint8_t(tag[i]);
}

// The 44-byte header: RIFF, the "fmt " chunk of PCM, 2 channels, 16 bits.
void header(std::uint8_t* out, std::uint32_t rate, std::uint64_t frames)
{
    // Clamped so that every size fits in 32 bits: largestFrameCount frames make 4,294,967,256 data
    // bytes and a RIFF size of 4,294,967,292, just under 2^32.
    const auto dataBytes = std::uint32_t(std::min(frames, WavWriter::largestFrameCount) * 4);
    std::uint8_t* at = out;
    putTag(at, "RIFF");
    // The RIFF size counts everything after its own eight bytes: the other 36 header bytes plus
    // the data.
    put32(at, headerBytes - 8 + dataBytes);
    putTag(at, "WAVE");
    putTag(at, "fmt ");
    put32(at, 16);
    put16(at, 1);  // PCM
    put16(at, 2);  // channels
    put32(at, rate);
    put32(at, rate * 4);  // bytes a second
    put16(at, 4);         // bytes a frame
    put16(at, 16);        // bits a sample
    putTag(at, "data");
    put32(at, dataBytes);
}

}  // namespace

std::string WavWriter::tooLong(std::uint64_t frames, std::uint32_t rate)
{
    if (frames <= largestFrameCount)
        return {};
    // At 44100 Hz, 1,073,741,814 frames / 44100 gives 24347 whole seconds.
    return "at " + std::to_string(rate) + " Hz a WAV file holds at most " + std::to_string(largestFrameCount / rate) +
           " s (4 GiB)";
}

bool WavWriter::open(const std::string& path, std::uint32_t rate, std::uint64_t announcedFrames)
{
    rate_ = rate;
    frames_ = 0;
    tooLong_ = false;
    if (!output_.open(path))
        return false;
    std::uint8_t bytes[headerBytes];
    header(bytes, rate, announcedFrames);
    return output_.write(bytes, headerBytes);
}

bool WavWriter::write(const std::int16_t* frames, std::uint32_t count)
{
    if (output_.failed() || tooLong_)
        return false;
    // Checked before any byte of the batch is written. frames_ is 64-bit, so the sum cannot wrap.
    if (frames_ + count > largestFrameCount) {
        tooLong_ = true;
        output_.discard();
        return false;
    }
    std::uint8_t bytes[4 * blockFrames];
    for (std::uint32_t done = 0; done < count;) {
        const std::uint32_t chunk = std::min(count - done, blockFrames);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes, frames + 2 * done, 4 * chunk);  // already the file's byte order
        } else {
            std::uint8_t* at = bytes;
            for (std::uint32_t i = 0; i < 2 * chunk; ++i)
                put16(at, std::uint16_t(frames[2 * done + i]));
        }
        if (!output_.write(bytes, 4 * chunk))
            return false;
        done += chunk;
    }
    frames_ += count;
    return true;
}

bool WavWriter::close()
{
    if (tooLong_)
        return false;
    std::uint8_t bytes[headerBytes];
    header(bytes, rate_, frames_);
    // Puts the real count where the announced one was. The data already written stays as it is.
    output_.rewrite(0, bytes, headerBytes);
    return output_.commit();
}

void WavWriter::discard() { output_.discard(); }
