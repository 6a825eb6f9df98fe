// The browser build's OpenGL 1.1 layer, its C++ half run natively: what it
// hands WebGL for what the program calls, with a recorder in WebGL's place.
#include "webgl_recorder.h"

#include "platform/web/gl11.h"
#include "platform/web/gl_batch.h"
#include "platform/web/gl_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

using gl11::BatchVertex;
using gl11::DrawCommand;

namespace {

constexpr int viewWidth = 800, viewHeight = 600;

class GlLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl11::resetContext(viewWidth, viewHeight);
        webGlCalls().clear();
    }

    // The frame so far, as WebGL receives it at the swap.
    WebGlCall present()
    {
        gl11::submitBatch();
        for (auto call = webGlCalls().rbegin(); call != webGlCalls().rend(); ++call)
            if (call->kind == WebGlCall::draw)
                return *call;
        return WebGlCall{};
    }

    static void quad(float size, float z = 0.0f)
    {
        glBegin(GL_QUADS);
        glVertex3f(-size, -size, z);
        glVertex3f(size, -size, z);
        glVertex3f(size, size, z);
        glVertex3f(-size, size, z);
        glEnd();
    }
};

// Pixels from the centre of the view.
std::array<double, 2> windowPosition(const BatchVertex& v)
{
    return {v.x / v.w * viewWidth / 2.0, v.y / v.w * viewHeight / 2.0};
}

TEST_F(GlLayer, VerticesArriveInClipCoordinatesThroughModelViewAndProjection)
{
    const double fovY = 70.0, aspect = double(viewWidth) / viewHeight, zNear = 0.01, zFar = 100.0;
    glMatrixMode(GL_PROJECTION);
    gluPerspective(fovY, aspect, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.5f, 0.0f, -5.0f);
    glRotatef(90.0f, 0.0f, 0.0f, 2.0f);  // the axis need not be of unit length
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, 100.0f);  // popped before drawing
    glPopMatrix();
    glBegin(GL_TRIANGLES);
    const float objects[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& p : objects)
        glVertex3f(p[0], p[1], p[2]);
    glEnd();
    WebGlCall frame = present();
    ASSERT_EQ(frame.vertices.size(), 3u);

    const double f = 1.0 / std::tan(fovY / 2.0 * std::numbers::pi / 180.0);
    for (int i = 0; i < 3; ++i) {
        // A quarter turn about z takes (x, y) to (-y, x); then the translation.
        const double ex = -objects[i][1] + 0.5, ey = objects[i][0], ez = objects[i][2] - 5.0;
        const BatchVertex& v = frame.vertices[std::size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_NEAR(v.x, f / aspect * ex, 1e-5);
        EXPECT_NEAR(v.y, f * ey, 1e-5);
        EXPECT_NEAR(v.z, -(zFar + zNear) / (zFar - zNear) * ez - 2.0 * zFar * zNear / (zFar - zNear), 1e-4);
        EXPECT_NEAR(v.w, -ez, 1e-5);
        EXPECT_NEAR(v.fogDistance, std::fabs(ez), 1e-5);
    }
}

