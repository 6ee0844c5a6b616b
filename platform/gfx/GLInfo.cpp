/*
 * Reads the identity and limits of the current GL context into a GLInfo and turns them into
 * Direct3D 8 caps. It also provides two helpers used when presenting: the flipped blit rectangles
 * and a scan-line position estimated from vblank timing. QueryGLInfo must run with a context
 * current, and its result feeds FillGLCaps. FillGLCaps starts from the null device's caps and
 * narrows only the limits the context reports. A query that fails or returns zero leaves the
 * default that GLInfo declares.
 */
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gfx/GLInternal.h"
#include "platform/gfx/NullDevice.h"

namespace platform {

namespace {
// A null result from glGetString becomes an empty string, so the later substring searches still
// work.
std::string GLString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}
// Lowers both sides before searching, so "LLVMpipe" matches "llvmpipe".
bool Contains(const std::string& s, const char* what) {
    std::string a = s, b = what;
    std::transform(a.begin(), a.end(), a.begin(), ::tolower);
    std::transform(b.begin(), b.end(), b.begin(), ::tolower);
    return a.find(b) != std::string::npos;
}
} // namespace

GLInfo QueryGLInfo() {
    GLInfo info;
    info.vendor = GLString(GL_VENDOR);
    info.renderer = GLString(GL_RENDERER);
    info.version = GLString(GL_VERSION);
    GLint v = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    // A limit is stored only when the query gave a positive value; otherwise the GLInfo default,
    // such as 2048, stays.
    if (v > 0) info.maxTextureSize = v;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &v);
    if (v > 0) info.maxTextureUnits = v;
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        // Starting at 1 and taking the max means the result never drops below 1, which FillGLCaps
        // reads as no anisotropic filtering.
        GLfloat a = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
        info.maxAnisotropy = std::max(1.0f, a);
    }
    // Texture memory where the driver tells it (kilobytes); else the caller's constant.
    if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
        GLint kb = 0;
        glGetIntegerv(0x9049 /* GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX */, &kb);
        // Kilobytes are scaled to bytes and capped at the largest 32-bit unsigned value, so
        // 8,388,608 KB (8,589,934,592 bytes) reports 4,294,967,295.
        if (kb > 0) info.textureMemory = static_cast<unsigned>(std::min<long long>(kb * 1024LL, 0xFFFFFFFFLL));
    } else if (epoxy_has_gl_extension("GL_ATI_meminfo")) {
        // The ATI query writes four integers, so the array holds four; only the first is used.
        GLint kb[4] = {};
        glGetIntegerv(0x87FC /* TEXTURE_FREE_MEMORY_ATI */, kb);
        if (kb[0] > 0) info.textureMemory = static_cast<unsigned>(std::min<long long>(kb[0] * 1024LL, 0xFFFFFFFFLL));
    }
    // Drains any errors the queries raised, so later glGetError checks do not see them.
    while (glGetError() != GL_NO_ERROR) {
    }
    for (const char* sw : {"llvmpipe", "softpipe", "swrast", "software", "lavapipe", "swr"})
        if (Contains(info.renderer, sw)) info.software = true;
    return info;
}

void FillGLCaps(const GLInfo& info, bool canReadScanLine, D3DCAPS8* c) {
    // Only the device type, scan-line flag, texture limits, anisotropy and texture stages are
    // overridden below.
    FillNullCaps(c); // the feature set the layer implements; limits from the context below
    c->DeviceType = D3DDEVTYPE_HAL;
    if (canReadScanLine) c->Caps |= D3DCAPS_READ_SCANLINE;
    c->MaxTextureWidth = c->MaxTextureHeight = static_cast<DWORD>(info.maxTextureSize);
    c->MaxTextureRepeat = c->MaxTextureAspectRatio = static_cast<DWORD>(info.maxTextureSize);
    c->MaxAnisotropy = static_cast<DWORD>(info.maxAnisotropy);
    // Without anisotropy, its raster and filter flags are cleared so that applications do not
    // select it.
    if (info.maxAnisotropy <= 1.0f) {
        c->RasterCaps &= ~D3DPRASTERCAPS_ANISOTROPY;
        c->TextureFilterCaps &= ~(D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC);
    }
    // There are always 6 blend stages, but simultaneous textures are capped by the units: 16 units
    // gives 6, and 4 units gives 4.
    const DWORD units = static_cast<DWORD>(std::min(info.maxTextureUnits, 6));
    c->MaxTextureBlendStages = 6;
    c->MaxSimultaneousTextures = units;
}

BlitRects PresentBlit(const RECT* src, const RECT* dst, UINT bw, UINT bh, int ww, int wh) {
    RECT s{0, 0, static_cast<LONG>(bw), static_cast<LONG>(bh)};
    if (src) s = *src;
    RECT d{0, 0, ww, wh};
    if (dst) d = *dst;
    // Destination rows are mirrored against the window height. For a 600-line window and a full
    // destination, dy0 is 600 and dy1 is 0, which flips the image.
    BlitRects r{s.left, s.top, s.right, s.bottom, d.left, wh - d.top, d.right, wh - d.bottom, false};
    // Any size difference counts as a stretch; for example, a 640x480 buffer drawn into an 800x600
    // window.
    r.stretched = (s.right - s.left) != (d.right - d.left) || (s.bottom - s.top) != (d.bottom - d.top);
    return r;
}

bool EstimateRasterStatus(double now, double lastVblank, double period, unsigned visible, unsigned total,
                          D3DRASTER_STATUS* status) {
    // The !(period > 0) form also rejects NaN. Timing is refused when there are no blank lines,
    // when the clock runs backwards, or when the last vblank is more than 10 seconds old.
    if (!(period > 0) || visible == 0 || total <= visible || now < lastVblank || now - lastVblank > 10.0) return false;
    const double phase = std::fmod(now - lastVblank, period) / period; // 0 at the start of blanking
    const double blank = double(total - visible) / total;
    if (phase < blank) {
        status->InVBlank = TRUE;
        status->ScanLine = 0;
    } else {
        status->InVBlank = FALSE;
        // Example: with 525 total and 480 visible lines, blank is about 0.0857, and phase 0.5
        // gives (0.5-0.0857)*525 = 217. The clamp keeps results near the period's end at 479.
        status->ScanLine = std::min<unsigned>(visible - 1, static_cast<unsigned>((phase - blank) * total));
    }
    return true;
}

} // namespace platform
