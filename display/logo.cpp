#include "display/logo.h"

#include "assets/assets.h"
#include "platform/gl.h"

uint32_t logoPixels[logoWidth * logoHeight];
uint32_t logoTexels[logoTextureWidth * logoTextureHeight];
uint32_t logoTexture = 0;

namespace {

uint32_t logoScratch[logoWidth * logoHeight];

}  // namespace

void decodeBitmapPixels(const unsigned char* pixelData, int width, int height, uint32_t* scratch, uint32_t* pixels)
{
    const int count = width * height;
    // From the last pixel (top row, rightmost) back to the first.
    for (int o = (count - 1) * 3, next = 0; o >= 0; o -= 3, ++next)
        scratch[next] = uint32_t(pixelData[o]) << 16 | uint32_t(pixelData[o + 1]) << 8 | uint32_t(pixelData[o + 2]);
    for (int r = 0; r < height; ++r)
        for (int k = 0; k < width; ++k)
            pixels[r * width + k] = scratch[r * width + width - 1 - k];
}

void placePixels(const uint32_t* pixels, int width, int height, uint32_t* texels, int texelWidth, int texelHeight)
{
    const int left = (texelWidth - width) / 2;
    const int bottom = (texelHeight - height) / 2;
    for (int i = 0; i < height; ++i) {
        const uint32_t* row = pixels + (height - 1 - i) * width;
        uint32_t* texelRow = texels + (bottom + i) * texelWidth + left;
        for (int k = 0; k < width; ++k)
            texelRow[k] = row[k];
    }
}

void decodeLogo() { decodeBitmapPixels(logoBitmap + logoPixelOffset, logoWidth, logoHeight, logoScratch, logoPixels); }

void placeLogo() { placePixels(logoPixels, logoWidth, logoHeight, logoTexels, logoTextureWidth, logoTextureHeight); }

void createLogoTexture()
{
    glGenTextures(1, &logoTexture);
    glBindTexture(GL_TEXTURE_2D, logoTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, logoTextureWidth, logoTextureHeight, GL_RGBA, GL_UNSIGNED_BYTE, logoTexels);
}
