// The logo: the embedded 24-bit bitmap decoded into a 1024 x 512 texture.
#pragma once
#include <cstdint>

constexpr int logoWidth = 800;
constexpr int logoHeight = 166;
constexpr int logoTextureWidth = 1024;
constexpr int logoTextureHeight = 512;

extern uint32_t logoPixels[logoWidth * logoHeight];               // top row first
extern uint32_t logoTexels[logoTextureWidth * logoTextureHeight];  // bottom row first
extern uint32_t logoTexture;

void decodeLogo();
void placeLogo();
void createLogoTexture();
