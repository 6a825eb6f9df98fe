// What the GL layer asks of the browser's WebGL. Implemented in webgl.js;
// the layer's tests put a recorder in its place.
#pragma once
#include "platform/web/gl_batch.h"

#include <cstdint>

extern "C" {

// Makes a WebGL context on the page's canvas, which is width x height;
// depthBits 0 asks for no depth buffer. 1 on success, 0 without WebGL.
int32_t webglOpen(int32_t width, int32_t height, int32_t depthBits);
void webglViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// Clears the colour buffer (colour != 0) and the depth buffer (depth != 0).
void webglClear(int32_t colour, int32_t depth, float red, float green, float blue, float alpha, double depthValue);
// Gives texture `name` its image, width x height RGBA bytes, bottom row first,
// with a full chain of mipmaps made from it.
void webglTexture(uint32_t name, int32_t width, int32_t height, const uint8_t* rgba);
// Draws the batch's triangles, command by command.
void webglDraw(const gl11::BatchVertex* vertices, int32_t vertexCount, const gl11::DrawCommand* draws,
               int32_t drawCount);
}
