#include "webgl_recorder.h"

#include "platform/web/webgl_backend.h"

std::vector<WebGlCall>& webGlCalls()
{
    static std::vector<WebGlCall> calls;
    return calls;
}

namespace {

WebGlCall& record(WebGlCall::Kind kind, std::vector<int32_t> numbers)
{
    WebGlCall call{};
    call.kind = kind;
    call.numbers = std::move(numbers);
    webGlCalls().push_back(call);
    return webGlCalls().back();
}

}  // namespace

int32_t webglOpen(int32_t width, int32_t height, int32_t depthBits)
{
    record(WebGlCall::open, {width, height, depthBits});
    return 1;
}

void webglViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    record(WebGlCall::viewport, {x, y, width, height});
}

void webglClear(int32_t colour, int32_t depth, float red, float green, float blue, float alpha, double depthValue)
{
    WebGlCall& call = record(WebGlCall::clear, {colour, depth});
    call.colour = {red, green, blue, alpha};
    call.depth = depthValue;
}

void webglTexture(uint32_t name, int32_t width, int32_t height, const uint8_t*)
{
    record(WebGlCall::texture, {int32_t(name), width, height});
}

void webglDraw(const gl11::BatchVertex* vertices, int32_t vertexCount, const gl11::DrawCommand* draws,
               int32_t drawCount)
{
    WebGlCall& call = record(WebGlCall::draw, {});
    call.vertices.assign(vertices, vertices + vertexCount);
    call.draws.assign(draws, draws + drawCount);
}
