#include "png_file.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t bitDepth = 8;
constexpr uint8_t colourTypeRgb = 2;
constexpr uint8_t filterUp = 2;      // each byte less the one above it
constexpr int compressionLevel = 3;  // most of level 9's size at a fraction of its time

void putBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// Length, type, data, then the CRC of type and data.
void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size)
{
    putBigEndian32(out, uint32_t(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    putBigEndian32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(4 + size))));
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgbRows)
{
    const size_t rowBytes = size_t(width) * 3;
    std::vector<uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgbRows + rowBytes * size_t(y);
        filtered.push_back(filterUp);
        for (size_t i = 0; i < rowBytes; ++i)
            filtered.push_back(uint8_t(row[i] - (y > 0 ? row[i - rowBytes] : 0)));
    }
    uLongf packedSize = compressBound(uLong(filtered.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), compressionLevel) != Z_OK)
        return false;

    std::vector<uint8_t> file(pngSignature, pngSignature + sizeof pngSignature);
    std::vector<uint8_t> header;
    putBigEndian32(header, uint32_t(width));
    putBigEndian32(header, uint32_t(height));
    header.insert(header.end(), {bitDepth, colourTypeRgb, 0, 0, 0});  // deflate, adaptive filters, no interlace
    putChunk(file, "IHDR", header.data(), header.size());
    putChunk(file, "IDAT", packed.data(), packedSize);
    putChunk(file, "IEND", nullptr, 0);

    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}
