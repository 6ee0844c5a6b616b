/*
 * Casts one model's shadow onto scenery. CDXShadowTarget collects receiver polygons with x
 * negated, shares corners that lie within a tiny distance and drops polygons whose normal has a
 * positive dot with the light direction. CDXShadow fits a box around the model across the sun
 * direction, clips each nearby receiver polygon to that box and turns it into coloured,
 * texture-mapped triangles: ground ones go into one set, occluder ones into per-slot runs. After
 * each build it renders the model's silhouette, seen from the sun, into a 256-pixel render target,
 * blurred through smaller targets by a factor that grows with ground distance; DrawReceivers and
 * DrawReceiverTriangles then lay that texture over the triangles. SetLightDirection must run
 * before BuildReceivers, because it sets the axes, box and clip planes and creates the ground
 * buffer.
 */
#include "engine/DXShadow.h"

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/SimModel.h"
#include "platform/gfx/D3DX.h"
#include "platform/gfx/Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

namespace {
Vector3 Sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 Add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 Mul(float s, const Vector3& a) {
    return {s * a.x, s * a.y, s * a.z};
}
float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Len(const Vector3& a) {
    return std::sqrt(Dot(a, a));
}
// Negates x. Receiver vertices are stored with x negated and are negated back when triangles are
// emitted; applying it twice gives the input.
Vector3 Mirror(const Vector3& a) {
    return {-a.x, a.y, a.z};
}
bool Finite(const Vector3& a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

constexpr DWORD kGroundFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Ground vertices carry one texture coordinate pair. Occluder vertices carry a second pair, filled
// by panorama.textureCoords.
constexpr DWORD kOccluderFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
// Capacity of the clip work arrays. ClipAndAppend drops corners that would go past it.
constexpr int kMaxClippedPolygon = 40;
// Smallest box side: a single shadow point or points on one line must not give a zero width.
constexpr float kMinWidth = 0.01f;
} // namespace

// ---------------------------------------------------------------- receivers

CDXShadowTarget::CDXShadowTarget()
    : vertices(new Vector3[kShadowMaxVertices]), polygons(new ShadowReceiverPolygon[kShadowMaxPolygons]) {}
CDXShadowTarget::~CDXShadowTarget() = default;

void CDXShadowTarget::SetLightDirection(const Vector3& d) {
    lightDirection = d;
    farLightPoint = Mul(400000.0f, d);
}

// Takes up to eight corners, ending at the first null. Any of these drops the polygon with nothing
// stored: a non-finite corner, fewer than three corners, a full polygon table, a degenerate first
// triangle, or a normal with a positive dot against lightDirection.
void CDXShadowTarget::AddPolygon(int kind, const Vector3* c0, const Vector3* c1, const Vector3* c2,
                                 const Vector3* c3, const Vector3* c4, const Vector3* c5, const Vector3* c6,
                                 const Vector3* c7) {
    const Vector3* given[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
    Vector3 m[8];
    int n = 0;
    while (n < 8 && given[n]) {
        m[n] = Mirror(*given[n]);
        if (!Finite(m[n])) return;
        ++n;
    }
    if (n < 3 || polygonCount >= kShadowMaxPolygons) return;
    // The normal comes from the first three corners only, so its sign follows their winding.
    Vector3 normal = Cross(Sub(m[1], m[0]), Sub(m[2], m[1]));
    float len = Len(normal);
    if (!(len > 1e-9f)) return; // corners on one line make no plane
    normal = Mul(1.0f / len, normal);
    if (Dot(normal, lightDirection) > 0) return;
    int index[8];
    int added = 0;
    for (int i = 0; i < n; ++i) {
        index[i] = -1;
        // Each corner is matched against every stored vertex within squared distance 1e-7 (about
        // 3.2e-4 units), so polygons sharing corners share vertex slots.
        for (int k = 0; k < vertexCount; ++k) {
            Vector3 d = Sub(vertices[k], m[i]);
            if (Dot(d, d) < 1e-7f) {
                index[i] = k;
                break;
            }
        }
        if (index[i] < 0) ++added;
    }
    // The room check runs before any vertex is written, so a polygon that doesn't fit leaves both
    // tables unchanged. `added` also counts corners repeated within this polygon.
    if (vertexCount + added >= kShadowMaxVertices) return;
    for (int i = 0; i < n; ++i)
        if (index[i] < 0) {
            // A corner repeated within this polygon is stored once.
            for (int k = 0; k < i; ++k)
                if (index[k] >= 0 &&
                    Dot(Sub(vertices[index[k]], m[i]), Sub(vertices[index[k]], m[i])) < 1e-7f)
                    index[i] = index[k];
            if (index[i] < 0) {
                vertices[vertexCount] = m[i];
                index[i] = vertexCount++;
            }
        }
    ShadowReceiverPolygon& p = polygons[polygonCount++];
    p.cornerCount = n;
    p.normal = normal;
    p.planeDistance = Dot(normal, vertices[index[0]]);
    p.kind = kind;
    // sunLevel is the projection on lightDirection of the corner farthest from a point 40000 units
    // along lightDirection. Because best starts at -1, corner 0 is always a candidate.
    // BuildReceivers compares sunLevel with the model's projection.
    const Vector3 sunPoint = Mul(40000.0f, lightDirection);
    float best = -1;
    for (int i = 0; i < n; ++i) {
        p.corners[i] = static_cast<std::uint16_t>(index[i]);
        Vector3 d = Sub(vertices[index[i]], sunPoint);
        float dd = Dot(d, d);
        if (dd > best) {
            best = dd;
            p.sunLevel = Dot(lightDirection, vertices[index[i]]);
        }
    }
}

// ---------------------------------------------------------------- blur levels

ShadowBlurLevels ShadowBlurWeights(float F) {
    // Maps blur factor F to additive weights for the four levels ComposeLevels draws. In each band
    // J runs from 0 to 1 and cross-fades one level into the next. fadingIn names the level fading
    // in, and passes is how many down-sampled targets DownSampleLevels must make. The peaks 255,
    // 85, 64 and 51 times the tap counts 1, 3, 4 and 5 of ComposeLevels each give about 255.
    ShadowBlurLevels b;
    auto byte = [](float v) { return std::clamp(static_cast<int>(v), 0, 255); };
    // A zero, negative or NaN factor keeps only the sharp level.
    if (!(F > 0.0001f)) {
        b.weight[0] = 255;
        return b;
    }
    // The factor 2.5006251 is the reciprocal of the band width 0.3999. Example: F = 0.2 gives J ≈
    // 0.4999, so weight 0 = 127 and weight 1 = 42.
    if (F <= 0.4f) {
        float J = (F - 0.0001f) * 2.5006251f;
        b.weight[0] = byte((1 - J) * 255);
        b.weight[1] = byte(J * 85);
        b.fadeIn = J, b.fadingIn = 1, b.passes = 1;
    } else if (F <= 0.6666f) {
        float J = (F - 0.4f) * 3.750938f;
        b.weight[1] = byte((1 - J) * 85);
        b.weight[2] = byte(J * 64);
        b.fadeIn = J, b.fadingIn = 2, b.passes = 2;
    } else {
        // The cap keeps factors past the band's end at full level 3: weight 3 = 51 and weight 2 =
        // 0.
        float J = std::min((F - 0.6666f) * 2.9994001f, 1.0f);
        b.weight[2] = byte((1 - J) * 64);
        b.weight[3] = byte(J * 51);
        b.fadeIn = J, b.fadingIn = 3, b.passes = 3;
    }
    return b;
}

// ---------------------------------------------------------------- shadow

CDXShadow::CDXShadow() {
    InitAngularBounds(&bounds);
    SetDefaultColour();
}

CDXShadow::~CDXShadow() = default;

// p1 = p2 = 0 make BlurFactor 0, so there is no blur. p3 = 0 turns off the distance fade in
// colourFor.
void CDXShadow::SetDefaultColour() {
    colour = 0x80000000u;
    intensity = 128;
    p1 = p2 = p3 = 0;
}

// Inputs are 0..1 fractions scaled to bytes and clamped. Only RGB is packed, since colourFor
// supplies each vertex's alpha byte from intensity. q1 and q2 shape BlurFactor, and q3 is the fade
// rate.
void CDXShadow::SetColour(float r, float g, float b, float inten, float q1, float q2, float q3) {
    auto ch = [](float v) { return static_cast<std::uint32_t>(std::clamp(v * 255.0f, 0.0f, 255.0f)); };
    colour = ch(r) << 16 | ch(g) << 8 | ch(b);
    intensity = std::clamp(inten * 255.0f, 0.0f, 255.0f);
    p1 = q1, p2 = q2, p3 = q3;
}

// Creates five render targets of 256, 256, 128, 64 and 32 pixels. Target 0 holds the finished
// shadow, target 1 the silhouette when blurring, and targets 2–4 the down-sampled levels. Existing
// targets are kept. If any target is missing afterwards, all are released, so targets[0] alone
// tells whether the set is usable.
void CDXShadow::CreateDeviceObjects() {
    Device* dev = Renderer.Device();
    if (!dev) return;
    const UINT sizes[5] = {256, 256, 128, 64, 32};
    for (int i = 0; i < 5; ++i) {
        if (targets[i]) continue;
        if (FAILED(dev->CreateTexture(sizes[i], sizes[i], 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, targets[i].Put())))
            targets[i] = nullptr;
    }
    // One missing target makes the texture unusable: none then.
    for (GfxTexture* t : targets)
        if (!t) {
            ReleaseDeviceObjects();
            break;
        }
}

void CDXShadow::ReleaseDeviceObjects() {
    for (GfxTextureRef& t : targets)
        t = nullptr;
}

// Builds an orthonormal frame: L is d with y and z negated, U is the horizontal axis perpendicular
// to L, and V = L × U. A zero d falls back to L = (0, 1, 0).
void CDXShadow::SetLightDirection(const Vector3& d) {
    Vector3 l{d.x, -d.y, -d.z};
    float ll = Len(l);
    L = ll > 1e-9f ? Mul(1.0f / ll, l) : Vector3{0, 1, 0};
    Vector3 u{-L.z, 0, L.x};
    float lu = Len(u);
    // The sun straight overhead leaves no horizontal axis: take the world's x.
    U = lu > 1e-5f ? Mul(1.0f / lu, u) : Vector3{1, 0, 0};
    V = Cross(L, U);
    uMin = vMin = 100000.0f;
    uMax = vMax = -100000.0f;
    // The box spans the model's kind-2 points projected on U and V. Both axes are first passed
    // through WorldToAxes with the attitude axes, so the points' own coordinates can be dotted
    // with them. With no model or no such point, the bounds stay inverted and the widths come out
    // at -250000; uvFor turns those into zero coordinates.
    if (model) {
        const Basis& b = model->attitude;
        Vector3 ua, va;
        WorldToAxes(&ua, &U, &b.axis[0], &b.axis[1], &b.axis[2]);
        WorldToAxes(&va, &V, &b.axis[0], &b.axis[1], &b.axis[2]);
        for (int i = 0; i < model->pointCount && i < SIM_POINT_ROOM; ++i) {
            const SimPoint& p = model->points[i];
            if (p.kind != 2) continue;
            Vector3 q{p.x, p.y, p.z};
            float pu = Dot(ua, q), pv = Dot(va, q);
            uMin = std::min(uMin, pu), uMax = std::max(uMax, pu);
            vMin = std::min(vMin, pv), vMax = std::max(vMax, pv);
        }
    }
    // Scaling multiplies about the model origin, not the box centre: a range 2..4 becomes 2.5..5.
    uMin *= 1.25f, uMax *= 1.25f, vMin *= 1.25f, vMax *= 1.25f;
    // Example: a u range of 2..2 becomes 2.5..2.5 after scaling, then 2.495..2.505 after widening.
    auto widen = [](float& lo, float& hi) {
        if (hi >= lo && hi - lo < kMinWidth) {
            float c = 0.5f * (lo + hi);
            lo = c - 0.5f * kMinWidth, hi = c + 0.5f * kMinWidth;
        }
    };
    widen(uMin, uMax);
    widen(vMin, vMax);
    uWidth = uMax - uMin;
    vWidth = vMax - vMin;
    // The four clip planes bound the box placed at position p. A point X is inside where U·X ≤
    // uMax + U·p, V·X ≥ vMin + V·p, U·X ≥ uMin + U·p and V·X ≤ vMax + V·p. ClipAndAppend keeps the
    // side where N·X - D ≤ 0.
    position = FlownModelPosition;
    const Vector3& p = position;
    clipNormal[0] = U, clipDistance[0] = uMax + Dot(U, p);
    clipNormal[1] = Mul(-1, V), clipDistance[1] = -(vMin + Dot(V, p));
    clipNormal[2] = Mul(-1, U), clipDistance[2] = -(uMin + Dot(U, p));
    clipNormal[3] = V, clipDistance[3] = vMax + Dot(V, p);
    // Buffers are attempted once, on the first call that finds a device. buffersTried_ stays set
    // after a failure, so a failed ground buffer is never retried and DrawReceivers draws nothing.
    if (!buffersTried_ && Renderer.Device()) {
        buffersTried_ = true;
        if (FAILED(Renderer.Device()->CreateVertexBuffer(kShadowSetVertices * sizeof(ShadowGroundVertex),
                                                         D3DUSAGE_WRITEONLY, kGroundFvf, D3DPOOL_MANAGED,
                                                         groundBuffer_.Put())))
            groundBuffer_ = nullptr;
        if (!targets[0]) CreateDeviceObjects();
    }
}

// Gives p1 at zero distance and approaches 1 as groundDistance grows, when p2 > 0. Example: p1 =
// 0.2, p2 = 0.1 and d = 10 give 1 - 0.8 * 0.368 ≈ 0.71, which falls in the last band of
// ShadowBlurWeights.
float CDXShadow::BlurFactor() const {
    return 1.0f - (1.0f - p1) * std::exp(-p2 * groundDistance);
}

// Clips one receiver polygon to the box planes and appends its fan triangles, with x negated back,
// to the ground set or to occluder slot occluderIndex. A corner index outside the vertex table
// drops the polygon.
void CDXShadow::ClipAndAppend(const CDXShadowTarget& t, const ShadowReceiverPolygon& poly, bool occluderSet,
                              int occluderIndex) {
    Vector3 a[kMaxClippedPolygon], b[kMaxClippedPolygon];
    int n = 0;
    for (int i = 0; i < poly.cornerCount && i < 8; ++i) {
        int k = poly.corners[i];
        if (k < 0 || k >= t.vertexCount) return;
        a[n++] = t.vertices[k];
    }
    // Each plane's pass keeps corners on the inner side and inserts the crossing point at s = dp /
    // (dp - dq) on each edge that changes side; dp = -1 and dq = 3 give s = 0.25. clippedCorners_
    // counts inserted points over the whole build. Once it reaches kShadowClipCorners - 1,
    // crossing edges add no point. Clipping stops when fewer than three corners remain.
    for (int plane = 0; plane < 4 && n >= 3; ++plane) {
        const Vector3& N = clipNormal[plane];
        const float D = clipDistance[plane];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vector3& P = a[i];
            const Vector3& Q = a[(i + 1) % n];
            float dp = Dot(N, P) - D, dq = Dot(N, Q) - D;
            if (dp <= 0 && m < kMaxClippedPolygon) b[m++] = P;
            if ((dp <= 0) != (dq <= 0) && m < kMaxClippedPolygon &&
                clippedCorners_ < kShadowClipCorners - 1) {
                ++clippedCorners_;
                float s = dp / (dp - dq);
                b[m++] = Add(P, Mul(s, Sub(Q, P)));
            }
        }
        std::copy(b, b + m, a);
        n = m;
    }
    if (n < 3) return;
    const Vector3& p = position;
    // Alpha is intensity. When |p3| ≥ 0.01 it decays exponentially with distance past fadeRadius
    // from the model position: intensity 128 with |p3| = 0.5 at 2 units past gives 128 * e^-1 ≈
    // 47. Only colour's RGB is kept.
    auto colourFor = [&](const Vector3& X) {
        float alpha = intensity;
        if (std::fabs(p3) >= 0.01f) {
            float dist = Len(Sub(X, p)) - fadeRadius;
            alpha = intensity * std::exp(-std::fabs(p3) * std::max(0.0f, dist));
        }
        alpha = std::clamp(alpha, 0.0f, 255.0f);
        return (colour & 0x00FFFFFFu) | static_cast<std::uint32_t>(alpha) << 24;
    };
    // u runs from 0 on the uMin plane to 1 on the uMax plane. v runs from 0 on the vMin plane to 1
    // on the vMax plane.
    auto uvFor = [&](const Vector3& X, float* u, float* v) {
        float ea = Dot(U, X) - (uMax + Dot(U, p));
        float eb = -Dot(V, X) + (vMin + Dot(V, p));
        *u = uWidth > 0 ? 1.0f + ea / uWidth : 0.0f;
        *v = vWidth > 0 ? -eb / vWidth : 0.0f;
    };
    // The bounds are the directions in which the camera sees the receivers, in the form of its view window.
    auto extendBounds = [&](const Vector3& device) {
        const Vector3 fromEye = Sub(device, Renderer.cameraPosition);
        ExtendAngularBoundsMirrored(&fromEye, &bounds);
    };
    // A clipped convex polygon stays convex, so fanning from corner 0 gives n - 2 triangles. A
    // full set ends this polygon's triangles and skips its groundDistance update.
    for (int k = 1; k + 1 < n; ++k) {
        const Vector3* tri[3] = {&a[0], &a[k], &a[k + 1]};
        if (!occluderSet) {
            if (ground.size() + 3 > static_cast<std::size_t>(kShadowSetVertices)) return;
            for (const Vector3* X : tri) {
                ShadowGroundVertex gv{};
                Vector3 d = Mirror(*X);
                gv.x = d.x, gv.y = d.y, gv.z = d.z;
                gv.colour = colourFor(*X);
                uvFor(*X, &gv.u, &gv.v);
                ground.push_back(gv);
                extendBounds(d);
            }
        } else {
            if (occluder.size() + 3 > static_cast<std::size_t>(kShadowSetVertices)) return;
            // A slot's firstVertex is set by its first triangle in the build; its later triangles
            // only raise the count.
            ShadowOccluderSlot& slot = (*panorama.occluders)[occluderIndex];
            if (slot.triangleCount == 0) slot.firstVertex = static_cast<int>(occluder.size());
            for (const Vector3* X : tri) {
                ShadowOccluderVertex ov{};
                Vector3 d = Mirror(*X);
                ov.x = d.x, ov.y = d.y, ov.z = d.z;
                ov.colour = colourFor(*X);
                uvFor(*X, &ov.u, &ov.v);
                if (panorama.textureCoords) panorama.textureCoords(occluderIndex, *X, &ov.pu, &ov.pv);
                occluder.push_back(ov);
                extendBounds(d);
            }
            ++slot.triangleCount;
        }
    }
    // groundDistance is the smallest distance, measured along L, from the model position raised by
    // heightOffset along attitude axis 1 to a ground polygon's plane. Example: normal (0, 1, 0),
    // planeDistance 0, L = (0, 1, 0) and Q.y = 5 give 5.
    if (!occluderSet) {
        float nl = Dot(poly.normal, L);
        // A receiver parallel to the sun ray has no distance along it.
        if (std::fabs(nl) > 1e-6f) {
            float h = model ? model->heightOffset : 0.0f;
            Vector3 Q = model ? Add(p, Mul(h, model->attitude.axis[1])) : p;
            float d = (Dot(poly.normal, Q) - poly.planeDistance) / nl;
            if (std::isfinite(d)) groundDistance = std::min(groundDistance, d);
        }
    }
}

// Rebuilds the receiver triangles for the current light and position, then the shadow texture.
// Per-build state is reset first, so a call that finds nothing leaves empty sets and hasReceivers
// at 0.
void CDXShadow::BuildReceivers(CDXShadowTarget* target) {
    ground.clear();
    occluder.clear();
    clippedCorners_ = 0;
    groundDistance = 100000.0f;
    InitAngularBounds(&bounds);
    hasReceivers = 0;
    const float h = model ? model->heightOffset : 0.0f;
    float half = 0.5f * std::sqrt(uWidth * uWidth + vWidth * vWidth);
    // fadeRadius is half the box diagonal combined with the height offset: widths 6 and 8 with h =
    // 0 give half = 5 and fadeRadius = 5.
    fadeRadius = std::sqrt(half * half + h * h);
    // Slot counts are cleared here because ClipAndAppend only increments them.
    if (panorama.occluders)
        for (ShadowOccluderSlot& s : *panorama.occluders)
            s.triangleCount = 0;
    if (!target || !model) return;
    const float R = model->contactRadius;
    const Vector3& p = position;
    for (int i = 0; i < target->polygonCount; ++i) {
        const ShadowReceiverPolygon& poly = target->polygons[i];
        // Skips a polygon when the model's projection on L is more than contactRadius below its
        // sunLevel. It also skips one whose signed plane distance from the model is R or more; the
        // negated compare skips NaN as well.
        if (Dot(L, p) - poly.sunLevel < -R) continue;
        if (!(Dot(poly.normal, p) - poly.planeDistance < R)) continue;
        // Kind 0 is ground. Kind k ≥ 2 feeds occluder slot k - 2, so kind 5 feeds slot 3. Kind 1
        // and negative kinds are not drawn.
        if (poly.kind == 0)
            ClipAndAppend(*target, poly, false, 0);
        else if (poly.kind >= 2) {
            const int occ = poly.kind - 2;
            // The occluder index comes from scenery data: only an existing slot receives.
            if (!panorama.occluders || occ >= static_cast<int>(panorama.occluders->size())) continue;
            ClipAndAppend(*target, poly, true, occ);
        }
    }
    if (ground.empty() && occluder.empty()) return;
    // When the overlapsView callback rejects the camera bounds, upload and rendering are skipped
    // and hasReceivers stays 0.
    if (panorama.overlapsView && !panorama.overlapsView(bounds)) return;
    Device* dev = Renderer.Device();
    // Only the bytes in use are locked and copied. A failed lock leaves the earlier buffer
    // contents.
    if (dev && groundBuffer_ && !ground.empty()) {
        BYTE* data = nullptr;
        const UINT bytes = static_cast<UINT>(ground.size() * sizeof(ShadowGroundVertex));
        if (SUCCEEDED(groundBuffer_->Lock(0, bytes, &data, 0)) && data) {
            std::memcpy(data, ground.data(), bytes);
            groundBuffer_->Unlock();
        }
    }
    if (dev && !occluder.empty()) {
        // The occluder buffer is created on first need and kept. A failure leaves it null, and
        // DrawReceiverTriangles then returns.
        if (!occluderBuffer_ && FAILED(dev->CreateVertexBuffer(
                                    kShadowSetVertices * sizeof(ShadowOccluderVertex), D3DUSAGE_WRITEONLY,
                                    kOccluderFvf, D3DPOOL_MANAGED, occluderBuffer_.Put())))
            occluderBuffer_ = nullptr;
        BYTE* data = nullptr;
        const UINT bytes = static_cast<UINT>(occluder.size() * sizeof(ShadowOccluderVertex));
        if (occluderBuffer_ && SUCCEEDED(occluderBuffer_->Lock(0, bytes, &data, 0)) && data) {
            std::memcpy(data, occluder.data(), bytes);
            occluderBuffer_->Unlock();
        }
    }
    // Adds the height offset back and clamps at zero before RenderShadowTexture reads it through
    // BlurFactor. With only occluders found, this is 100000 plus h.
    groundDistance += h;
    if (groundDistance < 0) groundDistance = 0;
    RenderShadowTexture();
    hasReceivers = 1;
}

// Draws a pre-transformed size × size quad starting at pixel -0.5, the Direct3D offset that puts
// texel centres on pixel centres. Its texture coordinates run 0..1, shifted by offU and offV.
// Callers set the texture and states.
void CDXShadow::DrawQuad(float size, float offU, float offV, float) {
    struct Q {
        float x, y, z, rhw, u, v;
    };
    const float a = -0.5f, b = size - 0.5f;
    const Q q[4] = {{a, a, 0, 1, 0 + offU, 0 + offV},
                    {b, a, 0, 1, 1 + offU, 0 + offV},
                    {a, b, 0, 1, 0 + offU, 1 + offV},
                    {b, b, 0, 1, 1 + offU, 1 + offV}};
    Device* dev = Renderer.Device();
    dev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Q));
}

