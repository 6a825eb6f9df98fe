// A frame's drawing, gathered for WebGL: every vertex the program sends goes,
// already transformed to clip coordinates, into one array, and each run of
// vertices drawn with the same state into one draw command. The batch is
// handed to the browser in one piece (submitBatch) when the frame is
// presented, or earlier when a call must not overtake the drawing before it
// (clear, viewport, texture upload).
//
// Everything is triangles: quads arrive split in two, lines widened to a
// parallelogram (platform/web/gl_immediate.cpp). webgl.js reads these records
// field by field, so their layouts are fixed: 32-bit fields in this order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gl11 {

struct BatchVertex {
    float x, y, z, w;   // clip coordinates
    float r, g, b, a;   // colour
    float s, t;         // texture coordinates
    float fogDistance;  // distance from the eye (|z| in eye coordinates)
};
static_assert(sizeof(BatchVertex) == 11 * 4, "webgl.js reads 11 floats a vertex");

// What a run of triangles is drawn with. GL's own enum values, which WebGL
// shares; 0 where a feature is off.
struct DrawState {
    int32_t depthFunction;  // 0: no depth test
    int32_t blend;          // 1: blending on, with these factors (0 when off)
    int32_t blendSource;
    int32_t blendDestination;
    int32_t cullFace;                            // 0: no culling, else GL_FRONT, GL_BACK or GL_FRONT_AND_BACK
    int32_t texture;                             // -1: no texturing, else the texture's name
    int32_t minFilter, magFilter, wrapS, wrapT;  // the texture's parameters
    int32_t fogMode;                             // 0: no fog, else GL_LINEAR, GL_EXP or GL_EXP2
    float fogStart, fogEnd, fogDensity;

    bool operator==(const DrawState&) const = default;
};
static_assert(sizeof(DrawState) == 14 * 4, "webgl.js reads 14 fields a state");

struct DrawCommand {
    int32_t first;  // index of its first vertex in the batch
    int32_t count;  // a multiple of 3
    DrawState state;
};
static_assert(sizeof(DrawCommand) == 16 * 4, "webgl.js reads 16 fields a command");
static_assert(offsetof(DrawCommand, state) == 8, "the state follows first and count");

struct FrameBatch {
    std::vector<BatchVertex> vertices;
    std::vector<DrawCommand> draws;

    // Appends triangles, joining the last command when the state is the same.
    void add(const DrawState& state, const BatchVertex* triangles, int32_t count);
    void clear();
};

// Hands the current context's batch to WebGL and empties it.
void submitBatch();

}  // namespace gl11