TEST_F(GlLayer, DegenerateTransformsLeaveTheMatrixAlone)
{
    glMatrixMode(GL_PROJECTION);
    gluPerspective(70.0, 1.0, 1.0, 1.0);   // no depth
    gluPerspective(0.0, 1.0, 0.1, 10.0);   // no angle
    gluPerspective(70.0, 0.0, 0.1, 10.0);  // no width
    glMatrixMode(GL_MODELVIEW);
    glRotatef(45.0f, 0.0f, 0.0f, 0.0f);  // no axis
    glBegin(GL_TRIANGLES);
    glVertex3f(0.25f, 0.5f, -0.75f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glEnd();
    const BatchVertex v = present().vertices.at(0);
    EXPECT_EQ(std::vector<float>({v.x, v.y, v.z, v.w}), std::vector<float>({0.25f, 0.5f, -0.75f, 1.0f}));
    EXPECT_EQ(gl11::takeError(), GL_NO_ERROR);
}

TEST_F(GlLayer, QuadsSplitAlongTheirFirstDiagonalAndFlatShadingTakesTheLastColour)
{
    const float greys[4] = {0.1f, 0.9f, 0.8f, 0.3f};
    for (GLenum shading : {GL_SMOOTH, GL_FLAT}) {
        SetUp();
        glShadeModel(shading);
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            glColor4f(greys[i], greys[i], greys[i], 1.0f);
            glVertex3f(float(i), 0.0f, 0.0f);
        }
        glEnd();
        WebGlCall frame = present();
        ASSERT_EQ(frame.vertices.size(), 6u);
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::to_string(shading) + " vertex " + std::to_string(i));
            EXPECT_EQ(frame.vertices[std::size_t(i)].x, float(order[i]));
            EXPECT_EQ(frame.vertices[std::size_t(i)].r, shading == GL_FLAT ? greys[3] : greys[order[i]]);
        }
    }
}

TEST_F(GlLayer, VerticesShortOfAWholePrimitiveAreDropped)
{
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 5; ++i)
        glVertex3f(float(i), 0.0f, 0.0f);
    glEnd();
    glVertex3f(9.0f, 9.0f, 9.0f);  // outside glBegin and glEnd: nothing
    EXPECT_EQ(present().vertices.size(), 3u);
}

// Wide lines, as OpenGL draws them: widened across their shorter extent on
// the screen, by the line width in pixels at each end. The matrices are
// identities, so clip coordinates are the vertices themselves.
struct LineCase {
    const char* name;
    std::array<float, 3> from, to;
    bool widenedVertically;
};

TEST_F(GlLayer, WideLinesBecomeParallelogramsTheLineWidthAcross)
{
    const LineCase cases[] = {
        {"across", {-0.5f, 0.0f, 0.0f}, {0.5f, 0.1f, 0.0f}, true},
        {"up", {0.0f, -0.5f, 0.0f}, {0.1f, 0.5f, 0.0f}, false},
        // 0.3 across the 800-pixel view is 120 pixels, 0.35 up the 600-pixel one 105.
        {"slanting, more across", {0.0f, 0.0f, 0.0f}, {0.3f, 0.35f, 0.0f}, true},
    };
    for (const LineCase& line : cases) {
        SetUp();
        SCOPED_TRACE(line.name);
        glLineWidth(14.0f);
        glEnable(GL_CULL_FACE);
        glBegin(GL_LINES);
        glVertex3f(line.from[0], line.from[1], line.from[2]);
        glVertex3f(line.to[0], line.to[1], line.to[2]);
        glEnd();
        WebGlCall frame = present();
        ASSERT_EQ(frame.vertices.size(), 6u);
        ASSERT_EQ(frame.draws.size(), 1u);
        EXPECT_EQ(frame.draws[0].state.cullFace, 0) << "lines are never culled";
        // Corners: from - w/2, to - w/2, to + w/2, from + w/2 (triangles 0 1 2, 0 2 3).
        const BatchVertex corners[4] = {frame.vertices[0], frame.vertices[1], frame.vertices[2], frame.vertices[5]};
        for (auto [low, high] : {std::pair{0, 3}, std::pair{1, 2}}) {
            auto a = windowPosition(corners[low]), b = windowPosition(corners[high]);
            const int across = line.widenedVertically ? 1 : 0;
            EXPECT_NEAR(b[std::size_t(across)] - a[std::size_t(across)], 14.0, 1e-3);
            EXPECT_NEAR(b[std::size_t(1 - across)], a[std::size_t(1 - across)], 1e-3);
        }
    }
}

