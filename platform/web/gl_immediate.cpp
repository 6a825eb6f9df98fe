// Immediate mode: glBegin, the vertex attributes, glVertex3f and glEnd.
//
// Each vertex is taken through the model-view and projection matrices at
// once and kept with the current colour and texture coordinates. When a
// primitive is complete it goes into the frame's batch as triangles:
// - a triangle as it is;
// - a quad as the triangles (0, 1, 2) and (0, 2, 3), the split Mesa makes;
// - a line as a parallelogram `lineWidth` pixels across, widened vertically
//   when it runs more across the view than up it and sideways otherwise, as
//   OpenGL draws wide lines (WebGL draws only one pixel wide). It is first
//   cut at the near plane, so both ends are in front of the eye.
// Under flat shading every vertex takes the colour of the primitive's last.
// Vertices left over at glEnd, short of a whole primitive, are dropped.
#include "platform/web/gl_context.h"

#include <cmath>

namespace gl11 {
namespace {

int verticesPerPrimitive(GLenum primitive)
{
    switch (primitive) {
    case GL_LINES: return 2;
    case GL_TRIANGLES: return 3;
    case GL_QUADS: return 4;
    default: return 0;
    }
}

BatchVertex toBatch(const ArrivedVertex& v)
{
    return {v.clip[0],   v.clip[1],   v.clip[2],     v.clip[3],     v.colour[0],  v.colour[1],
            v.colour[2], v.colour[3], v.texCoord[0], v.texCoord[1], v.fogDistance};
}

ArrivedVertex between(const ArrivedVertex& a, const ArrivedVertex& b, float t)
{
    auto mix = [t](float from, float to) { return from + (to - from) * t; };
    ArrivedVertex v{};
    for (int i = 0; i < 4; ++i) {
        v.clip[std::size_t(i)] = mix(a.clip[std::size_t(i)], b.clip[std::size_t(i)]);
        v.colour[std::size_t(i)] = mix(a.colour[std::size_t(i)], b.colour[std::size_t(i)]);
    }
    v.texCoord = {mix(a.texCoord[0], b.texCoord[0]), mix(a.texCoord[1], b.texCoord[1])};
    v.fogDistance = mix(a.fogDistance, b.fogDistance);
    return v;
}

void emitTriangles(const BatchVertex* vertices, int32_t count)
{
    Context& gl = context();
    gl.batch.add(gl.primitiveState, vertices, count);
}

void emitTriangle(const std::vector<ArrivedVertex>& v)
{
    const BatchVertex triangle[3] = {toBatch(v[0]), toBatch(v[1]), toBatch(v[2])};
    emitTriangles(triangle, 3);
}

void emitQuad(const std::vector<ArrivedVertex>& v)
{
    const BatchVertex q[4] = {toBatch(v[0]), toBatch(v[1]), toBatch(v[2]), toBatch(v[3])};
    const BatchVertex triangles[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    emitTriangles(triangles, 6);
}

void emitLine(ArrivedVertex a, ArrivedVertex b)
{
    Context& gl = context();
    // Cut at the near plane, z = -w in clip coordinates.
    const float nearA = a.clip[2] + a.clip[3], nearB = b.clip[2] + b.clip[3];
    if (nearA < 0.0f && nearB < 0.0f)
        return;
    if (nearA < 0.0f)
        a = between(a, b, nearA / (nearA - nearB));
    else if (nearB < 0.0f)
        b = between(b, a, nearB / (nearB - nearA));
    if (a.clip[3] <= 0.0f || b.clip[3] <= 0.0f)
        return;

    const float width = float(gl.viewport[2]), height = float(gl.viewport[3]);
    if (width <= 0.0f || height <= 0.0f)
        return;
    const float dx = (b.clip[0] / b.clip[3] - a.clip[0] / a.clip[3]) * width;
    const float dy = (b.clip[1] / b.clip[3] - a.clip[1] / a.clip[3]) * height;
    const bool acrossMost = std::fabs(dx) >= std::fabs(dy);
    // Half the width in normalised device units along the axis it widens in.
    const float halfX = acrossMost ? 0.0f : gl.lineWidth / width;
    const float halfY = acrossMost ? gl.lineWidth / height : 0.0f;
    auto shifted = [halfX, halfY](const ArrivedVertex& v, float side) {
        BatchVertex out = toBatch(v);
        out.x += side * halfX * v.clip[3];
        out.y += side * halfY * v.clip[3];
        return out;
    };
    const BatchVertex corners[4] = {shifted(a, -1.0f), shifted(b, -1.0f), shifted(b, 1.0f), shifted(a, 1.0f)};
    const BatchVertex triangles[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    gl.batch.add(gl.primitiveState, triangles, 6);
}

void completePrimitive()
{
    Context& gl = context();
    auto& v = gl.primitiveVertices;
    if (gl.shadeModel == GL_FLAT)
        for (ArrivedVertex& vertex : v)
            vertex.colour = v.back().colour;
    if (gl.primitive == GL_TRIANGLES)
        emitTriangle(v);
    else if (gl.primitive == GL_QUADS)
        emitQuad(v);
    else
        emitLine(v[0], v[1]);
    v.clear();
}

}  // namespace
}  // namespace gl11

using namespace gl11;

void glBegin(GLenum mode)
{
    if (!outsidePrimitive())
        return;
    if (verticesPerPrimitive(mode) == 0) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    Context& gl = context();
    gl.insidePrimitive = true;
    gl.primitive = mode;
    gl.primitiveVertices.clear();
    gl.primitiveState = currentDrawState(mode == GL_LINES);
}

void glEnd()
{
    Context& gl = context();
    if (!gl.insidePrimitive) {
        recordError(GL_INVALID_OPERATION);
        return;
    }
    gl.insidePrimitive = false;
    gl.primitiveVertices.clear();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    Context& gl = context();
    if (!gl.insidePrimitive)
        return;  // outside glBegin and glEnd a vertex draws nothing
    const std::array<float, 4> eye = gl.modelview.top() * std::array<float, 4>{x, y, z, 1.0f};
    ArrivedVertex vertex{gl.projection.top() * eye, gl.colour, gl.texCoord, std::fabs(eye[2])};
    gl.primitiveVertices.push_back(vertex);
    if (int(gl.primitiveVertices.size()) == verticesPerPrimitive(gl.primitive))
        completePrimitive();
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) { context().colour = {red, green, blue, 1.0f}; }

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    context().colour = {red, green, blue, alpha};
}

void glTexCoord2f(GLfloat s, GLfloat t) { context().texCoord = {s, t}; }

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { context().normal = {x, y, z}; }
