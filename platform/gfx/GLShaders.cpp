/*
 * Turns Direct3D fixed-function device state into GLSL 3.30 program text. MakeShaderKey packs the
 * state that shapes the generated code into fixed words: vertex format, lighting, fog and alpha
 * test, then three words per texture stage. ShaderKeyHash lets these keys index a cache.
 * VertexShaderSource and FragmentShaderSource read only the key, so any state that changes the
 * code must be packed into it, while values such as matrices, colours and fog distances go through
 * uniforms. Fog uses the same formulas twice: as GLSL in the shared preamble and as the C++
 * FogFactor.
 */
#include "platform/gfx/GLShaders.h"

#include <cmath>
#include <functional>

namespace platform {

namespace {

// Word 0: vertex format.
constexpr std::uint32_t kRhw = 1u << 0, kNormal = 1u << 1, kDiffuse = 1u << 2, kSpecular = 1u << 3;
// The texture count sits in bits 4-7. MakeShaderKey shifts the vertex format's coordinate-set
// count in unmasked, and both generators read it back through a 0xF mask.
constexpr int kTexCountShift = 4; // 4 bits
// Word 1: lighting.
constexpr std::uint32_t kLighting = 1u << 0, kLight0 = 1u << 1, kColorVertex = 1u << 2, kLocalViewer = 1u << 3,
                        kNormalize = 1u << 4, kSpecularOn = 1u << 5;
// Each material source takes two bits at these shifts. It is cut with & 3 on the way in and read
// back with Field(w, shift, 3). Bit 6 of this word, set apart from the lighting bits, marks
// specular added after the stages.
constexpr int kDiffSrcShift = 8, kAmbSrcShift = 10, kSpecSrcShift = 12, kEmisSrcShift = 14;
// Word 2: fog. bits 0-1 mode, bit 2 table (else vertex), bit 3 range, bit 4 on, bit 5 the factor is the
// specular alpha, bit 6 table fog on the post-projection z of an orthographic projection.
constexpr std::uint32_t kFogTable = 1u << 2, kFogRange = 1u << 3, kFogOn = 1u << 4, kFogSpecular = 1u << 5,
                        kFogOrtho = 1u << 6;
// Word 3: alpha test function (0 = off).

std::uint32_t Field(std::uint32_t w, int shift, std::uint32_t mask) { return (w >> shift) & mask; }

} // namespace

// Folds the words in order, xor then multiply by a 64-bit prime, so keys equal under operator==
// always hash equal.
std::size_t ShaderKeyHash::operator()(const ShaderKey& k) const {
    std::size_t h = 1469598103934665603ull;
    for (auto w : k.words) h = (h ^ w) * 1099511628211ull;
    return h;
}

// The word layout built here is the one both generators decode. A new bit must go into a free
// position of the matching word and be read back there, or keys that need different code would
// collide in a cache.
ShaderKey MakeShaderKey(const DeviceState& st, unsigned bound) {
    ShaderKey k;
    const DWORD fvf = st.fvf;
    // Only the position type decides pre-transformed vertices. Those vertices skip lighting and
    // vertex fog below and keep their own screen coordinates.
    const bool rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    std::uint32_t w0 = 0;
    if (rhw) w0 |= kRhw;
    if (fvf & D3DFVF_NORMAL) w0 |= kNormal;
    if (fvf & D3DFVF_DIFFUSE) w0 |= kDiffuse;
    if (fvf & D3DFVF_SPECULAR) w0 |= kSpecular;
    const DWORD texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    w0 |= texCount << kTexCountShift;
    k.words[0] = w0;

    std::uint32_t w1 = 0;
    // For pre-transformed vertices every lighting bit stays zero even when D3DRS_LIGHTING is on,
    // so the vertex shader passes their colours through.
    if (!rhw && st.rs(D3DRS_LIGHTING)) {
        w1 |= kLighting;
        // Only light 0 is modelled, and only when it exists, is enabled and is directional.
        // Otherwise the shader keeps just the emissive and global ambient terms.
        if (!st.lights.empty() && st.lightEnabled[0] && st.lights[0].Type == D3DLIGHT_DIRECTIONAL) w1 |= kLight0;
        if (st.rs(D3DRS_COLORVERTEX)) {
            w1 |= kColorVertex;
            // Each source is cut to two bits. The vertex shader still falls back to the material
            // colour unless the source names colour 1 or 2 and the vertex format carries that
            // colour.
            w1 |= (st.rs(D3DRS_DIFFUSEMATERIALSOURCE) & 3) << kDiffSrcShift;
            w1 |= (st.rs(D3DRS_AMBIENTMATERIALSOURCE) & 3) << kAmbSrcShift;
            w1 |= (st.rs(D3DRS_SPECULARMATERIALSOURCE) & 3) << kSpecSrcShift;
            w1 |= (st.rs(D3DRS_EMISSIVEMATERIALSOURCE) & 3) << kEmisSrcShift;
        }
        if (st.rs(D3DRS_LOCALVIEWER)) w1 |= kLocalViewer;
        if (st.rs(D3DRS_NORMALIZENORMALS)) w1 |= kNormalize;
        if (st.rs(D3DRS_SPECULARENABLE)) w1 |= kSpecularOn;
    }
    // This sits outside the lighting block because the fragment shader's specular add applies to
    // unlit and pre-transformed vertices too.
    if (st.rs(D3DRS_SPECULARENABLE)) w1 |= 1u << 6; // specular added after the stages (lit or not)
    k.words[1] = w1;

    std::uint32_t w2 = 0;
    if (st.rs(D3DRS_FOGENABLE)) {
        DWORD table = st.rs(D3DRS_FOGTABLEMODE), vertex = st.rs(D3DRS_FOGVERTEXMODE);
        const D3DMATRIX& p = st.projection;
        // The projection counts as orthographic when its last column is (0,0,0,1). Then w stays 1
        // and carries no eye depth.
        const bool ortho = p._14 == 0 && p._24 == 0 && p._34 == 0 && p._44 == 1;
        // Table fog is chosen before vertex fog, and vertex fog is ignored for pre-transformed
        // vertices. Modes above D3DFOG_LINEAR count as none, which keeps the mode value, OR-ed in
        // directly, within bits 0-1.
        if (table != D3DFOG_NONE && table <= D3DFOG_LINEAR)
            w2 = kFogOn | kFogTable | table | (!rhw && ortho ? kFogOrtho : 0);
        else if (!rhw && vertex != D3DFOG_NONE && vertex <= D3DFOG_LINEAR)
            w2 = kFogOn | vertex | (st.rs(D3DRS_RANGEFOGENABLE) ? kFogRange : 0);
        else // no fog computed: the vertex's specular alpha is the factor (pre-transformed vertices bring it)
            w2 = kFogOn | kFogSpecular;
    }
    k.words[2] = w2;

    // The comparison function is cut to four bits, and zero means no alpha test. The fragment
    // shader emits a test only for values 1 to 8.
    k.words[3] = st.rs(D3DRS_ALPHATESTENABLE) ? (st.rs(D3DRS_ALPHAFUNC) & 0xF) : 0;

    for (int s = 0; s < kDrawnTextureStages; ++s) {
        const DWORD* t = st.stageStates[s];
        DWORD cop = t[D3DTSS_COLOROP];
        // Later stages keep all-zero words. The fragment shader therefore stops at the same stage,
        // because its colour op reads zero.
        if (cop == D3DTOP_DISABLE || cop == 0) break; // ends the cascade
        // Stage word 0 holds the colour op in bits 0-4, the alpha op in bits 5-9, the texcoord
        // index in bits 10-12 and the bound flag in bit 13. Words 1 and 2 hold the three colour
        // and the three alpha arguments, six bits each, argument i at bit 6*i.
        std::uint32_t* w = &k.words[4 + s * 3];
        w[0] = (cop & 0x1F) | ((t[D3DTSS_ALPHAOP] & 0x1F) << 5) | ((t[D3DTSS_TEXCOORDINDEX] & 7) << 10) |
               (((bound >> s) & 1u) << 13);
        w[1] = (t[D3DTSS_COLORARG0] & 0x3F) | ((t[D3DTSS_COLORARG1] & 0x3F) << 6) |
               ((t[D3DTSS_COLORARG2] & 0x3F) << 12);
        w[2] = (t[D3DTSS_ALPHAARG0] & 0x3F) | ((t[D3DTSS_ALPHAARG1] & 0x3F) << 6) |
               ((t[D3DTSS_ALPHAARG2] & 0x3F) << 12);
    }
    return k;
}

namespace {

// Preamble shared by both shaders. fogFactor mirrors the C++ FogFactor and compares mode with the
// D3DFOG values 1 (exp), 2 (exp2) and 3 (linear) that the key stores in bits 0-1 of word 2.
const char* kCommon = R"(#version 330 core
uniform vec3 uFog; // start, end, density
float fogFactor(int mode, float d, bool perVertex) {
    float f = 1.0;
    if (mode == 3) {
        // Start equal to end: vertex fog fogs everything, table fog what lies beyond.
        float range = uFog.y - uFog.x;
        f = range != 0.0 ? (uFog.y - d) / range : (perVertex ? 0.0 : (d < uFog.y ? 1.0 : 0.0));
    } else if (mode == 1) {
        f = exp(-d * uFog.z);
    } else if (mode == 2) {
        float x = d * uFog.z;
        f = exp(-x * x);
    }
    return clamp(f, 0.0, 1.0);
}
)";

std::string TexName(int i) { return "vTex" + std::to_string(i); }

} // namespace