TEST_F(GlLayer, LinesAreCutAtTheNearPlane)
{
    // With identity matrices the near plane is z = -1.
    glBegin(GL_LINES);
    glColor3f(0.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex3f(0.0f, 0.5f, -3.0f);
    glVertex3f(0.0f, 0.0f, -2.0f);  // wholly beyond it: nothing
    glVertex3f(0.5f, 0.0f, -4.0f);
    glEnd();
    WebGlCall frame = present();
    ASSERT_EQ(frame.vertices.size(), 6u);
    for (const BatchVertex& v : frame.vertices)
        EXPECT_GE(v.z + v.w, -1e-6);
    // The far end now lies a third of the way along, its colour with it.
    EXPECT_NEAR(frame.vertices[1].z, -1.0f, 1e-6);
    EXPECT_NEAR(frame.vertices[1].r, 1.0f / 3.0f, 1e-6);
}

TEST_F(GlLayer, RunsOfTheSameStateAreDrawnTogether)
{
    quad(0.5f);
    quad(0.25f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    quad(0.5f);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 6.0f);
    glFogf(GL_FOG_END, 20.0f);
    quad(0.5f);
    WebGlCall frame = present();
    ASSERT_EQ(frame.draws.size(), 3u);
    EXPECT_EQ(frame.draws[0].first, 0);
    EXPECT_EQ(frame.draws[0].count, 12);
    gl11::DrawState plain{};
    plain.texture = -1;
    EXPECT_EQ(frame.draws[0].state, plain);
    EXPECT_EQ(frame.draws[1].first, 12);
    gl11::DrawState blended = plain;
    blended.blend = 1;
    blended.blendSource = GL_ONE_MINUS_SRC_ALPHA;
    blended.blendDestination = GL_SRC_ALPHA;
    EXPECT_EQ(frame.draws[1].state, blended);
    gl11::DrawState fogged = plain;
    fogged.depthFunction = GL_LEQUAL;
    fogged.cullFace = GL_FRONT;
    fogged.fogMode = GL_LINEAR;
    fogged.fogStart = 6.0f;
    fogged.fogEnd = 20.0f;
    fogged.fogDensity = 1.0f;
    EXPECT_EQ(frame.draws[2].state, fogged);
    EXPECT_EQ(frame.vertices.size(), 24u);
    EXPECT_TRUE(webGlCalls().size() == 1) << "one draw call a frame";
}

TEST_F(GlLayer, TexturingNeedsATextureWithAnImage)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glEnable(GL_TEXTURE_2D);
    quad(0.5f);  // no image yet: drawn untextured
    std::vector<uint8_t> texels(16 * 8 * 4, 0x80);
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 16, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()), 0);
    quad(0.5f);
    glDisable(GL_TEXTURE_2D);
    quad(0.5f);
    gl11::submitBatch();

    const auto& calls = webGlCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, WebGlCall::draw) << "what came before the image is drawn first";
    EXPECT_EQ(calls[0].draws.at(0).state.texture, -1);
    EXPECT_EQ(calls[1].kind, WebGlCall::texture);
    EXPECT_EQ(calls[1].numbers, (std::vector<int32_t>{int32_t(name), 16, 8}));
    ASSERT_EQ(calls[2].draws.size(), 2u);
    const gl11::DrawState& textured = calls[2].draws[0].state;
    EXPECT_EQ(textured.texture, int32_t(name));
    EXPECT_EQ(std::vector<int32_t>({textured.minFilter, textured.magFilter, textured.wrapS, textured.wrapT}),
              std::vector<int32_t>({GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT}));
    EXPECT_EQ(calls[2].draws[1].state.texture, -1);
}

TEST_F(GlLayer, ClearAndViewportComeAfterTheDrawingBeforeThem)
{
    quad(0.5f);
    glClearColor(0.3f, 0.2f, 0.1f, 2.0f);  // clamped to 1
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    quad(0.5f);
    glViewport(0, 0, 400, 300);
    glClear(GL_DEPTH_BUFFER_BIT);

    const auto& calls = webGlCalls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, WebGlCall::draw);
    EXPECT_EQ(calls[1].kind, WebGlCall::clear);
    EXPECT_EQ(calls[1].numbers, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(calls[1].colour, (std::vector<float>{0.3f, 0.2f, 0.1f, 1.0f}));
    EXPECT_EQ(calls[2].kind, WebGlCall::draw);
    EXPECT_EQ(calls[3].kind, WebGlCall::viewport);
    EXPECT_EQ(calls[3].numbers, (std::vector<int32_t>{0, 0, 400, 300}));
    EXPECT_EQ(calls[4].numbers, (std::vector<int32_t>{0, 1}));
}

