// The logo: the embedded 24-bit bitmap decoded into a 1024 x 512 texture.
#pragma once
#include <cstdint>

constexpr int logoWidth = 800;
constexpr int logoHeight = 166;
constexpr int logoPixelOffset = 54;  // where the bitmap's pixels start
constexpr int logoTextureWidth = 1024;
constexpr int logoTextureHeight = 512;

// Pixel words: red in bits 0-7, green 8-15, blue 16-23, zero above, so that in
// memory the bytes read red, green, blue, 0.
extern uint32_t logoPixels[logoWidth * logoHeight];                // top row first
extern uint32_t logoTexels[logoTextureWidth * logoTextureHeight];  // bottom row first
extern uint32_t logoTexture;

// The embedded bitmap's pixels into logoPixels, top row first.
void decodeLogo();
// logoPixels into the middle of logoTexels, upright for OpenGL.
void placeLogo();
// The mipmapped texture from logoTexels, left bound to GL_TEXTURE_2D.
void createLogoTexture();

// The work of decodeLogo on any block of 24-bit pixels stored bottom row first,
// blue, green, red each, rows unpadded: a walk backwards from the last pixel
// into `scratch` (rows top to bottom, each right to left), then each row
// mirrored into `pixels`. Both hold width x height words.
void decodeBitmapPixels(const unsigned char* pixelData, int width, int height, uint32_t* scratch, uint32_t* pixels);

// The work of placeLogo: the picture (top row first) centred in the texel
// buffer, whose first row is the bottom one. Texels outside are left alone.
void placePixels(const uint32_t* pixels, int width, int height, uint32_t* texels, int texelWidth, int texelHeight);
