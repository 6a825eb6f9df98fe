// GDI32 and WGL in the browser: the one pixel format a WebGL canvas has
// (RGBA, double-buffered, with or without a depth buffer), the context
// made on the canvas, and the swap, which hands the frame's drawing to
// WebGL; the page shows it when the frame's callback returns.
#include "platform/web/gl_batch.h"
#include "platform/web/gl_context.h"
#include "platform/web/page.h"
#include "platform/web/webgl_backend.h"

#include <memory>
#include <vector>

namespace {

constexpr int onlyFormat = 1;
constexpr int32_t canvasDepthBits = 24;  // what WebGL gives when asked for a depth buffer

std::vector<std::unique_ptr<PlatformContext>> contexts;

}  // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    if (!dc || !request || !(request->dwFlags & PFD_SUPPORT_OPENGL) || request->iPixelType != PFD_TYPE_RGBA) {
        recordPlatformError("no pixel format of the canvas matches");
        return 0;
    }
    return onlyFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* request)
{
    if (!dc || !request || format != onlyFormat) {
        recordPlatformError("not a pixel format of the canvas");
        return FALSE;
    }
    dc->format = *request;
    dc->formatIndex = format;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc)
{
    if (!dc || dc->formatIndex != onlyFormat) {
        recordPlatformError("the window has no pixel format");
        return nullptr;
    }
    const int32_t depthBits = dc->format.cDepthBits > 0 ? canvasDepthBits : 0;
    if (!webglOpen(dc->width, dc->height, depthBits)) {
        recordPlatformError("WebGL is not available in this browser");
        return nullptr;
    }
    gl11::resetContext(dc->width, dc->height);
    contexts.push_back(std::make_unique<PlatformContext>(PlatformContext{dc}));
    return contexts.back().get();
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    // One canvas, one context: making it current changes nothing.
    return context == nullptr || (dc && context->window == dc) ? TRUE : FALSE;
}

BOOL SwapBuffers(HDC dc)
{
    if (!dc)
        return FALSE;
    gl11::submitBatch();
    webFramePresented();
    return TRUE;
}
