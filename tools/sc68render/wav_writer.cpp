#include "wav_writer.h"

namespace {

constexpr std::uint32_t headerBytes = 44;
constexpr std::uint32_t largestData = 0xFFFFFFFFu - headerBytes;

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
void header(std::uint8_t* out, std::uint32_t rate, std::uint32_t dataBytes)
{
    std::uint8_t* at = out;
    putTag(at, "RIFF");
    put32(at, headerBytes - 8 + dataBytes);
    putTag(at, "WAVE");
    putTag(at, "fmt ");
    put32(at, 16);
    put16(at, 1);             // PCM
    put16(at, 2);             // channels
    put32(at, rate);
    put32(at, rate * 4);      // bytes a second
    put16(at, 4);             // bytes a frame
    put16(at, 16);            // bits a sample
    putTag(at, "data");
    put32(at, dataBytes);
}

}  // namespace

WavWriter::~WavWriter()
{
    if (file_)
        std::fclose(file_);
}

bool WavWriter::open(const char* path, std::uint32_t rate)
{
    file_ = std::fopen(path, "wb");
    if (!file_)
        return false;
    std::uint8_t bytes[headerBytes];
    header(bytes, rate, 0);
    failed_ = std::fwrite(bytes, 1, headerBytes, file_) != headerBytes;
    rate_ = rate;
    return !failed_;
}

bool WavWriter::write(const std::int16_t* frames, std::uint32_t count)
{
    if (!file_ || failed_)
        return false;
    std::uint8_t bytes[4 * 1024];
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t chunk = count - done < 1024 ? count - done : 1024;
        std::uint8_t* at = bytes;
        for (std::uint32_t i = 0; i < 2 * chunk; ++i)
            put16(at, std::uint16_t(frames[2 * done + i]));
        if (std::fwrite(bytes, 4, chunk, file_) != chunk)
            failed_ = true;
        done += chunk;
    }
    dataBytes_ += std::uint64_t(count) * 4;
    if (dataBytes_ > largestData)
        failed_ = true;  // beyond what a WAVE file can say
    return !failed_;
}

bool WavWriter::close()
{
    if (!file_)
        return false;
    std::uint8_t bytes[headerBytes];
    header(bytes, rate_, std::uint32_t(dataBytes_ > largestData ? largestData : dataBytes_));
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(bytes, 1, headerBytes, file_) != headerBytes)
        failed_ = true;
    if (std::fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
    return !failed_;
}
