// WebGL's place in the GL layer's tests: every call the layer makes of it,
// kept in order.
#pragma once
#include "platform/web/gl_batch.h"

#include <cstdint>
#include <vector>

struct WebGlCall {
    enum Kind { open, viewport, clear, texture, draw } kind;
    std::vector<int32_t> numbers;             // the call's integer arguments, in order
    std::vector<float> colour;                // clear: the colour
    double depth = 0.0;                       // clear: the depth
    std::vector<gl11::BatchVertex> vertices;  // draw
    std::vector<gl11::DrawCommand> draws;     // draw
};

std::vector<WebGlCall>& webGlCalls();
