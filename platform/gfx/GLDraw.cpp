// The GL device's drawing: shader programs for the fixed-function state, render state, texture stages,
// vertex attributes, streamed user-pointer draws and WRAP0 expansion.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/D3DX.h"
#include "platform/gfx/GLDeviceImpl.h"

namespace platform::gldev {

// Any value not listed, D3DCMP_ALWAYS included, maps to GL_ALWAYS.
static GLenum CompareFunc(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Direct3D's saturating INCRSAT and DECRSAT clamp, as GL_INCR and GL_DECR do. Its INCR and DECR
// wrap, so they map to the _WRAP forms. Unknown ops keep the value.
static GLenum StencilOp(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// The BOTH* modes are resolved in ApplyState before this is called. Anything else unknown becomes
// GL_ONE.
static GLenum BlendFactor(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

static GLenum BlendEquation(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// MIRRORONCE is approximated by plain clamping. WRAP and unknown values repeat.
static GLenum AddressMode(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

// TRIANGLELIST and any unknown type fall to GL_TRIANGLES.
static GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Builds programs lazily, one per distinct key. A compile or link failure logs to stderr and
// returns nullptr without caching anything, so the same key is retried on its next draw and the
// draw fails with D3DERR_INVALIDCALL.
Program* GLDevice::ProgramFor(const ShaderKey& key) {
    auto it = programs_.find(key);
    if (it != programs_.end()) return &it->second;
    auto compile = [](GLenum type, const std::string& src) {
        GLuint sh = glCreateShader(type);
        const char* p = src.c_str();
        glShaderSource(sh, 1, &p, nullptr);
        glCompileShader(sh);
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            glGetShaderInfoLog(sh, sizeof log, nullptr, log);
            std::fprintf(stderr, "gfx: shader does not compile: %s\n%s\n", log, src.c_str());
            glDeleteShader(sh);
            // Zero is never a valid shader name, so it signals failure to the caller.
            return 0u;
        }
        return sh;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, VertexShaderSource(key));
    GLuint fs = compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return nullptr;
    }
    Program p;
    p.name = glCreateProgram();
    glAttachShader(p.name, vs);
    glAttachShader(p.name, fs);
    glLinkProgram(p.name);
    // The shaders are attached and linked, so deleting them here only flags them, and GL frees
    // them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p.name, sizeof log, nullptr, log);
        std::fprintf(stderr, "gfx: shader program does not link: %s\n", log);
        glDeleteProgram(p.name);
        return nullptr;
    }
    // glGetUniformLocation returns -1 for a uniform the linked program lacks or has optimised
    // away.
    auto loc = [&](const char* n) { return glGetUniformLocation(p.name, n); };
    p.worldView = loc("uWorldView"), p.proj = loc("uProj"), p.normalMat = loc("uNormalMat");
    p.rhwViewport = loc("uRhwViewport"), p.pixelShift = loc("uPixelShift");
    p.matDiffuse = loc("uMatDiffuse"), p.matAmbient = loc("uMatAmbient"), p.matSpecular = loc("uMatSpecular");
    p.matEmissive = loc("uMatEmissive"), p.matPower = loc("uMatPower"), p.globalAmbient = loc("uGlobalAmbient");
    p.lightDiffuse = loc("uLightDiffuse"), p.lightSpecular = loc("uLightSpecular");
    p.lightAmbient = loc("uLightAmbient"), p.lightDir = loc("uLightDir"), p.fog = loc("uFog");
    p.tfactor = loc("uTFactor"), p.fogColor = loc("uFogColor"), p.alphaRef = loc("uAlphaRef");
    // glUniform1i writes to the bound program, so the program is bound first. Each uTexN is
    // pointed at texture unit N once, since the binding never changes.
    glUseProgram(p.name);
    for (int i = 0; i < kDrawnTextureStages; ++i) {
        GLint l = loc(("uTex" + std::to_string(i)).c_str());
        if (l >= 0) glUniform1i(l, i);
    }
    // Stored only after a successful link, and a pointer into the map is returned.
    return &(programs_[key] = p);
}

// Unpacks D3DCOLOR's ARGB bytes into an RGBA vec4. For example, 0x80FF0000 gives (1, 0, 0, 0.502).
static void ColorUniform(GLint loc, D3DCOLOR c) {
    if (loc >= 0)
        glUniform4f(loc, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                    ((c >> 24) & 0xFF) / 255.0f);
}
static void ColorValueUniform(GLint loc, const D3DCOLORVALUE& c) {
    if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}

void GLDevice::ApplyUniforms(Program& p) {
    // World times view, in Direct3D's row-vector order.
    D3DXMATRIX world(state_.world), view(state_.view), wv;
    D3DXMatrixMultiply(&wv, &world, &view);
    if (p.worldView >= 0) glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &wv.m[0][0]);
    if (p.proj >= 0) glUniformMatrix4fv(p.proj, 1, GL_FALSE, &state_.projection.m[0][0]);
    if (p.normalMat >= 0) {
        // Normals go through the inverse transpose of the world-view matrix.
        D3DXMATRIX m3 = wv;
        // Zeroing the translation row and projective column leaves a pure 3x3 linear part, so the
        // inverse covers rotation and scale only.
        m3._41 = m3._42 = m3._43 = 0;
        m3._14 = m3._24 = m3._34 = 0;
        m3._44 = 1;
        D3DXMATRIX inv;
        // Stays the identity when the matrix is singular and cannot be inverted.
        float n[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        if (D3DXMatrixInverse(&inv, nullptr, &m3)) {
            // Row-major (inverse)^T uploaded as-is: GLSL reads it transposed, i.e. the inverse itself
            // acting on column vectors, which is n * inverse^T for Direct3D's row vectors.
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) n[r * 3 + c] = inv.m[c][r];
        }
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, n);
    }
    const D3DVIEWPORT8& vp = state_.viewport;
    // A zero viewport size is treated as 1, so the reciprocals below never divide by zero. For
    // example, 800 wide gives a shift of 0.00125.
    const float vw = vp.Width ? float(vp.Width) : 1.0f, vh = vp.Height ? float(vp.Height) : 1.0f;
    if (p.rhwViewport >= 0) glUniform4f(p.rhwViewport, float(vp.X), float(vp.Y), vw, vh);
    if (p.pixelShift >= 0) glUniform2f(p.pixelShift, 1.0f / vw, 1.0f / vh);
    const D3DMATERIAL8& m = state_.material;
    ColorValueUniform(p.matDiffuse, m.Diffuse);
    ColorValueUniform(p.matAmbient, m.Ambient);
    ColorValueUniform(p.matSpecular, m.Specular);
    ColorValueUniform(p.matEmissive, m.Emissive);
    if (p.matPower >= 0) glUniform1f(p.matPower, m.Power);
    ColorUniform(p.globalAmbient, state_.rs(D3DRS_AMBIENT));
    // Only the first light's values are sent.
    if (!state_.lights.empty()) {
        const D3DLIGHT8& l = state_.lights[0];
        ColorValueUniform(p.lightDiffuse, l.Diffuse);
        ColorValueUniform(p.lightSpecular, l.Specular);
        ColorValueUniform(p.lightAmbient, l.Ambient);
        if (p.lightDir >= 0) {
            // TransformNormal ignores the view's translation and turns the direction into view
            // space. After normalising, it is negated so that it points toward the light.
            D3DXVECTOR3 dir(l.Direction), dv;
            D3DXMATRIX v(state_.view);
            D3DXVec3TransformNormal(&dv, &dir, &v);
            D3DXVec3Normalize(&dv, &dv);
            glUniform3f(p.lightDir, -dv.x, -dv.y, -dv.z);
        }
    }
    if (p.fog >= 0)
        glUniform3f(p.fog, state_.rsFloat(D3DRS_FOGSTART), state_.rsFloat(D3DRS_FOGEND),
                    state_.rsFloat(D3DRS_FOGDENSITY));
    ColorUniform(p.tfactor, state_.rs(D3DRS_TEXTUREFACTOR));
    ColorUniform(p.fogColor, state_.rs(D3DRS_FOGCOLOR));
    // Only the low byte of the reference is used, and it is sent as a 0..255 value, not
    // normalised.
    if (p.alphaRef >= 0) glUniform1f(p.alphaRef, float(state_.rs(D3DRS_ALPHAREF) & 0xFF));
}

void GLDevice::ApplyState(bool hasDepth) {
    const DeviceState& s = state_;
    switch (s.rs(D3DRS_CULLMODE)) {
    case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_FRONT);
        break;
    default:
        // Rows run top-down here, which mirrors the winding: Direct3D's counter-clockwise is GL's clockwise.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glCullFace(GL_BACK);
        break;
    }
    // A depth test needs a depth attachment, so without one it stays off whatever ZENABLE says.
    // The stencil test below has the same requirement.
    const bool depthTest = hasDepth && s.rs(D3DRS_ZENABLE) != D3DZB_FALSE;
    if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(s.rs(D3DRS_ZFUNC)));
        glDepthMask(s.rs(D3DRS_ZWRITEENABLE) ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Without a depth test a pre-transformed vertex's z outside 0..1 is clamped, not clipped (skies,
    // overlays).
    if (!depthTest && (s.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW)
        glEnable(GL_DEPTH_CLAMP);
    else
        glDisable(GL_DEPTH_CLAMP);
    if (hasDepth && s.rs(D3DRS_STENCILENABLE)) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(s.rs(D3DRS_STENCILFUNC)), static_cast<GLint>(s.rs(D3DRS_STENCILREF) & 0xFF),
                      s.rs(D3DRS_STENCILMASK));
        glStencilOp(StencilOp(s.rs(D3DRS_STENCILFAIL)), StencilOp(s.rs(D3DRS_STENCILZFAIL)),
                    StencilOp(s.rs(D3DRS_STENCILPASS)));
        glStencilMask(s.rs(D3DRS_STENCILWRITEMASK));
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    if (s.rs(D3DRS_ALPHABLENDENABLE)) {
        glEnable(GL_BLEND);
        DWORD src = s.rs(D3DRS_SRCBLEND), dst = s.rs(D3DRS_DESTBLEND);
        // The BOTH modes set both factors from SRCBLEND alone, and DESTBLEND is ignored.
        if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
        if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
        glBlendFunc(BlendFactor(src), BlendFactor(dst));
        glBlendEquation(BlendEquation(s.rs(D3DRS_BLENDOP)));
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD cw = s.rs(D3DRS_COLORWRITEENABLE);
    // A target without alpha (X8R8G8B8) keeps alpha 1, so DESTALPHA blending reads 1 as on Direct3D.
    glColorMask((cw & D3DCOLORWRITEENABLE_RED) != 0, (cw & D3DCOLORWRITEENABLE_GREEN) != 0,
                (cw & D3DCOLORWRITEENABLE_BLUE) != 0, (cw & D3DCOLORWRITEENABLE_ALPHA) != 0 && TargetHasAlpha());
    switch (s.rs(D3DRS_FILLMODE)) {
    case D3DFILL_POINT: glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    case D3DFILL_WIREFRAME: glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    default: glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    }
}

// Walks the stages in order and stops at the first one whose COLOROP is DISABLE. A stage without a
// texture gets 0 bound and no bit, but later stages are still visited. Returns a bitmask of the
// textured stages, which feeds the shader key.
unsigned GLDevice::BindTextures() {
    unsigned bound = 0;
    for (int st = 0; st < kDrawnTextureStages; ++st) {
        const DWORD* t = state_.stageStates[st];
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        glActiveTexture(GL_TEXTURE0 + st);
        auto* tex = static_cast<GLTexture*>(dynamic_cast<MemoryTexture*>(state_.textures[st]));
        if (!tex) {
            glBindTexture(GL_TEXTURE_2D, 0);
            continue;
        }
        // Creates the GL texture if needed and uploads any levels marked dirty.
        tex->Name();
        bound |= 1u << st;
        SamplerKey k{t[D3DTSS_MINFILTER], t[D3DTSS_MAGFILTER], t[D3DTSS_MIPFILTER], t[D3DTSS_ADDRESSU],
                     t[D3DTSS_ADDRESSV],  t[D3DTSS_MAXANISOTROPY], t[D3DTSS_MIPMAPLODBIAS], t[D3DTSS_BORDERCOLOR]};
        // The sampler parameters are rewritten only when this stage's key changed since the last
        // draw.
        if (samplerValid_[st] && samplerKeys_[st] == k) continue;
        samplerKeys_[st] = k;
        samplerValid_[st] = true;
        GLuint sm = samplers_[st];
        // LINEAR, ANISOTROPIC and any higher filter value count as linear; POINT and NONE sample
        // nearest.
        const bool minLinear = k.minf == D3DTEXF_LINEAR || k.minf == D3DTEXF_ANISOTROPIC || k.minf > D3DTEXF_ANISOTROPIC;
        GLenum minf;
        // The mip filter chooses the mipmap mode: NONE uses no mipmaps, POINT takes the nearest
        // level, and anything else blends levels. For example, a LINEAR min filter with a LINEAR
        // mip filter gives GL_LINEAR_MIPMAP_LINEAR.
        if (k.mipf == D3DTEXF_NONE)
            minf = minLinear ? GL_LINEAR : GL_NEAREST;
        else if (k.mipf == D3DTEXF_POINT)
            minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else
            minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minf));
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER,
                            (k.magf == D3DTEXF_POINT || k.magf == D3DTEXF_NONE) ? GL_NEAREST : GL_LINEAR);
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(k.u)));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(k.v)));
        const D3DCOLOR b = k.border;
        const float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                                 ((b >> 24) & 0xFF) / 255.0f};
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        // The stage state holds the float bias as raw bits in a DWORD.
        glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, DwordToFloat(k.bias));
        // Set only where anisotropy is supported. The stage's MAXANISOTROPY is clamped into [1,
        // max], so 16 on a device with a limit of 8 gives 8; non-anisotropic filters get 1.
        if (info_.maxAnisotropy > 1.0f) {
            float a = 1.0f;
            if (k.minf == D3DTEXF_ANISOTROPIC || k.magf == D3DTEXF_ANISOTROPIC)
                a = std::clamp(static_cast<float>(k.aniso), 1.0f, info_.maxAnisotropy);
            glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, a);
        }
    }
    return bound;
}