// Declares attributes at fixed locations 0-3, with texture coordinates from location 4 up, plus
// every uniform whether used or not. Pre-transformed vertices return early after mapping pixels to
// clip space; other vertices go through world-view and projection, then lighting, then fog.
std::string VertexShaderSource(const ShaderKey& key) {
    const std::uint32_t w0 = key.words[0], w1 = key.words[1], w2 = key.words[2];
    const int texCount = static_cast<int>(Field(w0, kTexCountShift, 0xF));
    std::string s = kCommon;
    s += R"(layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
uniform mat4 uWorldView;
uniform mat4 uProj;
uniform mat3 uNormalMat;
uniform vec4 uRhwViewport;
uniform vec2 uPixelShift;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec4 uGlobalAmbient;
uniform vec4 uLightDiffuse, uLightSpecular, uLightAmbient;
uniform vec3 uLightDir;
out vec4 vDiffuse;
out vec4 vSpecular;
out float vFog;
)";
    for (int i = 0; i < texCount; ++i) {
        s += "layout(location = " + std::to_string(4 + i) + ") in vec2 aTex" + std::to_string(i) + ";\n";
        s += "out vec2 " + TexName(i) + ";\n";
    }
    s += "void main() {\n";
    for (int i = 0; i < texCount; ++i) s += "    " + TexName(i) + " = aTex" + std::to_string(i) + ";\n";
    // vFog starts at 1, meaning no fog. Each later assignment overrides it, so the last one that
    // applies wins.
    s += "    vFog = 1.0;\n";
    const std::string vertexDiffuse = (w0 & kDiffuse) ? "aDiffuse" : "vec4(1.0)";
    const std::string vertexSpecular = (w0 & kSpecular) ? "aSpecular" : "vec4(0.0)";
    // Without a specular colour in the vertex format there is no fog factor to take: no fog.
    if (w2 & kFogSpecular)
        s += std::string("    vFog = ") + ((w0 & kSpecular) ? "aSpecular.a" : "1.0") + ";\n";
    // MakeShaderKey never sets kFogTable together with kFogSpecular, so here z is the depth that
    // table fog converts per pixel.
    if ((w0 & kRhw) && (w2 & kFogTable)) s += "    vFog = aPos.z;\n"; // table fog from the given z
    if (w0 & kRhw) {
        // Adding 0.5 moves to pixel centres; for example x = 0 on a 640-wide viewport at origin 0
        // gives 2*0.5/640 - 1 ≈ -0.998. z maps 0..1 to -1..1, and multiplying by w = 1/rhw
        // restores perspective-correct interpolation.
        s += R"(    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;
    vec2 ndc = 2.0 * (aPos.xy + 0.5 - uRhwViewport.xy) / uRhwViewport.zw - 1.0;
    gl_Position = vec4(ndc, aPos.z * 2.0 - 1.0, 1.0) * w;
)";
        s += "    vDiffuse = " + vertexDiffuse + ";\n    vSpecular = " + vertexSpecular + ";\n}\n";
        return s;
    }
    // projectedZ is taken before clip.z is remapped, so orthographic table fog sees Direct3D's
    // 0..1 depth. The remap z*2 - w turns 0..w into -w..w, and uPixelShift is scaled by w so it
    // shifts by a fixed amount after the divide.
    s += R"(    vec4 pe = uWorldView * vec4(aPos.xyz, 1.0);
    vec4 clip = uProj * pe;
    float projectedZ = clip.w != 0.0 ? clip.z / clip.w : clip.z;
    // Direct3D depth 0..1, rows from the top, pixel centres on integers.
    clip.z = clip.z * 2.0 - clip.w;
    clip.x += clip.w * uPixelShift.x;
    clip.y = -clip.y + clip.w * uPixelShift.y;
    gl_Position = clip;
)";
    if (w1 & kLighting) {
        // Returns the material uniform unless colour vertex is on and the two-bit source names a
        // colour that the vertex format actually has.
        auto source = [&](int shift, const char* material) -> std::string {
            if (!(w1 & kColorVertex)) return material;
            std::uint32_t src = Field(w1, shift, 3);
            if (src == D3DMCS_COLOR1 && (w0 & kDiffuse)) return "aDiffuse";
            if (src == D3DMCS_COLOR2 && (w0 & kSpecular)) return "aSpecular";
            return material;
        };
        s += "    vec4 md = " + source(kDiffSrcShift, "uMatDiffuse") + ";\n";
        s += "    vec4 ma = " + source(kAmbSrcShift, "uMatAmbient") + ";\n";
        s += "    vec4 ms = " + source(kSpecSrcShift, "uMatSpecular") + ";\n";
        s += "    vec4 me = " + source(kEmisSrcShift, "uMatEmissive") + ";\n";
        // Without normals N is zero, so nl is 0 and only the emissive and ambient terms light the
        // vertex.
        s += "    vec3 N = " + std::string((w0 & kNormal) ? "uNormalMat * aNormal" : "vec3(0.0)") + ";\n";
        // The length test keeps a zero normal from dividing by zero.
        if (w1 & kNormalize) s += "    float nlen = length(N);\n    N = nlen > 0.0 ? N / nlen : N;\n";
        s += "    vec3 lit = me.rgb + ma.rgb * uGlobalAmbient.rgb;\n    vec3 spec = vec3(0.0);\n";
        // uLightDir goes straight into dot(N, uLightDir) and the half vector, so it is taken as
        // the eye-space direction toward the light.
        if (w1 & kLight0) {
            s += R"(    lit += ma.rgb * uLightAmbient.rgb;
    float nl = dot(N, uLightDir);
    if (nl > 0.0) {
        lit += md.rgb * uLightDiffuse.rgb * nl;
)";
            if (w1 & kSpecularOn) {
                // A local viewer points V from the vertex to the eye at the origin; a zero-length
                // position falls back to the fixed view direction.
                if (w1 & kLocalViewer)
                    s += "        float plen = length(pe.xyz);\n"
                         "        vec3 V = plen > 0.0 ? -pe.xyz / plen : vec3(0.0, 0.0, -1.0);\n";
                else
                    s += "        vec3 V = vec3(0.0, 0.0, -1.0);\n";
                // A power of zero or less yields full specular rather than passing it to pow; a
                // zero-length half vector is left unnormalized.
                s += R"(        vec3 H = V + uLightDir;
        float hlen = length(H);
        H = hlen > 0.0 ? H / hlen : H;
        float nh = max(dot(N, H), 0.0);
        float p = uMatPower > 0.0 ? pow(nh, uMatPower) : 1.0;
        spec = ms.rgb * uLightSpecular.rgb * p;
)";
            }
            s += "    }\n";
        }
        // Alpha comes from the chosen diffuse source, so colour-vertex diffuse alpha survives
        // lighting.
        s += "    vDiffuse = vec4(clamp(lit, 0.0, 1.0), clamp(md.a, 0.0, 1.0));\n";
        s += "    vSpecular = vec4(clamp(spec, 0.0, 1.0), 0.0);\n";
    } else {
        s += "    vDiffuse = " + vertexDiffuse + ";\n    vSpecular = " + vertexSpecular + ";\n";
    }
    // Only vertex fog computes the factor here, with w2 & 3 as its mode. For example, linear fog
    // with start 10 and end 110 at depth 60 gives (110 - 60) / 100 = 0.5.
    if ((w2 & kFogOn) && !(w2 & (kFogTable | kFogSpecular))) {
        // Vertex fog takes the distance in front of or behind the eye alike.
        s += std::string("    float fogDepth = ") + ((w2 & kFogRange) ? "length(pe.xyz)" : "abs(pe.z)") +
             ";\n";
        s += "    vFog = fogFactor(" + std::to_string(w2 & 3) + ", fogDepth, true);\n";
    } else if (w2 & kFogOrtho) {
        s += "    vFog = projectedZ;\n"; // an orthographic projection has no eye depth in w
    } else if (w2 & kFogTable) {
        s += "    vFog = pe.z;\n"; // eye depth, interpolated per pixel
    }
    s += "}\n";
    return s;
}

