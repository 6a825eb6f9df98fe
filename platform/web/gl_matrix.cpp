// The matrix stacks: glMatrixMode, glLoadIdentity, glPushMatrix, glPopMatrix,
// glTranslatef, glRotatef and gluPerspective. Each operation multiplies the
// current matrix on the right, as OpenGL's do.
#include "platform/web/gl_context.h"

#include <cmath>
#include <numbers>

namespace gl11 {

Matrix identityMatrix() { return Matrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

Matrix operator*(const Matrix& left, const Matrix& right)
{
    Matrix product{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += left.m[k * 4 + row] * right.m[column * 4 + k];
            product.m[column * 4 + row] = sum;
        }
    return product;
}

std::array<float, 4> operator*(const Matrix& matrix, const std::array<float, 4>& vector)
{
    std::array<float, 4> result{};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            result[row] += matrix.m[k * 4 + row] * vector[k];
    return result;
}

namespace {

MatrixStack& currentStack()
{
    Context& gl = context();
    return gl.matrixMode == GL_PROJECTION ? gl.projection : gl.modelview;
}

void multiplyCurrent(const Matrix& by)
{
    Matrix& top = currentStack().top();
    top = top * by;
}

}  // namespace

}  // namespace gl11

using namespace gl11;

void glMatrixMode(GLenum mode)
{
    if (!outsidePrimitive())
        return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) {
        recordError(GL_INVALID_ENUM);
        return;
    }
    context().matrixMode = mode;
}

void glLoadIdentity()
{
    if (outsidePrimitive())
        currentStack().top() = identityMatrix();
}

void glPushMatrix()
{
    if (!outsidePrimitive())
        return;
    MatrixStack& stack = currentStack();
    if (stack.entries.size() >= stack.limit) {
        recordError(GL_STACK_OVERFLOW);
        return;
    }
    stack.entries.push_back(stack.top());
}

void glPopMatrix()
{
    if (!outsidePrimitive())
        return;
    MatrixStack& stack = currentStack();
    if (stack.entries.size() <= 1) {
        recordError(GL_STACK_UNDERFLOW);
        return;
    }
    stack.entries.pop_back();
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    if (!outsidePrimitive())
        return;
    Matrix translation = identityMatrix();
    translation.m[12] = x;
    translation.m[13] = y;
    translation.m[14] = z;
    multiplyCurrent(translation);
}

void glRotatef(GLfloat degrees, GLfloat x, GLfloat y, GLfloat z)
{
    if (!outsidePrimitive())
        return;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f)
        return;  // no axis: nothing turns
    x /= length;
    y /= length;
    z /= length;
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    Matrix rotation{{
        x * x * t + c,
        y * x * t + z * s,
        z * x * t - y * s,
        0,
        x * y * t - z * s,
        y * y * t + c,
        z * y * t + x * s,
        0,
        x * z * t + y * s,
        y * z * t - x * s,
        z * z * t + c,
        0,
        0,
        0,
        0,
        1,
    }};
    multiplyCurrent(rotation);
}

void gluPerspective(GLdouble fovY, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    if (!outsidePrimitive())
        return;
    const double halfAngle = fovY / 2.0 * std::numbers::pi / 180.0;
    const double depth = zFar - zNear;
    const double sine = std::sin(halfAngle);
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0)
        return;  // as GLU: a degenerate frustum leaves the matrix alone
    const double cotangent = std::cos(halfAngle) / sine;
    Matrix perspective{};
    perspective.m[0] = float(cotangent / aspect);
    perspective.m[5] = float(cotangent);
    perspective.m[10] = float(-(zFar + zNear) / depth);
    perspective.m[11] = -1.0f;
    perspective.m[14] = float(-2.0 * zNear * zFar / depth);
    multiplyCurrent(perspective);
}