// Uses fixed attribute slots: 0 position, 1 normal, 2 diffuse, 3 specular, 4..11 texture
// coordinates, with offsets in FVF order. For example, XYZ|NORMAL|DIFFUSE|TEX1 puts the position
// at 0, the normal at 12, the diffuse colour at 24 and tex0 at 28, with stride 36.
void GLDevice::SetupAttributes(DWORD fvf, UINT stride, std::size_t base) {
    std::size_t off = base;
    const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(off));
    off += rhw ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), reinterpret_cast<const void*>(off));
        off += 12;
    } else {
        glDisableVertexAttribArray(1);
        // A disabled array feeds the constant value set here: a zero normal, a white diffuse
        // colour and a black specular colour.
        glVertexAttrib3f(1, 0, 0, 0);
    }
    // The point size takes space in the vertex but is not passed to the shader.
    if (fvf & D3DFVF_PSIZE) off += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        glEnableVertexAttribArray(2);
        // D3DCOLOR is B, G, R, A in memory.
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(off));
        off += 4;
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 1, 1, 1, 1);
    }
    if (fvf & D3DFVF_SPECULAR) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(off));
        off += 4;
    } else {
        glDisableVertexAttribArray(3);
        glVertexAttrib4f(3, 0, 0, 0, 0);
    }
    const int texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // Every texture set is read as two floats, and slots beyond the FVF's count are disabled.
    for (int i = 0; i < 8; ++i) {
        if (i < texCount) {
            glEnableVertexAttribArray(4 + i);
            glVertexAttribPointer(4 + i, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                                  reinterpret_cast<const void*>(off));
            off += 8;
        } else {
            glDisableVertexAttribArray(4 + i);
        }
    }
}

