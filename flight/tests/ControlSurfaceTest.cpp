// The aeroplane's control surfaces on a null device: the stick turns the surface frames.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/SimModel.h"
#include "flight/SimModelLink.h"
#include "flight/tests/Harness.h"
#include "platform/gfx/NullDevice.h"

namespace {

// The harness clock and pilot behind the engine's services.
struct PlaneEngineServices : EngineSimServices {
    explicit PlaneEngineServices(HarnessServices& h) : base(&h) {}
    HarnessServices* base;
    float GetFrameStep(int r) override { return base->GetFrameStep(r); }
    void WaitSeconds(float s) override { base->WaitSeconds(s); }
    void ReadFunctions(FunctionValues& fv) override { base->ReadFunctions(fv); }
};

// A null device and a model record with one control surface of `kind`: hinge from (0.3, 0, -0.5)
// to (0.9, 0, -0.5) along x, trailing edge behind it, its frame in slot 1.
class ControlSurfaces : public ::testing::Test {
  protected:
    void SetUp() override {
        device_ = platform::CreateNullDevice(64, 48);
        Renderer.SetDevice(device_);
        device_->GetDeviceCaps(&Renderer.caps);
        CreateModelRecords();
    }
    void TearDown() override {
        ReleaseFrames();
        DestroyModelRecords();
        Renderer.SetDevice(nullptr);
        device_->Release();
    }
    void ReleaseFrames() {
        for (FrameRef& f : CurrentModel->frames)
            f = nullptr;
    }
    void AddSurface(int kind, float z = -0.5f) {
        SimModel& m = *CurrentModel;
        if (!m.frames[0]) Renderer.CreateFrame(nullptr, &m.frames[0]);
        const int first = 3 * (kind - 1);
        const float at[3][3] = {{0.3f, 0, z}, {0.9f, 0, z}, {0.6f, 0, z - 0.1f}};
        for (int i = 0; i < 3; ++i) {
            SimPoint& p = m.points[first + i];
            p.x = at[i][0];
            p.y = at[i][1];
            p.z = at[i][2];
            p.special = kind << 8;
        }
        SimRudder& r = m.rudders[kind - 1];
        r.inUse = 1;
        r.hinge1 = first;
        r.hinge2 = first + 1;
        r.trailing = first + 2;
        r.axis = Vector3{1, 0, 0};
        r.normal = Vector3{0, 1, 0};
        r.third = Vector3{0, 0, 1};
        const int slot = kind;
        Renderer.CreateFrame(m.frames[0], &m.frames[slot]);
        m.points[first].frameSlot = slot;
        m.pointCount = first + 3;
    }
    // The surface's up vector in the model's axes (x back in model sense).
    Vector3 Up(int kind) const {
        Vector3 dir, up;
        CurrentModel->frames[kind]->GetOrientation(CurrentModel->frames[0], &dir, &up);
        return up;
    }
    platform::DeviceBase* device_ = nullptr;
};

} // namespace

TEST_F(ControlSurfaces, EachKindTurnsByItsControl) {
    // Throws 10 degrees each; differential 0.5. Deflection d turns the up vector to (sin d along
    // the third axis): up.z = sin d.
    struct Case {
        int kind;
        float rudder, elevator, aileron, flap, z, want; // want in degrees
    } cases[] = {
        {1, 10, 0, 0, 0, -0.5f, -10},  {3, 0, 8, 0, 0, 0.5f, 8},       {3, 0, 8, 0, 0, -0.5f, -8},
        {4, 0, 8, 0, 0, -0.5f, 8},     {5, 0, 0, 10, 0, -0.5f, 5},     {5, 0, 0, -10, 0, -0.5f, -10},
        {6, 0, 0, -10, 0, -0.5f, -5},  {7, 0, 0, 0, -5, -0.5f, 0},     {8, 0, 0, 0, 6, -0.5f, -6},
        {9, 10, 10, 0, 0, -0.5f, -14}, {10, 3, 5, 0, 0, -0.5f, 2},     {11, 0, 0, 10, 10, -0.5f, 14},
        {12, 0, 0, -4, 2, -0.5f, -4},  {13, 10, 10, 10, 10, -0.5f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ReleaseFrames();
        DestroyModelRecords();
        CreateModelRecords();
        AddSurface(c.kind, c.z);
        ControlDeflections d;
        d.rudder = c.rudder;
        d.elevator = c.elevator;
        d.aileron = c.aileron;
        d.flap = c.flap;
        d.differential = 0.5f;
        d.maxRudder = d.maxElevator = d.maxAileron = d.maxFlap = 10;
        FluMoveParts(*CurrentModel, d);
        const Vector3 up = Up(c.kind);
        EXPECT_NEAR(std::sin(c.want * 0.017453293f), up.z, 1e-4f);
        EXPECT_NEAR(std::cos(c.want * 0.017453293f), up.y, 1e-4f);
    }
}

TEST_F(ControlSurfaces, TheStickTurnsTheAileronInFlight) {
    AddSurface(5);
    Harness h;
    h.sim.model = MakeTrainerPlaneBody();
    h.sim.modelType = 1;
    ASSERT_TRUE(LoadShippedAeroplane(h.sim.flu.p));
    h.sim.flu.p.QUER_RUDERSPIEL = 0;
    PlaneEngineServices services(h.services);
    h.sim.services = &services;
    float stick = 0;
    h.services.pilot = [&](FunctionValues& fv) {
        for (int i = 6; i <= 10; ++i) {
            fv.assigned[i] = true;
            fv.value[i] = 0;
        }
        fv.value[6] = stick;
        fv.value[9] = 1; // idle
    };
    h.Start();
    h.Run(0.2f);
    const Vector3 centred = Up(5);
    EXPECT_NEAR(1, centred.y, 1e-4f);
    stick = 1;
    h.Run(0.2f);
    const Vector3 deflected = Up(5);
    // Full right stick: the right aileron turns by its throw (the differential on the up side).
    const float want = h.sim.flu.p.W_ROLL * h.sim.flu.s.aileronDiff * 0.017453293f;
    EXPECT_GT(std::fabs(deflected.z), 0.05f);
    EXPECT_NEAR(std::sin(want), std::fabs(deflected.z), 0.02f);
}
