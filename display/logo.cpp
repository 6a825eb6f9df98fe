#include "display/logo.h"

uint32_t logoPixels[logoWidth * logoHeight];
uint32_t logoTexels[logoTextureWidth * logoTextureHeight];
uint32_t logoTexture = 0;

void decodeLogo() {}
void placeLogo() {}
void createLogoTexture() {}
