// The soft shadow's logic without a device: receiver polygons, the light-space box, clipping, the
// blur level weights, and the degenerate cases that must never put a NaN into a vertex.
#include "engine/DX.h"
#include "engine/DXShadow.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct ShadowRig {
    std::unique_ptr<SimModel> model = std::make_unique<SimModel>();
    CDXShadow shadow;
    CDXShadowTarget target;
    ShadowRig() {
        shadow.model = model.get();
        model->contactRadius = 2;
        target.SetLightDirection({0, 1, 0});
    }
    void Point(float x, float y, float z) {
        SimPoint& p = model->points[model->pointCount++];
        p.x = x, p.y = y, p.z = z, p.kind = 2;
    }
    // A ground square of side 2s around (cx, cz) at height 0, device coordinates, facing up.
    void Ground(float cx, float cz, float s) {
        Vector3 c[4] = {{cx - s, 0, cz + s}, {cx + s, 0, cz + s}, {cx + s, 0, cz - s}, {cx - s, 0, cz - s}};
        target.AddPolygon(0, &c[0], &c[1], &c[2], &c[3]);
    }
    bool Finite() const {
        for (const ShadowGroundVertex& v : shadow.ground)
            if (!std::isfinite(v.x + v.y + v.z + v.u + v.v)) return false;
        return std::isfinite(shadow.groundDistance);
    }
};

} // namespace

TEST(ShadowTarget, PolygonsShareCornersAndFaceAwayFromTheSun) {
    CDXShadowTarget t;
    t.SetLightDirection({0, 1, 0});
    EXPECT_FLOAT_EQ(400000, t.farLightPoint.y);
    Vector3 a{0, 0, 1}, b{1, 0, 1}, c{1, 0, 0}, d{0, 0, 0}, e{2, 0, 0};
    t.AddPolygon(0, &a, &b, &c, &d);
    ASSERT_EQ(1, t.polygonCount);
    EXPECT_EQ(4, t.vertexCount);
    EXPECT_FLOAT_EQ(-1, t.vertices[1].x); // stored mirrored
    EXPECT_NEAR(-1, t.polygons[0].normal.y, 1e-6);
    t.AddPolygon(0, &b, &e, &c); // shares two corners
    EXPECT_EQ(2, t.polygonCount);
    EXPECT_EQ(5, t.vertexCount);
    t.AddPolygon(0, &d, &c, &b, &a); // the other winding faces the sun: dropped
    EXPECT_EQ(2, t.polygonCount);
    Vector3 f{3, 0, 0};
    t.AddPolygon(0, &d, &c, &f); // corners on one line: no plane
    EXPECT_EQ(2, t.polygonCount);
    Vector3 nan{std::nanf(""), 0, 0};
    t.AddPolygon(0, &a, &b, &nan);
    EXPECT_EQ(2, t.polygonCount);
}

TEST(ShadowTarget, AFullTargetDropsFurtherPolygons) {
    CDXShadowTarget t;
    t.SetLightDirection({0, 1, 0});
    for (int i = 0; i < 2100; ++i) {
        const float x = static_cast<float>(i % 100), z = static_cast<float>(i / 100);
        Vector3 a{x, 0, z + 1}, b{x + 1, 0, z + 1}, c{x + 1, 0, z};
        t.AddPolygon(0, &a, &b, &c);
    }
    EXPECT_LE(t.polygonCount, kShadowMaxPolygons);
    EXPECT_LT(t.vertexCount, kShadowMaxVertices);
    t.Clear();
    EXPECT_EQ(0, t.polygonCount);
}