// The order matters. The context is made current before any GL call, and BindTarget's depth result
// decides the depth and stencil state. Textures are bound before the program is chosen because the
// key includes the bound-stage mask, and uniforms follow glUseProgram because they go to the bound
// program.
HRESULT GLDevice::DrawSetup(bool* hasDepth) {
    if (!MakeCurrent()) return D3DERR_INVALIDDEVICE;
    if (FvfStride(state_.fvf) == 0) return D3DERR_INVALIDCALL;
    *hasDepth = BindTarget();
    ApplyState(*hasDepth);
    const unsigned bound = BindTextures();
    Program* p = ProgramFor(MakeShaderKey(state_, bound));
    if (!p) return D3DERR_INVALIDCALL;
    glUseProgram(p->name);
    ApplyUniforms(*p);
    glBindVertexArray(vao_);
    return D3D_OK;
}

// Leaves the buffer bound to target. When the data does not fit, capacity grows to the larger of
// the size and twice the old capacity, so 1500 bytes into a 1000-byte buffer gives 2000. Otherwise
// the same size is specified again to orphan the old storage before the data is written at offset
// 0.
GLuint GLDevice::Stream(GLenum target, GLuint& buffer, GLsizeiptr& capacity, const void* data, GLsizeiptr size) {
    if (!buffer) glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    if (size > capacity) {
        capacity = std::max<GLsizeiptr>(size, capacity * 2);
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW);
    } else {
        glBufferData(target, capacity, nullptr, GL_STREAM_DRAW); // orphan
    }
    glBufferSubData(target, 0, size, data);
    return buffer;
}

