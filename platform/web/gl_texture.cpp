// Texture objects: glGenTextures, glBindTexture, glTexParameteri and
// gluBuild2DMipmaps. Images are RGBA bytes with sides that are powers of
// two (the size the program's texture has); WebGL makes the mipmaps.
#include "platform/web/gl_context.h"
#include "platform/web/webgl_backend.h"

namespace gl11 {
namespace {

// GLU's own results.
constexpr GLint gluInvalidEnum = 100900;
constexpr GLint gluInvalidValue = 100901;

constexpr GLint maximumTextureSide = 4096;

bool powerOfTwo(GLint value) { return value > 0 && (value & (value - 1)) == 0; }

TextureObject& textureNamed(GLuint name)
{
    if (TextureObject* texture = findTexture(name))
        return *texture;
    context().textures.push_back(TextureObject{name});
    return context().textures.back();
}

}  // namespace
}  // namespace gl11

using namespace gl11;

void glGenTextures(GLsizei count, GLuint* names)
{
    if (!outsidePrimitive())
        return;
    if (count < 0) {
        recordError(GL_INVALID_VALUE);
        return;
    }
    Context& gl = context();
    for (GLsizei i = 0; i < count; ++i) {
        while (findTexture(gl.nextTextureName))
            ++gl.nextTextureName;
        names[i] = gl.nextTextureName++;
        gl.textures.push_back(TextureObject{names[i]});
    }
}

void glBindTexture(GLenum target, GLuint name)
{
    if (!outsidePrimitive())
        return;
    if (target != GL_TEXTURE_2D) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    textureNamed(name);  // a name first bound becomes a texture, as in OpenGL
    context().boundTexture = name;
}

void glTexParameteri(GLenum target, GLenum name, GLint value)
{
    if (!outsidePrimitive())
        return;
    if (target != GL_TEXTURE_2D) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    TextureObject& texture = textureNamed(context().boundTexture);
    const GLenum setting = GLenum(value);
    const bool valid = (name == GL_TEXTURE_MIN_FILTER &&
                        oneOf(setting, {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                        GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR})) ||
                       (name == GL_TEXTURE_MAG_FILTER && oneOf(setting, {GL_NEAREST, GL_LINEAR})) ||
                       ((name == GL_TEXTURE_WRAP_S || name == GL_TEXTURE_WRAP_T) &&
                        oneOf(setting, {GL_CLAMP, GL_REPEAT}));
    if (!valid) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    if (name == GL_TEXTURE_MIN_FILTER)
        texture.minFilter = value;
    else if (name == GL_TEXTURE_MAG_FILTER)
        texture.magFilter = value;
    else if (name == GL_TEXTURE_WRAP_S)
        texture.wrapS = value;
    else
        texture.wrapT = value;
}

GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format, GLenum type,
                        const void* data)
{
    if (target != GL_TEXTURE_2D || format != GL_RGBA || type != GL_UNSIGNED_BYTE ||
        (components != 4 && components != GLint(GL_RGBA)))
        return gluInvalidEnum;
    if (!powerOfTwo(width) || !powerOfTwo(height) || width > maximumTextureSide || height > maximumTextureSide || !data)
        return gluInvalidValue;
    if (!outsidePrimitive())
        return 0;
    // Drawing gathered so far was meant with the texture's old image.
    submitBatch();
    TextureObject& texture = textureNamed(context().boundTexture);
    texture.hasImage = true;
    webglTexture(texture.name, width, height, static_cast<const uint8_t*>(data));
    return 0;
}