TEST(Shadow, BoxAroundTheShadowPoints) {
    ShadowRig r;
    r.Point(-1, 0, -0.5f), r.Point(1, 0.5f, 0.5f), r.Point(0, -0.3f, 0);
    FlownModelPosition = {10, 1, 20};
    // The engine light points away from the sun; a sun in the south-west at 45 degrees.
    r.shadow.SetLightDirection({-0.5f, -0.7071f, -0.5f});
    EXPECT_NEAR(
        1, std::sqrt(r.shadow.L.x * r.shadow.L.x + r.shadow.L.y * r.shadow.L.y + r.shadow.L.z * r.shadow.L.z),
        1e-5);
    EXPECT_NEAR(0, r.shadow.U.y, 1e-6); // U is horizontal
    EXPECT_NEAR(0, r.shadow.U.x * r.shadow.L.x + r.shadow.U.z * r.shadow.L.z, 1e-6);
    EXPECT_GT(r.shadow.uWidth, 0);
    EXPECT_GT(r.shadow.vWidth, 0);
    // 1.25 times the points' extent along U.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < r.model->pointCount; ++i) {
        const SimPoint& p = r.model->points[i];
        const float d = p.x * r.shadow.U.x + p.y * r.shadow.U.y + p.z * r.shadow.U.z;
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
    EXPECT_NEAR(1.25f * (hi - lo), r.shadow.uWidth, 1e-4);
    // The model position lies inside all four clip planes.
    for (int k = 0; k < 4; ++k) {
        const Vector3& n = r.shadow.clipNormal[k];
        EXPECT_LE(n.x * 10 + n.y * 1 + n.z * 20, r.shadow.clipDistance[k] + 1e-3f) << k;
    }
}

TEST(Shadow, ClippingKeepsThePartInTheBox) {
    ShadowRig r;
    r.Point(-1, -0.3f, -1), r.Point(1, -0.3f, 1);
    FlownModelPosition = {0, 0.3f, 0};
    r.Ground(0, 0, 10);   // under the model, larger than the box: cut at all four sides
    r.Ground(-100, 0, 1); // far away: nothing (mirrored x: device -100 is simulation +100)
    r.shadow.SetLightDirection({0, -1, 0.3f});
    r.shadow.BuildReceivers(&r.target);
    ASSERT_FALSE(r.shadow.ground.empty());
    EXPECT_EQ(0u, r.shadow.ground.size() % 3);
    for (const ShadowGroundVertex& v : r.shadow.ground) {
        EXPECT_GE(v.u, -1e-3f);
        EXPECT_LE(v.u, 1 + 1e-3f);
        EXPECT_GE(v.v, -1e-3f);
        EXPECT_LE(v.v, 1 + 1e-3f);
        EXPECT_LT(std::fabs(v.x), 3.0f);
        EXPECT_EQ(0x80u, v.colour >> 24); // the default intensity, no fade
    }
    EXPECT_NEAR(0.3f / std::cos(std::atan(0.3f)), r.shadow.groundDistance, 0.05f);
    EXPECT_TRUE(r.Finite());
}

TEST(Shadow, DegenerateCasesGiveNoNaN) {
    // The sun straight overhead: the horizontal axis comes from the world's x.
    ShadowRig overhead;
    overhead.Point(-1, -0.3f, -1), overhead.Point(1, -0.3f, 1);
    FlownModelPosition = {0, 0.3f, 0};
    overhead.Ground(0, 0, 5);
    overhead.shadow.SetLightDirection({0, -1, 0});
    EXPECT_TRUE(std::isfinite(overhead.shadow.U.x + overhead.shadow.V.x + overhead.shadow.V.z));
    overhead.shadow.BuildReceivers(&overhead.target);
    EXPECT_FALSE(overhead.shadow.ground.empty());
    EXPECT_TRUE(overhead.Finite());

    // One shadow point: the box keeps a small width.
    ShadowRig single;
    single.Point(0, -0.3f, 0);
    single.Ground(0, 0, 5);
    single.shadow.SetLightDirection({0.2f, -1, 0.1f});
    EXPECT_GT(single.shadow.uWidth, 0);
    EXPECT_GT(single.shadow.vWidth, 0);
    single.shadow.BuildReceivers(&single.target);
    EXPECT_TRUE(single.Finite());

    // Collinear points along the light: no width across.
    ShadowRig line;
    line.Point(0, 0, 0), line.Point(0, 1, 0), line.Point(0, 2, 0);
    line.Ground(0, 0, 5);
    line.shadow.SetLightDirection({0, -1, 0});
    line.shadow.BuildReceivers(&line.target);
    EXPECT_TRUE(line.Finite());

    // A receiver parallel to the sun ray (a wall under a sun overhead) has no distance along it.
    ShadowRig wall;
    wall.Point(-1, -0.3f, -1), wall.Point(1, -0.3f, 1);
    Vector3 w[4] = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    wall.target.AddPolygon(0, &w[0], &w[1], &w[2], &w[3]);
    ASSERT_EQ(1, wall.target.polygonCount);
    wall.shadow.SetLightDirection({0, -1, 0});
    wall.shadow.BuildReceivers(&wall.target);
    EXPECT_TRUE(wall.Finite());
    EXPECT_FLOAT_EQ(100000, wall.shadow.groundDistance - wall.model->heightOffset);

    // No shadow points at all: the box stays inverted and nothing receives.
    ShadowRig none;
    none.Ground(0, 0, 5);
    none.shadow.SetLightDirection({0, -1, 0});
    none.shadow.BuildReceivers(&none.target);
    EXPECT_TRUE(none.shadow.ground.empty());
    EXPECT_EQ(0, none.shadow.hasReceivers);
}