namespace {

// Picks a variable by the select bits, where any other selector reads temp, which stays vec4(0.0).
// Alpha replicate is wrapped before complement, so texture with both flags at stage 1 gives
// (vec4(1.0) - vec4(tex1.a)).rgb.
std::string ArgExpr(DWORD arg, int stage, bool alpha) {
    std::string base;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "diffuse"; break;
    case D3DTA_CURRENT: base = "current"; break;
    case D3DTA_TEXTURE: base = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: base = "uTFactor"; break;
    case D3DTA_SPECULAR: base = "specular"; break;
    default: base = "temp"; break;
    }
    if (arg & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
    if (arg & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
    return base + (alpha ? ".a" : ".rgb");
}

std::string OpExpr(DWORD op, const std::string& a0, const std::string& a1, const std::string& a2, int stage,
                   bool alpha) {
    const std::string one = alpha ? "1.0" : "vec3(1.0)";
    const std::string half = alpha ? "0.5" : "vec3(0.5)";
    const std::string tex = "tex" + std::to_string(stage);
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - " + half;
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - " + half + ") * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return a0 + " * " + a1 + " + (" + one + " - " + a0 + ") * " + a2;
    // The colour result is replicated across rgb; for example two arguments of (1, 0.5, 0.5) give
    // 4 * 0.25 = 1. The alpha channel just passes arg1.
    case D3DTOP_DOTPRODUCT3:
        if (alpha) return a1;
        return "vec3(clamp(dot(" + a1 + " - 0.5, " + a2 + " - 0.5) * 4.0, 0.0, 1.0))";
    default: return a1; // operations this layer does not model pass their first argument
    }
}

