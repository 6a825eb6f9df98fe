// Render state: capabilities, blending, depth, culling, shading, fog, hints,
// line width, material, and the clear and viewport calls, which are passed
// on to WebGL at once (after the drawing gathered before them).
#include "platform/web/gl_context.h"
#include "platform/web/webgl_backend.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace gl11 {
namespace {

struct Capability {
    GLenum name;
    bool Context::*flag;
};

constexpr std::array capabilities{
    Capability{GL_DEPTH_TEST, &Context::depthTest},
    Capability{GL_BLEND, &Context::blend},
    Capability{GL_CULL_FACE, &Context::cullFace},
    Capability{GL_TEXTURE_2D, &Context::texture2D},
    Capability{GL_FOG, &Context::fog},
    Capability{GL_LIGHTING, &Context::lighting},
    Capability{GL_NORMALIZE, &Context::normalize},
};

void setCapability(GLenum name, bool on)
{
    if (!outsidePrimitive())
        return;
    for (const Capability& capability : capabilities)
        if (capability.name == name) {
            context().*capability.flag = on;
            return;
        }
    recordError(GL_INVALID_ENUM);
}

// The factors OpenGL 1.1 takes on each side of glBlendFunc.
constexpr std::initializer_list<GLenum> sourceFactors{GL_ZERO,
                                                      GL_ONE,
                                                      GL_DST_COLOR,
                                                      GL_ONE_MINUS_DST_COLOR,
                                                      GL_SRC_ALPHA,
                                                      GL_ONE_MINUS_SRC_ALPHA,
                                                      GL_DST_ALPHA,
                                                      GL_ONE_MINUS_DST_ALPHA,
                                                      GL_SRC_ALPHA_SATURATE};
constexpr std::initializer_list<GLenum> destinationFactors{GL_ZERO,      GL_ONE,
                                                           GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                                           GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                                           GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};

constexpr GLbitfield clearableBuffers = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
// Accumulation and stencil: OpenGL 1.1 names them, the canvas has neither.
constexpr GLbitfield absentBuffers = 0x00000200 | 0x00000400;

float clamped(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace
}  // namespace gl11

using namespace gl11;

void glEnable(GLenum capability) { setCapability(capability, true); }

void glDisable(GLenum capability) { setCapability(capability, false); }

void glBlendFunc(GLenum source, GLenum destination)
{
    if (!outsidePrimitive())
        return;
    if (!oneOf(source, sourceFactors) || !oneOf(destination, destinationFactors)) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    context().blendSource = source;
    context().blendDestination = destination;
}

void glDepthFunc(GLenum function)
{
    if (!outsidePrimitive())
        return;
    if (function < GL_NEVER || function > GL_ALWAYS) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    context().depthFunction = function;
}

void glCullFace(GLenum face)
{
    if (!outsidePrimitive())
        return;
    if (!oneOf(face, {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK})) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    context().cullFaceMode = face;
}

void glShadeModel(GLenum model)
{
    if (!outsidePrimitive())
        return;
    if (model != GL_FLAT && model != GL_SMOOTH) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    context().shadeModel = model;
}

void glHint(GLenum target, GLenum mode)
{
    if (!outsidePrimitive())
        return;
    if (!oneOf(mode, {GL_DONT_CARE, GL_FASTEST, GL_NICEST})) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    // Kept only: fog is always worked out per fragment and texture
    // coordinates always interpolated with perspective.
    if (target == GL_PERSPECTIVE_CORRECTION_HINT)
        context().perspectiveHint = mode;
    else if (target == GL_FOG_HINT)
        context().fogHint = mode;
    else
        recordError(GL_INVALID_ENUM);
}

void glFogf(GLenum name, GLfloat value)
{
    if (!outsidePrimitive())
        return;
    Context& gl = context();
    switch (name) {
    case GL_FOG_DENSITY:
        if (value < 0.0f) {
            recordError(GL_INVALID_VALUE);
            return;
        }
        gl.fogDensity = value;
        return;
    case GL_FOG_START: gl.fogStart = value; return;
    case GL_FOG_END: gl.fogEnd = value; return;
    case GL_FOG_MODE: glFogi(name, GLint(value)); return;
    default: recordError(GL_INVALID_ENUM);
    }
}

void glFogi(GLenum name, GLint value)
{
    if (!outsidePrimitive())
        return;
    if (name != GL_FOG_MODE) {
        glFogf(name, GLfloat(value));
        return;
    }
    if (!oneOf(GLenum(value), {GL_LINEAR, GL_EXP, GL_EXP2})) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    context().fogMode = GLenum(value);
}

void glLineWidth(GLfloat width)
{
    if (!outsidePrimitive())
        return;
    if (!(width > 0.0f)) {
        recordError(GL_INVALID_VALUE);
        return;
    }
    context().lineWidth = width;
}

void glMaterialfv(GLenum face, GLenum name, const GLfloat* values)
{
    if (!oneOf(face, {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK}) ||
        !oneOf(name, {GL_AMBIENT, GL_DIFFUSE, GL_AMBIENT_AND_DIFFUSE})) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    if (!values)
        return;
    // One material for both faces: lighting, the only reader, stays off.
    const std::array<float, 4> colour{values[0], values[1], values[2], values[3]};
    if (name != GL_DIFFUSE)
        context().materialAmbient = colour;
    if (name != GL_AMBIENT)
        context().materialDiffuse = colour;
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!outsidePrimitive())
        return;
    if (width < 0 || height < 0) {
        recordError(GL_INVALID_VALUE);
        return;
    }
    submitBatch();
    context().viewport = {x, y, width, height};
    webglViewport(x, y, width, height);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    if (outsidePrimitive())
        context().clearColour = {clamped(red), clamped(green), clamped(blue), clamped(alpha)};
}

void glClearDepth(GLclampd depth)
{
    if (outsidePrimitive())
        context().clearDepth = std::clamp(depth, 0.0, 1.0);
}

// The frame's vertices go to WebGL in one batch; the page shows the frame
// when the animation-frame call returns, so there is nothing to wait for.
void glFlush()
{
    if (outsidePrimitive())
        submitBatch();
}

void glFinish() { glFlush(); }

void glClear(GLbitfield mask)
{
    if (!outsidePrimitive())
        return;
    if (mask & ~(clearableBuffers | absentBuffers)) {
        recordError(GL_INVALID_VALUE);
        return;
    }
    submitBatch();
    const Context& gl = context();
    webglClear((mask & GL_COLOR_BUFFER_BIT) != 0, (mask & GL_DEPTH_BUFFER_BIT) != 0, gl.clearColour[0],
               gl.clearColour[1], gl.clearColour[2], gl.clearColour[3], gl.clearDepth);
}