// Saves the caller's render target, depth surface and viewport, renders, then restores them.
// Without blur the silhouette goes straight into target 0. With blur it goes into target 1, and
// ComposeLevels writes target 0.
void CDXShadow::RenderShadowTexture() {
    Device* dev = Renderer.Device();
    if (!dev || !targets[0] || !model) return;
    const float F = BlurFactor();
    RefPtr<Surface> keepTarget, keepDepth;
    dev->GetRenderTarget(keepTarget.Put());
    dev->GetDepthStencilSurface(keepDepth.Put());
    D3DVIEWPORT8 keepViewport{};
    dev->GetViewport(&keepViewport);
    const bool colourMask = (Renderer.caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
    const bool stretchMs = (Renderer.caps.RasterCaps & D3DPRASTERCAPS_STRETCHBLTMULTISAMPLE) != 0;
    RenderSilhouette(F > 0.0001f ? 1 : 0, colourMask, stretchMs);
    if (F > 0.0001f) BlurSilhouette(ShadowBlurWeights(F));
    dev->SetRenderTarget(keepTarget, keepDepth);
    dev->SetViewport(&keepViewport);
    RestoreStatesAfterShadowTexture(colourMask, stretchMs);
}

// Binds the level's surface with no depth surface and a viewport of that target's size (256, 256,
// 128, 64 or 32). With no depth surface bound, these passes disable z testing.
void CDXShadow::RenderInto(int level) {
    Device* dev = Renderer.Device();
    RefPtr<Surface> s;
    targets[level]->GetSurfaceLevel(0, s.Put());
    dev->SetRenderTarget(s, nullptr);
    const DWORD size = level <= 1 ? 256 : (level == 2 ? 128 : (level == 3 ? 64 : 32));
    D3DVIEWPORT8 vp{0, 0, size, size, 0.0f, 1.0f};
    dev->SetViewport(&vp);
}

// The model seen from the sun, its silhouette into the alpha of target `level`.
void CDXShadow::RenderSilhouette(int level, bool colourMask, bool stretchMs) {
    Device* dev = Renderer.Device();
    RenderInto(level);
    // Clearing to zero alpha means only drawn geometry adds coverage, which the ONE/ONE blend
    // accumulates.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0);
    dev->BeginScene();
    {
        const Vector3& p = position;
        // Orthographic camera looking at the box centre from 25 units back along L, with a uWidth
        // × vWidth view. Depths 1..55 keep geometry from 24 units before the centre to 30 units
        // past it. Points are built with x negated, like the receiver vertices.
        Vector3 c = Add(p, Add(Mul(0.5f * (uMin + uMax), U), Mul(0.5f * (vMin + vMax), V)));
        Vector3 at = Mirror(c);
        Vector3 eye = Sub(at, Mul(25.0f, Mirror(L)));
        Vector3 up = Mul(-1, Mirror(V));
        D3DXVECTOR3 e{eye.x, eye.y, eye.z}, t{at.x, at.y, at.z}, u{up.x, up.y, up.z};
        D3DXMATRIX view, proj;
        D3DXMatrixLookAtLH(&view, &e, &t, &u);
        D3DXMatrixOrthoLH(&proj, uWidth, vWidth, 1.0f, 55.0f);
        dev->SetTransform(D3DTS_VIEW, &view);
        dev->SetTransform(D3DTS_PROJECTION, &proj);
    }
    if (!stretchMs) dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Where the device can mask colour writes, only alpha is written; all four channels (15) are
    // re-enabled after the scene.
    if (colourMask) dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALPHA);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    if (WorldModel && WorldModel->placementFrame) WorldModel->placementFrame->RenderSilhouette();
    dev->EndScene();
    if (colourMask) dev->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
}