// Expansion applies only when WRAP0 sets U or V, the FVF has at least one texture set, and the
// primitive is a triangle type.
static bool WrapActive(const DeviceState& s, D3DPRIMITIVETYPE type) {
    const DWORD texCount = (s.fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    return (s.rs(D3DRS_WRAP0) & (D3DWRAP_U | D3DWRAP_V)) && texCount > 0 &&
           (type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN);
}

// Must follow the same order as SetupAttributes. For example, XYZRHW|DIFFUSE|SPECULAR gives 16 + 4
// + 4 = 24.
static std::size_t Tex0Offset(DWORD fvf) {
    std::size_t off = ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) off += 12;
    if (fvf & D3DFVF_PSIZE) off += 4;
    if (fvf & D3DFVF_DIFFUSE) off += 4;
    if (fvf & D3DFVF_SPECULAR) off += 4;
    return off;
}

// Triangle i's corners, as positions in the vertex sequence, for list, strip and fan.
static void TriangleCorners(D3DPRIMITIVETYPE type, UINT i, UINT c[3]) {
    // Odd strip triangles swap their first two corners to keep a consistent winding. For example,
    // triangle 1 uses 2, 1, 3.
    if (type == D3DPT_TRIANGLESTRIP) {
        c[0] = i, c[1] = i + 1, c[2] = i + 2;
        if (i & 1) std::swap(c[0], c[1]);
    } else if (type == D3DPT_TRIANGLEFAN) {
        // Every fan triangle shares vertex 0.
        c[0] = 0, c[1] = i + 1, c[2] = i + 2;
    } else {
        c[0] = 3 * i, c[1] = 3 * i + 1, c[2] = 3 * i + 2;
    }
}

