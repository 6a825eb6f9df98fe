// The state of the browser build's one OpenGL context, shared by the files
// of the GL layer (gl_matrix.cpp, gl_immediate.cpp, gl_state.cpp,
// gl_texture.cpp). Initial values are OpenGL's.
//
// Like OpenGL, the layer ignores a call with a bad argument, or one made
// between glBegin and glEnd that may not be made there, and keeps the first
// such error until it is read (the program never reads it; tests do).
#pragma once
#include "platform/web/gl11.h"
#include "platform/web/gl_batch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace gl11 {

// Column-major, as OpenGL keeps them: element [column * 4 + row].
struct Matrix {
    std::array<float, 16> m;
};

Matrix identityMatrix();
Matrix operator*(const Matrix& left, const Matrix& right);
std::array<float, 4> operator*(const Matrix& matrix, const std::array<float, 4>& vector);

// A stack whose top is the current matrix; `limit` entries at most.
struct MatrixStack {
    std::vector<Matrix> entries;
    std::size_t limit;

    explicit MatrixStack(std::size_t depthLimit) : entries{identityMatrix()}, limit(depthLimit) {}
    Matrix& top() { return entries.back(); }
    const Matrix& top() const { return entries.back(); }
};

// The smallest stacks OpenGL 1.1 allows.
constexpr std::size_t modelviewStackLimit = 32;
constexpr std::size_t projectionStackLimit = 2;

struct TextureObject {
    GLuint name;
    GLint minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLint magFilter = GL_LINEAR;
    GLint wrapS = GL_REPEAT;
    GLint wrapT = GL_REPEAT;
    bool hasImage = false;  // gluBuild2DMipmaps gave it its levels
};

// A vertex as it arrives: clip coordinates and what goes with them.
struct ArrivedVertex {
    std::array<float, 4> clip;
    std::array<float, 4> colour;
    std::array<float, 2> texCoord;
    float fogDistance;
};

struct Context {
    GLenum matrixMode = GL_MODELVIEW;
    MatrixStack modelview{modelviewStackLimit};
    MatrixStack projection{projectionStackLimit};

    // The current vertex attributes.
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::array<float, 2> texCoord{0.0f, 0.0f};
    std::array<float, 3> normal{0.0f, 0.0f, 1.0f};  // kept; without lighting it changes nothing

    // Capabilities. Lighting and normalisation are kept but not drawn: the
    // program switches lighting off once and never on.
    bool depthTest = false;
    bool blend = false;
    bool cullFace = false;
    bool texture2D = false;
    bool fog = false;
    bool lighting = false;
    bool normalize = false;

    GLenum blendSource = GL_ONE;
    GLenum blendDestination = GL_ZERO;
    GLenum depthFunction = GL_LESS;
    GLenum cullFaceMode = GL_BACK;
    GLenum shadeModel = GL_SMOOTH;
    GLenum fogMode = GL_EXP;
    float fogStart = 0.0f;
    float fogEnd = 1.0f;
    float fogDensity = 1.0f;
    GLenum perspectiveHint = GL_DONT_CARE;
    GLenum fogHint = GL_DONT_CARE;
    float lineWidth = 1.0f;
    std::array<float, 4> materialAmbient{0.2f, 0.2f, 0.2f, 1.0f};
    std::array<float, 4> materialDiffuse{0.8f, 0.8f, 0.8f, 1.0f};

    std::array<float, 4> clearColour{0.0f, 0.0f, 0.0f, 0.0f};
    double clearDepth = 1.0;
    std::array<GLint, 4> viewport{0, 0, 0, 0};  // the canvas's size once made

    // Texture objects; name 0 is the default one, there from the start.
    std::vector<TextureObject> textures{TextureObject{0}};
    GLuint boundTexture = 0;
    GLuint nextTextureName = 1;

    // Between glBegin and glEnd.
    bool insidePrimitive = false;
    GLenum primitive = 0;
    std::vector<ArrivedVertex> primitiveVertices;
    // Taken at glBegin: no call that changes it is allowed before glEnd.
    DrawState primitiveState{};

    GLenum error = GL_NO_ERROR;
    FrameBatch batch;
};

// The current context. resetContext starts a fresh one of the given canvas size.
Context& context();
void resetContext(GLsizei width, GLsizei height);

// Keeps the first error until takeError reads (and clears) it.
void recordError(GLenum error);
GLenum takeError();

// False, with GL_INVALID_OPERATION recorded, between glBegin and glEnd.
bool outsidePrimitive();

TextureObject* findTexture(GLuint name);

// Whether an enum argument is one of those a call takes.
inline bool oneOf(GLenum value, std::initializer_list<GLenum> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The state the next triangles are drawn with; lines are drawn unculled.
DrawState currentDrawState(bool forLines);

}  // namespace gl11