// Blurs the silhouette: down-samples it level by level, then composes the levels into target 0.
void CDXShadow::BlurSilhouette(const ShadowBlurLevels& lv) {
    // Stage 0 outputs texture alpha times the texture factor's alpha. The initial factor 0x33 is
    // 51, a fifth of 255, so the five additive taps of DownSampleLevels sum to their average.
    Device* dev = Renderer.Device();
    dev->BeginScene();
    dev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x33000000);
    DownSampleLevels(lv);
    ComposeLevels(lv);
    dev->EndScene();
    dev->SetTexture(0, nullptr);
}

void CDXShadow::DownSampleLevels(const ShadowBlurLevels& lv) {
    Device* dev = Renderer.Device();
    // Down-sampling: five taps average the bigger level into the next.
    const float offsets[3] = {1.0f / 256, 3.0f / 256, 12.0f / 256};
    // Pass k reads target k + 1 and writes target k + 2 at half its size (128, 64, 32), with tap
    // offsets growing per pass. The first tap uses DESTBLEND ZERO to overwrite the target, so no
    // clear is needed; the other four add.
    for (int pass = 0; pass < lv.passes; ++pass) {
        RenderInto(pass + 2);
        dev->SetTexture(0, targets[pass + 1]);
        const float o = offsets[pass];
        const float taps[5][2] = {{0, 0}, {o, 0}, {-o, 0}, {0, o}, {0, -o}};
        const float size = static_cast<float>(256 >> (pass + 1));
        for (int k = 0; k < 5; ++k) {
            dev->SetRenderState(D3DRS_DESTBLEND, k == 0 ? D3DBLEND_ZERO : D3DBLEND_ONE);
            DrawQuad(size, taps[k][0], taps[k][1], size);
        }
    }
}

