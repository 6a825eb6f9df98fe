// The logo bitmap and its way into the texel buffer: a tiny bitmap that shows
// every step, then the real embedded logo.
#include "assets/assets.h"
#include "display/logo.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

uint32_t readLittleEndian(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The bytes of a pixel word as they lie in memory.
std::array<uint8_t, 4> bytesOf(uint32_t word)
{
    std::array<uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &word, 4);
    return bytes;
}

}  // namespace

TEST(LogoDecoding, TinyBitmapLandsUprightInTheMiddleOfTheTexels)
{
    // 3 x 2 pixels, bottom row first, blue, green, red each. The first pixel
    // (bottom left) is 17, 34, 51; every other byte is distinct.
    constexpr int width = 3, height = 2;
    const std::array<unsigned char, width * height * 3> file{
        17, 34, 51, 1,  2,  3,  4,  5,  6,   // bottom row: left, middle, right
        7,  8,  9,  10, 11, 12, 13, 14, 15,  // top row
    };
    std::array<uint32_t, width * height> scratch{}, pixels{};
    decodeBitmapPixels(file.data(), width, height, scratch.data(), pixels.data());

    // The walk backwards puts the last pixel (top right) first.
    EXPECT_EQ(scratch[0], 0x0d0e0fu);
    EXPECT_EQ(scratch[5], 0x112233u);
    // Top row first, each left to right, red in the low byte.
    EXPECT_EQ(pixels,
              (std::array<uint32_t, 6>{0x07'08'09, 0x0a'0b'0c, 0x0d'0e'0f, 0x11'22'33, 0x01'02'03, 0x04'05'06}));
    EXPECT_EQ(bytesOf(pixels[3]), (std::array<uint8_t, 4>{51, 34, 17, 0}));

    // Into 7 x 6 texels: columns 2-4, rows 2-3, the bottom row first.
    constexpr int texelWidth = 7, texelHeight = 6;
    std::vector<uint32_t> texels(texelWidth * texelHeight, 0);
    placePixels(pixels.data(), width, height, texels.data(), texelWidth, texelHeight);
    for (int row = 0; row < texelHeight; ++row)
        for (int column = 0; column < texelWidth; ++column) {
            uint32_t texel = texels[std::size_t(row * texelWidth + column)];
            bool inside = row >= 2 && row <= 3 && column >= 2 && column <= 4;
            uint32_t expected = inside ? pixels[std::size_t((3 - row) * width + column - 2)] : 0;
            EXPECT_EQ(texel, expected) << "row " << row << " column " << column;
        }
    EXPECT_EQ(bytesOf(texels[2 * texelWidth + 2]), (std::array<uint8_t, 4>{51, 34, 17, 0}));
}

TEST(LogoDecoding, EmbeddedBitmapHasTheFixedLayout)
{
    ASSERT_EQ(logoBitmapSize, 398454u);
    EXPECT_EQ(logoBitmap[0], 'B');
    EXPECT_EQ(logoBitmap[1], 'M');
    struct Field {
        int offset, size;
        uint32_t value;
    };
    constexpr Field fields[] = {
        {2, 4, 398454}, {6, 4, 0},  {10, 4, 54},     {14, 4, 40},   {18, 4, 800},  {22, 4, 166}, {26, 2, 1},
        {28, 2, 24},    {30, 4, 0}, {34, 4, 398400}, {38, 4, 3780}, {42, 4, 3780}, {46, 4, 0},   {50, 4, 0},
    };
    for (const Field& field : fields)
        EXPECT_EQ(readLittleEndian(logoBitmap + field.offset, field.size), field.value)
            << "header field at offset " << field.offset;
}

TEST(LogoDecoding, RealLogoFillsTexelRows173To338AndColumns112To911)
{
    decodeLogo();
    placeLogo();
    auto fileWord = [](int offset) {
        return uint32_t(logoBitmap[offset]) << 16 | uint32_t(logoBitmap[offset + 1]) << 8 |
               uint32_t(logoBitmap[offset + 2]);
    };
    // The first pixel of the file (bottom left) and the last (top right).
    EXPECT_EQ(logoPixels[165 * 800 + 0], fileWord(54));
    EXPECT_EQ(logoTexels[173 * 1024 + 112], fileWord(54));
    EXPECT_EQ(logoPixels[0 * 800 + 799], fileWord(398451));
    EXPECT_EQ(logoTexels[338 * 1024 + 911], fileWord(398451));

    // File row i (counted from the bottom) is texel row 173 + i; all else zero.
    int mismatches = 0, strayTexels = 0, alphaSet = 0;
    for (int row = 0; row < 512; ++row)
        for (int column = 0; column < 1024; ++column) {
            uint32_t texel = logoTexels[row * 1024 + column];
            if (row >= 173 && row <= 338 && column >= 112 && column <= 911)
                mismatches += texel != fileWord(54 + ((row - 173) * 800 + column - 112) * 3);
            else
                strayTexels += texel != 0;
            alphaSet += texel >> 24 != 0;
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(strayTexels, 0);
    EXPECT_EQ(alphaSet, 0);
}

TEST(LogoDecoding, LogoIsCopperLettersOnBlack)
{
    decodeLogo();
    // The picture's edges are black, so it meets the texture's black surround
    // without a seam; the letters fill much of it in copper tones.
    int edgeInk = 0, copper = 0;
    for (int row = 0; row < logoHeight; ++row)
        for (int column = 0; column < logoWidth; ++column) {
            std::array<uint8_t, 4> rgba = bytesOf(logoPixels[row * logoWidth + column]);
            bool edge = row < 2 || row >= logoHeight - 2 || column < 2 || column >= logoWidth - 2;
            if (edge)
                edgeInk += rgba[0] + rgba[1] + rgba[2] != 0;
            copper += rgba[0] > 150 && rgba[0] > rgba[2] + 60;
        }
    EXPECT_EQ(edgeInk, 0);
    EXPECT_GT(copper, logoWidth * logoHeight / 4);
}