// Whether the operation reads the stage's texture through the arguments it uses or by its kind.
bool ReadsTexture(DWORD op, DWORD arg0, DWORD arg1, DWORD arg2) {
    // Select ops count only the argument they select, so a texture in the unused argument does not
    // count. The blend-texture-alpha ops always count because their factor is the stage texture's
    // alpha.
    auto tex = [](DWORD a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    switch (op) {
    case D3DTOP_SELECTARG1:
        return tex(arg1);
    case D3DTOP_SELECTARG2:
        return tex(arg2);
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return true;
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP:
        return tex(arg0) || tex(arg1) || tex(arg2);
    default:
        return tex(arg1) || tex(arg2);
    }
}

} // namespace

// Each keyed stage is unrolled into its own block, where texN, c and a are local and current
// carries the result forward. After the stages come the specular add, the fog blend and the alpha
// test, in that order, so fog also covers the added specular.
std::string FragmentShaderSource(const ShaderKey& key) {
    const std::uint32_t w0 = key.words[0], w1 = key.words[1], w2 = key.words[2], alphaFunc = key.words[3];
    const int texCount = static_cast<int>(Field(w0, kTexCountShift, 0xF));
    std::string s = kCommon;
    s += R"(in vec4 vDiffuse;
in vec4 vSpecular;
in float vFog;
uniform vec4 uTFactor;
uniform vec4 uFogColor;
uniform float uAlphaRef;
out vec4 oColor;
)";
    for (int i = 0; i < kDrawnTextureStages; ++i) s += "uniform sampler2D uTex" + std::to_string(i) + ";\n";
    for (int i = 0; i < texCount; ++i) s += "in vec2 " + TexName(i) + ";\n";
    s += R"(void main() {
    vec4 diffuse = vDiffuse;
    vec4 specular = vSpecular;
    vec4 current = diffuse;
    vec4 temp = vec4(0.0);
)";
    for (int st = 0; st < kDrawnTextureStages; ++st) {
        const std::uint32_t* w = &key.words[4 + st * 3];
        const DWORD cop = w[0] & 0x1F;
        // A zero colour op ends the stages exactly where MakeShaderKey's cascade ended.
        if (cop == 0) break;
        const DWORD aop = (w[0] >> 5) & 0x1F;
        const int coord = static_cast<int>((w[0] >> 10) & 7);
        const bool bound = (w[0] >> 13) & 1;
        const std::string tex = "tex" + std::to_string(st);
        s += "    {\n";
        // A coordinate index past the vertex format's sets samples at (0,0), and an unbound stage
        // reads opaque black.
        if (bound && coord < texCount)
            s += "        vec4 " + tex + " = texture(uTex" + std::to_string(st) + ", " + TexName(coord) + ");\n";
        else if (bound)
            s += "        vec4 " + tex + " = texture(uTex" + std::to_string(st) + ", vec2(0.0));\n";
        else
            s += "        vec4 " + tex + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
        auto ca = [&](int i) { return ArgExpr((w[1] >> (6 * i)) & 0x3F, st, false); };
        auto aa = [&](int i) { return ArgExpr((w[2] >> (6 * i)) & 0x3F, st, true); };
        // An operation that reads a texture none is bound for passes what comes in (the diffuse at stage 0).
        auto carg = [&](int i) { return DWORD((w[1] >> (6 * i)) & 0x3F); };
        auto aarg = [&](int i) { return DWORD((w[2] >> (6 * i)) & 0x3F); };
        if (!bound && ReadsTexture(cop, carg(0), carg(1), carg(2)))
            s += "        vec3 c = current.rgb;\n";
        else
            s += "        vec3 c = " + OpExpr(cop, ca(0), ca(1), ca(2), st, false) + ";\n";
        // Alpha falls back to current.a when the alpha op is disabled or zero, or when it reads a
        // texture that is not bound.
        if (aop == D3DTOP_DISABLE || aop == 0 || (!bound && ReadsTexture(aop, aarg(0), aarg(1), aarg(2))))
            s += "        float a = current.a;\n";
        else
            s += "        float a = " + OpExpr(aop, aa(0), aa(1), aa(2), st, true) + ";\n";
        // Clamping after every stage keeps ops such as ADD or MODULATE4X within 0..1 before the
        // next stage reads current.
        s += "        current = clamp(vec4(c, a), 0.0, 1.0);\n    }\n";
    }
    if (w1 & (1u << 6)) s += "    current.rgb = min(current.rgb + specular.rgb, vec3(1.0));\n";
    // Table fog converts the interpolated depth per pixel; vertex and specular-alpha fog already
    // carry the factor. f = 1 keeps the colour and f = 0 gives the fog colour.
    if (w2 & kFogOn) {
        if (w2 & kFogTable)
            s += "    float f = fogFactor(" + std::to_string(w2 & 3) + ", vFog, false);\n";
        else
            s += "    float f = vFog;\n";
        s += "    current.rgb = mix(uFogColor.rgb, current.rgb, f);\n";
    }
    if (alphaFunc) {
        static const char* cmp[] = {"", "false", "a8 < uAlphaRef", "a8 == uAlphaRef", "a8 <= uAlphaRef",
                                    "a8 > uAlphaRef", "a8 != uAlphaRef", "a8 >= uAlphaRef", "true"};
        // a8 rounds alpha onto the 0..255 scale that uAlphaRef is compared on; for example 0.5
        // gives floor(128.0) = 128. cmp is indexed by the D3DCMP value, so index 0 is never used.
        if (alphaFunc <= 8) {
            s += "    float a8 = floor(clamp(current.a, 0.0, 1.0) * 255.0 + 0.5);\n";
            s += std::string("    if (!(") + cmp[alphaFunc] + ")) discard;\n";
        }
    }
    s += "    oColor = current;\n}\n";
    return s;
}

// When start equals end, vertex fog returns 0, fully fogged, while table fog returns 1 only for
// depths nearer than end. For example, linear fog with start 0 and end 100 at depth 25 gives 0.75.
// Unknown modes give 1.
float FogFactor(DWORD mode, float d, float start, float end, float density, bool perVertex) {
    float f = 1.0f;
    if (mode == D3DFOG_LINEAR) {
        float range = end - start;
        f = range != 0.0f ? (end - d) / range : (perVertex ? 0.0f : (d < end ? 1.0f : 0.0f));
    } else if (mode == D3DFOG_EXP) {
        f = std::exp(-d * density);
    } else if (mode == D3DFOG_EXP2) {
        f = std::exp(-(d * density) * (d * density));
    }
    // Clamps to 0..1 like the GLSL clamp, so exp fog with a negative density cannot exceed 1.
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}

} // namespace platform
