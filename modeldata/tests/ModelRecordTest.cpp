/*
 * Tests the model record helpers. It checks the defaults NewModel sets and the release of
 * rendering objects through the services hook. It also checks the snapshot comparison that tells a
 * model change from a change to engine state, plus the small vector and clamp helpers of the
 * geometry module.
 */
#include <cstring>
#include <set>

#include "ModelTestSupport.h"
#include "modeldata/ModelGeometry.h"
#include "platform/rm/Rm.h"

namespace {

TEST(ModelRecord, NewModelDefaults) {
    auto m = NewModel();
    EXPECT_EQ(m->colourCount, 2);
    for (int i : {0, 1}) {
        EXPECT_EQ(m->colours[i].material, 50.0f);
        EXPECT_EQ(m->colours[i].alpha, 1.0f);
    }
    EXPECT_EQ(m->colours[0].r + m->colours[0].g + m->colours[0].b, 0);
    // Colour 0 is black and colour 1 white; colour 2 on is marked unused with material -1, and
    // slot 256 exists with texture slot -1.
    EXPECT_EQ(m->colours[1].r & m->colours[1].g & m->colours[1].b, 255);
    EXPECT_EQ(m->colours[2].material, -1.0f);
    EXPECT_EQ(m->colours[256].textureSlot, -1);
    EXPECT_EQ(m->pointCount + m->groupCount + m->pool.count, 0);
    EXPECT_EQ(m->smokePoint, -1);
    EXPECT_EQ(m->transparentColour, -1);
    for (const ModelGear& g : m->gears) {
        EXPECT_EQ(g.point, 2001);
        EXPECT_EQ(g.retractFunction, -1);
    }
    for (const ModelRudder& r : m->rudders)
        EXPECT_EQ(r.hinge1, -1);
    EXPECT_EQ(m->EDEF, 1);
    // 1.7453292 radians is 100 degrees, written as CREASE 100 on export.
    EXPECT_FLOAT_EQ(m->crease, 1.7453292f);
    EXPECT_EQ(m->texMinU, 10000);
    EXPECT_EQ(m->texMaxU, 0);
    EXPECT_FLOAT_EQ(m->retractDuration, 1.0f);
    EXPECT_FLOAT_EQ(m->lengthVector.z, -0.233f);
    // Two new models are equal byte for byte: the record is compared as a whole.
    auto other = NewModel();
    // This holds only if NewModel sets every byte, padding included, the same way each time.
    EXPECT_EQ(std::memcmp(m.get(), other.get(), sizeof(ModelRecord)), 0);
}

class ReleaseLog : public RecordingServices {
  public:
    // Records released pointers without freeing them, so the stack objects can be checked
    // afterwards.
    void RmRelease(platform::rm::RmObject* o) override { released.insert(o); }
    std::set<platform::rm::RmObject*> released;
};

TEST(ModelRecord, ReleaseModel3DKeepsRootFrameAndStopsAtFirstUnusedRotor) {
    // The log releases nothing, so the test owns the objects.
    using namespace platform::rm;
    RmFrame frame100, frame105, frame300, frame400;
    RmMesh mesh101, mesh106, mesh301, mesh302, mesh401;
    RmMaterial material200(1);
    ReleaseLog log;
    SetServices(&log);
    auto m = NewModel();
    m->meshSet.frames[0] = &frame100;
    m->meshSet.visuals[0] = &mesh101;
    m->meshSet.frames[5] = &frame105;
    m->meshSet.visuals[5] = &mesh106;
    m->meshSet.materials[3] = &material200;
    m->colours[3].textureSlot = 4;
    m->rotors[0].inUse = 1;
    m->rotors[0].frame = &frame300;
    m->rotors[0].currentVisual = &mesh301;
    m->rotors[0].visualSets[1] = &mesh302;
    m->rotors[2].inUse = 1; // behind the unused slot 1
    m->rotors[2].frame = &frame400;
    m->rotors[2].currentVisual = &mesh401;
    // The root frame in slot 0 stays while its visual is cleared. Slot 5's frame and visual,
    // material 3 and rotor 0's visual set are released and cleared, and colour 3's texture slot is
    // reset to -1. Rotors are handled only up to the first slot not in use, so rotor 2 keeps its
    // frame.
    ReleaseModel3D(*m);
    SetServices(nullptr);
    EXPECT_EQ(m->meshSet.frames[0], &frame100);
    EXPECT_EQ(m->meshSet.visuals[0], nullptr);
    EXPECT_EQ(m->meshSet.frames[5], nullptr);
    EXPECT_EQ(m->meshSet.materials[3], nullptr);
    EXPECT_EQ(m->colours[3].textureSlot, -1);
    EXPECT_TRUE(log.released.count(&frame105) && log.released.count(&mesh106) &&
                log.released.count(&mesh302));
    EXPECT_FALSE(log.released.count(&frame100));
    EXPECT_EQ(m->rotors[0].frame, nullptr);
    EXPECT_EQ(m->rotors[2].frame, &frame400);
    EXPECT_FALSE(log.released.count(&frame400));
}

TEST(ModelRecord, SnapshotComparison) {
    auto m = NewModel();
    auto snap = NewModel();
    AddPoint(*m, 1, 2, 3);
    EXPECT_TRUE(ModelDiffersFromSnapshot(*m, *snap)); // point count 0 always differs
    std::memcpy(static_cast<void*>(snap.get()), m.get(), sizeof(ModelRecord));
    EXPECT_FALSE(ModelDiffersFromSnapshot(*m, *snap));
    platform::rm::RmFrame frame;
    // Engine pointers and the view basis are outside the comparison; colour materials and point
    // coordinates are inside it.
    m->rotors[2].frame = &frame; // engine objects are no model change
    m->viewBasis.axis[0].x = 9;
    EXPECT_FALSE(ModelDiffersFromSnapshot(*m, *snap));
    m->colours[200].material = 3;
    EXPECT_TRUE(ModelDiffersFromSnapshot(*m, *snap));
    m->colours[200].material = -1;
    m->points[0].y = 0;
    EXPECT_TRUE(ModelDiffersFromSnapshot(*m, *snap));
}

TEST(ModelGeometry, EditorHelpers) {
    Vector3 out, zero{0, 0, 0}, tiny{0.00005f, 0, 0};
    SetVectorLength(&out, &zero, 1);
    EXPECT_EQ(out.x, 0.0f);
    SetVectorLength(&out, &tiny, 1);
    EXPECT_NEAR(out.x, 0.5f, 1e-6f);
    Vector3 v{0.12345f, -0.0004f, 2.0004f};
    // Rounding with 1000 keeps three decimals, and -0.0004 becomes 0.
    RoundVector(&v, 1000);
    EXPECT_FLOAT_EQ(v.x, 0.123f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 2.0f);
    int i = 20;
    ClampInt(&i, 0, 10);
    EXPECT_EQ(i, 10);
    i = -3;
    ClampInt(&i, 0, 10);
    EXPECT_EQ(i, 0);
    Vector3 r{1, 0, 5};
    // A quarter turn takes +x to -y, which fixes the direction of rotation; z is untouched.
    RotateAboutZ(&r, kPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, -1, 1e-6f);
    EXPECT_EQ(r.z, 5);
    Basis b;
    SetDefaultViewBasis(&b);
    // The default view basis is orthonormal, with its third axis tilted toward negative y.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(VecLength(&b.axis[k]), 1.0f, 1e-6f);
    EXPECT_NEAR(VecDot(&b.axis[0], &b.axis[1]), 0.0f, 1e-6f);
    EXPECT_LT(b.axis[2].y, 0.0f); // looking slightly down
}

} // namespace