// WRAP0: each triangle gets its own copies of its corners with u (and v) moved by whole units so that
// they interpolate the short way round the cylinder.
UINT GLDevice::ExpandWrapped(D3DPRIMITIVETYPE type, const std::uint8_t* vertices, UINT stride,
                             const std::uint16_t* indices, UINT indexCount, UINT vertexCount, int baseVertex) {
    const UINT seq = indices ? indexCount : vertexCount;
    // A list gives seq / 3 triangles; a strip or fan gives seq - 2 (5 vertices make 3), and 0 when
    // there are fewer than 3.
    const UINT tris = type == D3DPT_TRIANGLELIST ? seq / 3 : (seq >= 3 ? seq - 2 : 0);
    const DWORD wrap = state_.rs(D3DRS_WRAP0);
    const std::size_t t0 = Tex0Offset(state_.fvf);
    scratch_.resize(static_cast<std::size_t>(tris) * 3 * stride);
    for (UINT t = 0; t < tris; ++t) {
        UINT c[3];
        TriangleCorners(type, t, c);
        float uv[3][2];
        for (int k = 0; k < 3; ++k) {
            // In the indexed case, each index is offset by baseVertex before the vertex is read.
            const UINT v = indices ? UINT(indices[c[k]] + baseVertex) : c[k];
            std::uint8_t* dst = scratch_.data() + (static_cast<std::size_t>(t) * 3 + k) * stride;
            std::memcpy(dst, vertices + static_cast<std::size_t>(v) * stride, stride);
            // Only the first two floats of texture set 0 are adjusted.
            std::memcpy(uv[k], dst + t0, 8);
        }
        for (int axis = 0; axis < 2; ++axis) {
            if (!(wrap & (axis == 0 ? D3DWRAP_U : D3DWRAP_V))) continue;
            const float ref = uv[0][axis];
            for (int k = 1; k < 3; ++k) {
                float& x = uv[k][axis];
                // Each corner moves by whole units to within half a unit of corner 0. For example,
                // with a reference of 0.9, an x of 0.1 gives round(-0.8) = -1, so x becomes 1.1
                // and interpolation stays between 0.9 and 1.1.
                x -= std::round(x - ref);
            }
        }
        for (int k = 0; k < 3; ++k)
            std::memcpy(scratch_.data() + (static_cast<std::size_t>(t) * 3 + k) * stride + t0, uv[k], 8);
    }
    return tris;
}