// Calls OpenGL refuses: each is ignored and leaves its error.
struct RefusedCall {
    const char* name;
    std::function<void()> call;
    GLenum error;
};

TEST_F(GlLayer, RefusedCallsLeaveTheirErrorAndChangeNothing)
{
    const RefusedCall cases[] = {
        {"a 33rd model-view matrix",
         [] {
             for (int i = 0; i < 32; ++i)
                 glPushMatrix();
         },
         GL_STACK_OVERFLOW},
        {"a 3rd projection matrix",
         [] {
             glMatrixMode(GL_PROJECTION);
             glPushMatrix();
             glPushMatrix();
         },
         GL_STACK_OVERFLOW},
        {"popping the last matrix", [] { glPopMatrix(); }, GL_STACK_UNDERFLOW},
        {"a matrix mode not in the subset", [] { glMatrixMode(0x1702); }, GL_INVALID_ENUM},
        {"a primitive not in the subset", [] { glBegin(0x0009); }, GL_INVALID_ENUM},
        {"an unknown capability", [] { glEnable(0x1234); }, GL_INVALID_ENUM},
        {"a destination-only blend factor as source", [] { glBlendFunc(GL_SRC_COLOR, GL_ZERO); }, GL_INVALID_ENUM},
        {"a line no width", [] { glLineWidth(0.0f); }, GL_INVALID_VALUE},
        {"a negative fog density", [] { glFogf(GL_FOG_DENSITY, -1.0f); }, GL_INVALID_VALUE},
        {"an unknown fog mode", [] { glFogi(GL_FOG_MODE, 0x1234); }, GL_INVALID_ENUM},
        {"a negative viewport", [] { glViewport(0, 0, -1, 10); }, GL_INVALID_VALUE},
        {"clearing an unknown buffer", [] { glClear(0x1); }, GL_INVALID_VALUE},
        {"glEnd without glBegin", [] { glEnd(); }, GL_INVALID_OPERATION},
        {"a matrix pushed between glBegin and glEnd",
         [] {
             glBegin(GL_QUADS);
             glPushMatrix();
             glEnd();
         },
         GL_INVALID_OPERATION},
        {"a capability changed between glBegin and glEnd",
         [] {
             glBegin(GL_QUADS);
             glEnable(GL_BLEND);
             glEnd();
         },
         GL_INVALID_OPERATION},
    };
    for (const RefusedCall& refused : cases) {
        SetUp();
        SCOPED_TRACE(refused.name);
        refused.call();
        EXPECT_EQ(gl11::takeError(), refused.error);
        const gl11::Context& gl = gl11::context();
        EXPECT_LE(gl.modelview.entries.size(), gl11::modelviewStackLimit);
        EXPECT_LE(gl.projection.entries.size(), gl11::projectionStackLimit);
        EXPECT_FALSE(gl.blend);
        EXPECT_EQ(gl.lineWidth, 1.0f);
        EXPECT_EQ(gl.viewport[2], viewWidth);
        EXPECT_TRUE(webGlCalls().empty()) << "nothing reached WebGL";
    }
}

TEST_F(GlLayer, MipmapsAreRefusedForImagesTheLayerCannotTake)
{
    std::vector<uint8_t> texels(12 * 8 * 4);
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 12, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()), 100901);
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, nullptr), 100901);
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()), 100900);
    EXPECT_EQ(gluBuild2DMipmaps(0x0DE0, 4, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()), 100900);
    EXPECT_TRUE(webGlCalls().empty());
}

}  // namespace
