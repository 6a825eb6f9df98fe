#include "wav_file.h"

#include <vector>

namespace {

constexpr uint32_t headerBytes = 44;
constexpr uint32_t riffSizeAt = 4;
constexpr uint32_t dataSizeAt = 40;
constexpr uint16_t formatPcm = 1;

void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, uint16_t(value));
    put16(out, uint16_t(value >> 16));
}

void put32At(WavFile& wav, long at, uint32_t value)
{
    std::vector<uint8_t> bytes;
    put32(bytes, value);
    if (std::fseek(wav.file, at, SEEK_SET) != 0 || std::fwrite(bytes.data(), 1, 4, wav.file) != 4)
        wav.failed = true;
}

}  // namespace

bool openWav(WavFile& wav, const std::string& path, uint32_t rate, uint16_t channels,
             uint16_t bitsPerSample)
{
    wav = WavFile{};
    wav.file = std::fopen(path.c_str(), "wb");
    if (!wav.file)
        return false;
    const uint16_t blockAlign = uint16_t(channels * bitsPerSample / 8);
    std::vector<uint8_t> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    put32(header, headerBytes - 8);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(header, 16);
    put16(header, formatPcm);
    put16(header, channels);
    put32(header, rate);
    put32(header, rate * blockAlign);
    put16(header, blockAlign);
    put16(header, bitsPerSample);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, 0);
    writeWav(wav, header.data(), uint32_t(header.size()));
    wav.dataBytes = 0;
    return !wav.failed;
}

void writeWav(WavFile& wav, const uint8_t* samples, uint32_t bytes)
{
    if (!wav.file || bytes > largestWavDataBytes - wav.dataBytes ||
        std::fwrite(samples, 1, bytes, wav.file) != bytes) {
        wav.failed = true;
        return;
    }
    wav.dataBytes += bytes;
}

bool closeWav(WavFile& wav)
{
    if (!wav.file)
        return false;
    put32At(wav, riffSizeAt, headerBytes - 8 + wav.dataBytes);
    put32At(wav, dataSizeAt, wav.dataBytes);
    if (std::fclose(wav.file) != 0)
        wav.failed = true;
    wav.file = nullptr;
    return !wav.failed;
}