void GLDevice::ClearWrapCache(bool deleteBuffers) {
    if (deleteBuffers)
        for (auto& [k, e] : wrapCache_) glDeleteBuffers(1, &e.buffer);
    wrapCache_.clear();
}

// Expanded vertices are always a plain triangle list with the same stride, so attributes start at
// offset 0 and nothing is drawn for zero triangles.
HRESULT GLDevice::DrawWrapped(D3DPRIMITIVETYPE type, const std::uint8_t* vertices, UINT stride,
                              const std::uint16_t* indices, UINT indexCount, UINT vertexCount, int baseVertex) {
    const UINT tris = ExpandWrapped(type, vertices, stride, indices, indexCount, vertexCount, baseVertex);
    if (tris == 0) return D3D_OK;
    Stream(GL_ARRAY_BUFFER, streamVb_, streamVbSize_, scratch_.data(), static_cast<GLsizeiptr>(scratch_.size()));
    SetupAttributes(state_.fvf, stride, 0);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(tris * 3));
    return D3D_OK;
}

// The wrapped path reads the buffer's system copy from start * stride and streams it, leaving the
// buffer's GL copy unused. The normal path first uploads any dirty range through Bind.
HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT prims) {
    Log("DrawPrimitive", {double(type), double(start), double(prims)});
    if (HRESULT hr = CheckStreamDraw(type, start, prims); FAILED(hr)) return hr;
    bool hasDepth;
    if (HRESULT hr = DrawSetup(&hasDepth); FAILED(hr)) return hr;
    auto* vb = static_cast<GLVertexBuffer*>(dynamic_cast<MemoryVertexBuffer*>(state_.stream));
    const UINT n = VerticesForPrimitives(type, prims);
    if (WrapActive(state_, type))
        return DrawWrapped(type, vb->data.data() + static_cast<std::size_t>(start) * state_.streamStride,
                           state_.streamStride, nullptr, 0, n, 0);
    vb->Bind();
    SetupAttributes(state_.fvf, state_.streamStride, 0);
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(start), static_cast<GLsizei>(n));
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                       UINT prims) {
    Log("DrawIndexedPrimitive",
        {double(type), double(minIndex), double(numVertices), double(startIndex), double(prims)});
    if (HRESULT hr = CheckIndexedDraw(type, startIndex, prims); FAILED(hr)) return hr;
    const UINT n = VerticesForPrimitives(type, prims);
    // The vertex and index buffers are taken from the state before DrawSetup and used on both
    // paths.
    auto* vb = static_cast<GLVertexBuffer*>(dynamic_cast<MemoryVertexBuffer*>(state_.stream));
    auto* ib = static_cast<GLIndexBuffer*>(dynamic_cast<MemoryIndexBuffer*>(state_.indices));
    bool hasDepth;
    if (HRESULT hr = DrawSetup(&hasDepth); FAILED(hr)) return hr;
    if (WrapActive(state_, type)) {
        // Differs from a cached key whenever either buffer's contents or any draw parameter that
        // affects the expansion changes.
        const WrapKey key{ib->Serial(), ib->version, vb->Serial(), vb->version, startIndex, n, state_.baseVertex,
                          state_.streamStride, state_.fvf, state_.rs(D3DRS_WRAP0), UINT(type)};
        auto it = wrapCache_.find(key);
        if (it == wrapCache_.end()) {
            // At 512 entries the whole cache is dropped, its buffers deleted, before the new entry
            // is added.
            if (wrapCache_.size() >= 512) ClearWrapCache(true);
            // The n indices from startIndex are expanded with baseVertex added. The vertex count
            // of 0 is unused because indices are given.
            const UINT tris = ExpandWrapped(type, vb->data.data(), state_.streamStride,
                                            reinterpret_cast<const std::uint16_t*>(ib->data.data()) + startIndex, n, 0,
                                            static_cast<int>(state_.baseVertex));
            WrapEntry e;
            e.vertices = static_cast<GLsizei>(tris * 3);
            glGenBuffers(1, &e.buffer);
            glBindBuffer(GL_ARRAY_BUFFER, e.buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scratch_.size()), scratch_.data(), GL_STATIC_DRAW);
            it = wrapCache_.emplace(key, e).first;
        }
        glBindBuffer(GL_ARRAY_BUFFER, it->second.buffer);
        SetupAttributes(state_.fvf, state_.streamStride, 0);
        // An expansion with no triangles is still cached but draws nothing.
        if (it->second.vertices) glDrawArrays(GL_TRIANGLES, 0, it->second.vertices);
        return D3D_OK;
    }
    vb->Bind();
    SetupAttributes(state_.fvf, state_.streamStride, 0);
    ib->Bind();
    // Indices are 16-bit, so the byte offset is startIndex * 2, and GL adds baseVertex to each
    // index.
    glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(n), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<std::size_t>(startIndex) * 2),
                             static_cast<GLint>(state_.baseVertex));
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT prims, const void* data, UINT stride) {
    Log("DrawPrimitiveUP", {double(type), double(prims), double(stride)});
    if (HRESULT hr = CheckUserDraw(type, prims, data, stride); FAILED(hr)) return hr;
    const UINT n = VerticesForPrimitives(type, prims);
    // A user-pointer draw unbinds the stream source and zeroes its stride before drawing.
    SafeRelease(state_.stream);
    state_.streamStride = 0;
    bool hasDepth;
    if (HRESULT hr = DrawSetup(&hasDepth); FAILED(hr)) return hr;
    if (WrapActive(state_, type))
        return DrawWrapped(type, static_cast<const std::uint8_t*>(data), stride, nullptr, 0, n, 0);
    // Exactly n vertices of the given stride are streamed, starting at offset 0.
    Stream(GL_ARRAY_BUFFER, streamVb_, streamVbSize_, data, static_cast<GLsizeiptr>(n) * stride);
    SetupAttributes(state_.fvf, stride, 0);
    glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(n));
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT prims,
                                         const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                         UINT stride) {
    Log("DrawIndexedPrimitiveUP", {double(type), double(minIndex), double(numVertices), double(prims),
                                   double(indexFormat), double(stride)});
    // Filled by the check with the largest index used, which bounds how many vertices must be
    // uploaded.
    std::uint32_t maxIndex = 0;
    if (HRESULT hr = CheckIndexedUserDraw(type, minIndex, numVertices, prims, indexData, indexFormat,
                                          vertexData, stride, &maxIndex);
        FAILED(hr))
        return hr;
    const UINT n = VerticesForPrimitives(type, prims);
    const auto* idx = static_cast<const std::uint16_t*>(indexData);
    SafeRelease(state_.stream);
    SafeRelease(state_.indices);
    bool hasDepth;
    if (HRESULT hr = DrawSetup(&hasDepth); FAILED(hr)) return hr;
    if (WrapActive(state_, type))
        return DrawWrapped(type, static_cast<const std::uint8_t*>(vertexData), stride, idx, n, 0, 0);
    // Vertices 0 through maxIndex are streamed, so maxIndex 99 at stride 32 sends 3200 bytes. The
    // n indices are read as 16-bit values, n * 2 bytes.
    Stream(GL_ARRAY_BUFFER, streamVb_, streamVbSize_, vertexData, static_cast<GLsizeiptr>(maxIndex + 1) * stride);
    SetupAttributes(state_.fvf, stride, 0);
    Stream(GL_ELEMENT_ARRAY_BUFFER, streamIb_, streamIbSize_, indexData, static_cast<GLsizeiptr>(n) * 2);
    glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(n), GL_UNSIGNED_SHORT, nullptr);
    return D3D_OK;
}

} // namespace platform::gldev
