#include "gl_recording.h"

#include <cstddef>

// The GL's own entry points, reached past the wrappers below.
extern "C" {
void __real_glBegin(GLenum mode);
void __real_glVertex3f(GLfloat x, GLfloat y, GLfloat z);
void __real_glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void __real_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void __real_glClear(GLbitfield mask);
void __real_glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void __real_glFogf(GLenum name, GLfloat value);
void __real_glLoadIdentity();
void __real_glPushMatrix();
void __real_glPopMatrix();
void __real_glTranslatef(GLfloat x, GLfloat y, GLfloat z);
void __real_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void __real_glEnable(GLenum capability);
void __real_glDisable(GLenum capability);
void __real_glCullFace(GLenum mode);
void __real_glEnableClientState(GLenum array);
void __real_glDisableClientState(GLenum array);
void __real_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void __real_glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void __real_glDrawArrays(GLenum mode, GLint first, GLsizei count);
}

namespace {

RecordedFrame* recording = nullptr;
GLfloat currentColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The client's vertex arrays as the program set them (floats only: what the
// program sends).
struct ClientArray {
    bool enabled = false;
    GLint size = 0;
    GLsizei stride = 0;
    const GLfloat* floats = nullptr;
};
ClientArray vertexArray, colourArray;

ClientArray* clientArray(GLenum array)
{
    return array == GL_VERTEX_ARRAY ? &vertexArray : array == GL_COLOR_ARRAY ? &colourArray : nullptr;
}

void pointTo(ClientArray& array, GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    array.size = size;
    array.stride = stride ? stride : GLsizei(size * sizeof(GLfloat));
    array.floats = type == GL_FLOAT ? static_cast<const GLfloat*>(pointer) : nullptr;
}

const GLfloat* element(const ClientArray& array, GLint index)
{
    return reinterpret_cast<const GLfloat*>(reinterpret_cast<const char*>(array.floats) +
                                            std::ptrdiff_t(index) * array.stride);
}

// Independent primitives: a pair that follows another of its kind continues
// the same draw.
bool mergeable(GLenum mode)
{
    return mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES || mode == GL_QUADS;
}

void record(GlOp op, GLenum name = 0, GLfloat a = 0, GLfloat b = 0, GLfloat c = 0, GLfloat d = 0)
{
    recording->commands.push_back({op, name, {a, b, c, d}, 0, 0});
}

void recordVertex(GLfloat x, GLfloat y, GLfloat z);

void recordBegin(GLenum mode)
{
    std::vector<GlCommand>& commands = recording->commands;
    if (!commands.empty() && commands.back().op == GlOp::draw && commands.back().name == mode && mergeable(mode))
        return;
    GLint first = GLint(recording->positions.size() / 3);
    commands.push_back({GlOp::draw, mode, {}, first, 0});
}

void recordVertex(GLfloat x, GLfloat y, GLfloat z)
{
    recording->positions.insert(recording->positions.end(), {x, y, z});
    recording->colours.insert(recording->colours.end(), currentColour, currentColour + 4);
    ++recording->commands.back().count;
}

void setColour(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    currentColour[0] = red;
    currentColour[1] = green;
    currentColour[2] = blue;
    currentColour[3] = alpha;
}

// A draw from the client's arrays, written down vertex by vertex as if it
// had come between glBegin and glEnd.
void recordArrays(GLenum mode, GLint first, GLsizei count)
{
    if (!vertexArray.enabled || !vertexArray.floats || vertexArray.size != 3)
        return;
    const bool coloured = colourArray.enabled && colourArray.floats && colourArray.size == 4;
    recordBegin(mode);
    for (GLint i = first; i < first + count; ++i) {
        if (coloured) {
            const GLfloat* c = element(colourArray, i);
            setColour(c[0], c[1], c[2], c[3]);
        }
        const GLfloat* v = element(vertexArray, i);
        recordVertex(v[0], v[1], v[2]);
    }
}

}  // namespace

// What the program calls. Each passes the call on; during a recording it
// also writes it down.
extern "C" {

void __wrap_glBegin(GLenum mode)
{
    if (recording)
        recordBegin(mode);
    __real_glBegin(mode);
}

void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (recording)
        recordVertex(x, y, z);
    __real_glVertex3f(x, y, z);
}

void __wrap_glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
    if (recording)
        setColour(red, green, blue, 1.0f);
    __real_glColor3f(red, green, blue);
}

void __wrap_glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (recording)
        setColour(red, green, blue, alpha);
    __real_glColor4f(red, green, blue, alpha);
}