TEST(Shadow, AnOccluderIndexFromSceneryDataIsChecked) {
    ShadowRig r;
    r.Point(-1, -0.3f, -1), r.Point(1, -0.3f, 1);
    FlownModelPosition = {0, 0.3f, 0};
    Vector3 c[4] = {{-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}};
    r.target.AddPolygon(2 + 7, &c[0], &c[1], &c[2], &c[3]); // occluder 7
    std::vector<ShadowOccluderSlot> slots(2);
    r.shadow.panorama.occluders = &slots;
    r.shadow.SetLightDirection({0, -1, 0});
    r.shadow.BuildReceivers(&r.target); // no such occluder: skipped
    EXPECT_TRUE(r.shadow.occluder.empty());
    slots.resize(8);
    r.shadow.BuildReceivers(&r.target);
    EXPECT_FALSE(r.shadow.occluder.empty());
    EXPECT_GT(slots[7].triangleCount, 0);
    EXPECT_EQ(0, slots[7].firstVertex);
}

TEST(Shadow, FadeWithDistanceAndColours) {
    ShadowRig r;
    r.Point(-1, -0.3f, -1), r.Point(1, -0.3f, 1);
    FlownModelPosition = {0, 0.3f, 0};
    r.Ground(0, 0, 10);
    r.shadow.SetColour(0.2f, 0.4f, 0.6f, 1.0f, 0, 0, 2.0f);
    EXPECT_EQ(0x336699u, r.shadow.colour);
    EXPECT_FLOAT_EQ(255, r.shadow.intensity);
    r.shadow.SetLightDirection({0, -1, 0});
    r.shadow.BuildReceivers(&r.target);
    int faded = 0;
    for (const ShadowGroundVertex& v : r.shadow.ground) {
        EXPECT_EQ(0x336699u, v.colour & 0xFFFFFF);
        faded += (v.colour >> 24) < 255;
    }
    EXPECT_GT(faded, 0); // corners beyond the fade radius
    r.shadow.SetDefaultColour();
    EXPECT_EQ(0x80000000u, r.shadow.colour);
    EXPECT_FLOAT_EQ(0, r.shadow.p3);
}

TEST(Shadow, BlurLevelsHandOverWithoutAJump) {
    // On the ground with no base softness: a hard shadow from the silhouette alone.
    ShadowBlurLevels hard = ShadowBlurWeights(0);
    EXPECT_EQ(255, hard.weight[0]);
    EXPECT_EQ(0, hard.passes);
    // A level's taps add up to about 255 at every blur factor.
    const int taps[4] = {1, 3, 4, 5};
    for (float F : {0.001f, 0.1f, 0.3999f, 0.4001f, 0.5f, 0.6665f, 0.6667f, 0.8f, 0.99f}) {
        ShadowBlurLevels b = ShadowBlurWeights(F);
        int sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += b.weight[k] * taps[k];
        EXPECT_NEAR(255, sum, 8) << F;
    }
    // Each hand-over keeps the fading-out level at its full weight.
    ShadowBlurLevels below = ShadowBlurWeights(0.39999f), above = ShadowBlurWeights(0.40001f);
    EXPECT_NEAR(below.weight[1], above.weight[1], 1);
    EXPECT_LE(above.weight[2], 1);
    below = ShadowBlurWeights(0.66659f), above = ShadowBlurWeights(0.66661f);
    EXPECT_NEAR(below.weight[2], above.weight[2], 1);
    EXPECT_LE(above.weight[3], 1);
    EXPECT_EQ(3, ShadowBlurWeights(0.9f).passes);
}

TEST(Shadow, AModelResetWithoutAShadowObject) {
    auto m = std::make_unique<SimModel>();
    ASSERT_EQ(nullptr, m->shadow);
    ResetModel(*m); // no shadow to re-create: nothing happens
    EXPECT_EQ(nullptr, m->shadow);
}