void CDXShadow::ComposeLevels(const ShadowBlurLevels& lv) {
    Device* dev = Renderer.Device();
    RenderInto(0);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    for (int s = 1; s <= 4; ++s)
        dev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
    struct Level {
        int taps;
        float angles[5];
        float radius;
    };
    const Level levels[4] = {{1, {0}, 0},
                             {3, {60, 180, 300}, 1.0f / 256},
                             {4, {0, 90, 180, 270}, 1.0f / 128},
                             {5, {30, 102, 174, 246, 318}, 15.0f / 256}};
    for (int level = 0; level < 4; ++level) {
        if (lv.weight[level] <= 0) continue;
        dev->SetRenderState(D3DRS_TEXTUREFACTOR, static_cast<DWORD>(lv.weight[level]) << 24);
        dev->SetTexture(0, targets[level + 1]);
        const float r = levels[level].radius * (level == lv.fadingIn ? lv.fadeIn : 1.0f);
        for (int k = 0; k < levels[level].taps; ++k) {
            // Angles are in degrees; 0.01745329 is π / 180.
            const float t = levels[level].angles[k] * 0.01745329f;
            DrawQuad(256, r * std::sin(t), r * std::cos(t), 256);
        }
    }
}

// Resets what the shadow passes changed: modulate stage ops, wrap addressing, source-alpha
// blending, alpha and z tests, lighting and counter-clockwise culling. With colour masking, writes
// are left to red, green and blue only (7).
void CDXShadow::RestoreStatesAfterShadowTexture(bool colourMask, bool stretchMs) {
    Device* dev = Renderer.Device();
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    if (colourMask) dev->SetRenderState(D3DRS_COLORWRITEENABLE, 7);
    if (!stretchMs) dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

// Lays target 0 over the ground set. Texture alpha times vertex alpha blends the vertex colour
// over the scene, with z tested but not written, so the shadow never hides later geometry. Clamp
// addressing keeps the texture from repeating past the box. Wrap addressing, colour vertex and
// lighting are reset afterwards.
void CDXShadow::DrawReceivers() {
    Device* dev = Renderer.Device();
    if (!dev || !groundBuffer_ || ground.empty() || !targets[0]) return;
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    dev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    dev->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
    dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // The vertices carry the shadow's colour; they have no normal to light.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    dev->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, Renderer.caps.MaxAnisotropy);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetTransform(D3DTS_WORLD, &Renderer.identityMatrix);
    dev->SetTexture(0, targets[0]);
    dev->SetVertexShader(kGroundFvf);
    dev->SetStreamSource(0, groundBuffer_, sizeof(ShadowGroundVertex));
    dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(ground.size() / 3));
    dev->SetTexture(0, nullptr);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
}

// Draws occluder slot occ's triangles from its firstVertex with target 0 as texture; the caller
// sets the other states. An out-of-range slot, or one with no triangles this build, draws nothing.
// The min filter is left linear afterwards.
void CDXShadow::DrawReceiverTriangles(int occ) {
    Device* dev = Renderer.Device();
    if (!dev || !occluderBuffer_ || !targets[0] || !panorama.occluders) return;
    if (occ < 0 || occ >= static_cast<int>(panorama.occluders->size())) return;
    const ShadowOccluderSlot& s = (*panorama.occluders)[occ];
    if (s.triangleCount <= 0) return;
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    dev->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, Renderer.caps.MaxAnisotropy);
    dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
    dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    dev->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
    dev->SetTexture(0, targets[0]);
    dev->SetVertexShader(kOccluderFvf);
    dev->SetStreamSource(0, occluderBuffer_, sizeof(ShadowOccluderVertex));
    dev->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(s.firstVertex),
                       static_cast<UINT>(s.triangleCount));
    dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
}