void __wrap_glClear(GLbitfield mask)
{
    if (recording)
        record(GlOp::clear, mask);
    __real_glClear(mask);
}

void __wrap_glClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (recording)
        record(GlOp::clearColor, 0, red, green, blue, alpha);
    __real_glClearColor(red, green, blue, alpha);
}

void __wrap_glFogf(GLenum name, GLfloat value)
{
    if (recording)
        record(GlOp::fog, name, value);
    __real_glFogf(name, value);
}

void __wrap_glLoadIdentity()
{
    if (recording)
        record(GlOp::loadIdentity);
    __real_glLoadIdentity();
}

void __wrap_glPushMatrix()
{
    if (recording)
        record(GlOp::pushMatrix);
    __real_glPushMatrix();
}

void __wrap_glPopMatrix()
{
    if (recording)
        record(GlOp::popMatrix);
    __real_glPopMatrix();
}

void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (recording)
        record(GlOp::translate, 0, x, y, z);
    __real_glTranslatef(x, y, z);
}

void __wrap_glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    if (recording)
        record(GlOp::rotate, 0, angle, x, y, z);
    __real_glRotatef(angle, x, y, z);
}

void __wrap_glEnable(GLenum capability)
{
    if (recording)
        record(GlOp::enable, capability);
    __real_glEnable(capability);
}

void __wrap_glDisable(GLenum capability)
{
    if (recording)
        record(GlOp::disable, capability);
    __real_glDisable(capability);
}

void __wrap_glCullFace(GLenum mode)
{
    if (recording)
        record(GlOp::cullFace, mode);
    __real_glCullFace(mode);
}

void __wrap_glEnableClientState(GLenum array)
{
    if (ClientArray* client = clientArray(array))
        client->enabled = true;
    __real_glEnableClientState(array);
}

void __wrap_glDisableClientState(GLenum array)
{
    if (ClientArray* client = clientArray(array))
        client->enabled = false;
    __real_glDisableClientState(array);
}

void __wrap_glVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    pointTo(vertexArray, size, type, stride, pointer);
    __real_glVertexPointer(size, type, stride, pointer);
}

void __wrap_glColorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    pointTo(colourArray, size, type, stride, pointer);
    __real_glColorPointer(size, type, stride, pointer);
}

void __wrap_glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (recording)
        recordArrays(mode, first, count);
    __real_glDrawArrays(mode, first, count);
}

}  // extern "C"

void startRecording(RecordedFrame* frame)
{
    frame->commands.clear();  // the arrays keep their room for the next recording
    frame->positions.clear();
    frame->colours.clear();
    glGetFloatv(GL_CURRENT_COLOR, currentColour);
    recording = frame;
}

void stopRecording() { recording = nullptr; }

void replayFrame(const RecordedFrame& frame)
{
    __real_glEnableClientState(GL_VERTEX_ARRAY);
    __real_glEnableClientState(GL_COLOR_ARRAY);
    __real_glVertexPointer(3, GL_FLOAT, 0, frame.positions.data());
    __real_glColorPointer(4, GL_FLOAT, 0, frame.colours.data());
    for (const GlCommand& command : frame.commands) {
        const GLfloat* v = command.values;
        switch (command.op) {
        case GlOp::clear: __real_glClear(command.name); break;
        case GlOp::clearColor: __real_glClearColor(v[0], v[1], v[2], v[3]); break;
        case GlOp::fog: __real_glFogf(command.name, v[0]); break;
        case GlOp::loadIdentity: __real_glLoadIdentity(); break;
        case GlOp::pushMatrix: __real_glPushMatrix(); break;
        case GlOp::popMatrix: __real_glPopMatrix(); break;
        case GlOp::translate: __real_glTranslatef(v[0], v[1], v[2]); break;
        case GlOp::rotate: __real_glRotatef(v[0], v[1], v[2], v[3]); break;
        case GlOp::enable: __real_glEnable(command.name); break;
        case GlOp::disable: __real_glDisable(command.name); break;
        case GlOp::cullFace: __real_glCullFace(command.name); break;
        case GlOp::draw: __real_glDrawArrays(command.name, command.first, command.count); break;
        }
    }
    __real_glDisableClientState(GL_COLOR_ARRAY);
    __real_glDisableClientState(GL_VERTEX_ARRAY);
}

std::size_t recordedVertices(const RecordedFrame& frame) { return frame.positions.size() / 3; }

std::size_t recordedDraws(const RecordedFrame& frame)
{
    std::size_t draws = 0;
    for (const GlCommand& command : frame.commands)
        draws += command.op == GlOp::draw ? 1 : 0;
    return draws;
}
