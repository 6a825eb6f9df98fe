// The logo texture as OpenGL holds it.
#include "display/logo.h"
#include "support/gl_test_display.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LogoTexture, HoldsTheTexelsWithMipmapsAndDefaultSettings)
{
    openTestDisplay();
    decodeLogo();
    placeLogo();
    createLogoTexture();

    ASSERT_NE(logoTexture, 0u);
    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(GLuint(value), logoTexture);

    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);

    // Level 0 is the texel buffer itself, with four components (alpha 0);
    // the mipmaps go down to 1 x 1 at level 10.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 1024);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 512);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &value);
    EXPECT_GT(value, 0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 10, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 1);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 10, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 1);

    std::vector<uint32_t> level0(std::size(logoTexels), 0xffffffffu);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, level0.data());
    int differences = 0;
    for (std::size_t i = 0; i < level0.size(); ++i)
        differences += level0[i] != logoTexels[i];
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
