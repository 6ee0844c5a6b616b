// The aeroplane's control surfaces on a null device: the stick turns the surface frames.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/DX.h"
#include "engine/DXFrame.h"
#include "engine/ModelFiles.h"
#include "engine/SimModel.h"
#include "flight/SimModelLink.h"
#include "flight/tests/Harness.h"
#include "platform/base/WorkingFolder.h"
#include "platform/base/tests/TempDir.h"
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

namespace {

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Where a surface's trailing-edge point has moved (model axes) between two orientations of its
// frame, each given as (direction, up) relative to the model's root frame in engine axes.
Vector3 TrailingEdgeMove(const SimModel& m, const SimRudder& r, const Vector3 from[2], const Vector3 to[2]) {
    const SimPoint &h = m.points[r.hinge1], &t = m.points[r.trailing];
    const Vector3 p{-(t.x - h.x), t.y - h.y, t.z - h.z}; // engine axes
    const Vector3 side0 = Cross(from[1], from[0]), side1 = Cross(to[1], to[0]);
    const float a = Dot(p, from[0]), b = Dot(p, from[1]), c = Dot(p, side0);
    const Vector3 q{a * to[0].x + b * to[1].x + c * side1.x, a * to[0].y + b * to[1].y + c * side1.y,
                    a * to[0].z + b * to[1].z + c * side1.z};
    return Vector3{-(q.x - p.x), q.y - p.y, q.z - p.z};
}

} // namespace

// The shipped trainer read as the simulator reads it: its ailerons, flaps, elevator and rudder
// each hang on a hinge frame, and in a flight each turns with its stick, the way that moves the
// model the way the stick asks.
TEST_F(ControlSurfaces, TheShippedTrainersSurfacesFollowTheSticks) {
    testing_support::TempDir work;
    std::string error;
    ASSERT_TRUE(platform::CopyMissingFiles(TALVER_BUILT_DATA, work.Path(), &error)) << error;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(work.Path());
    ScopedGlobal<ParamSlot[PHYSIK_PARAM_SLOTS]> physik{PhysikParamTable};
    TableModelParamSource params;
    SetModelParamSource(&params);
    const bool loaded = LoadDefaultParameters(PhysikParamTable, 1).ok;
    const int read = ReadModelText(*CurrentModel, "FLUGZEUG\\TRAINER.MOD");
    std::filesystem::current_path(old);
    SetModelParamSource(nullptr);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(0, read);
    SimModel& m = *CurrentModel;

    enum { Rudder = 1, Elevator = 3, AileronLeft = 5, AileronRight = 6, FlapLeft = 7, FlapRight = 8 };
    auto frameOf = [&](int kind) -> CDXFrame* {
        const SimRudder& r = m.rudders[kind - 1];
        if (!r.inUse || r.hinge1 < 0 || r.hinge1 >= m.pointCount) return nullptr;
        const int slot = m.points[r.hinge1].frameSlot;
        return slot > 0 && slot < static_cast<int>(m.frames.size()) ? static_cast<CDXFrame*>(m.frames[slot])
                                                                     : nullptr;
    };
    const int kinds[] = {Rudder, Elevator, AileronLeft, AileronRight, FlapLeft, FlapRight};
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        const SimRudder& r = m.rudders[kind - 1];
        ASSERT_TRUE(r.inUse);
        ASSERT_NE(nullptr, frameOf(kind)) << "no hinge frame";
        // The trailing edge lies behind the hinge.
        EXPECT_LT(m.points[r.trailing].z, m.points[r.hinge1].z - 0.02f);
    }

    Harness h;
    BodyFromModel(m, h.sim.model);
    h.sim.modelType = 1;
    h.sim.flu.p = FluParams::FromTable(PhysikParamTable);
    h.sim.flu.p.QUER_RUDERSPIEL = h.sim.flu.p.HOEHE_RUDERSPIEL = h.sim.flu.p.SEITE_RUDERSPIEL = 0;
    h.sim.startPlaces.assign(1, StartPlace{0, Vector3{0, 0, 0}, 0});
    h.sim.sp.STARTHOEHE = 80;
    h.sim.sp.V_START = 17;
    PlaneEngineServices services(h.services);
    h.sim.services = &services;
    int control = 0; // the function pushed to full (6 aileron, 7 elevator, 8 rudder, 10 flaps)
    h.services.pilot = [&](FunctionValues& fv) {
        for (int i = 6; i <= 10; ++i) {
            fv.assigned[i] = true;
            fv.value[i] = i == control ? 1.0f : 0.0f;
        }
    };
    struct Pose {
        Vector3 frame[9][2];
    };
    auto pose = [&] {
        Pose p{};
        for (int kind : kinds)
            frameOf(kind)->GetOrientation(m.frames[0], &p.frame[kind][0], &p.frame[kind][1]);
        return p;
    };
    auto move = [&](const Pose& a, const Pose& b, int kind) {
        return TrailingEdgeMove(m, m.rudders[kind - 1], a.frame[kind], b.frame[kind]);
    };
    for (int function : {6, 7, 8, 10}) {
        SCOPED_TRACE(function);
        control = 0;
        h.Start();
        h.Run(0.3f);
        const Pose centred = pose();
        const Basis before = h.sim.model.attitude;
        control = function;
        h.Run(0.4f);
        const Pose full = pose();
        const Basis& after = h.sim.model.attitude;
        ASSERT_EQ(0, h.restarts());
        // How the model turned, in its own axes before the stick moved: the nose towards +x
        // (left) or +y (up), the left wing (+x) up.
        const float noseLeft = Dot(after.axis[2], before.axis[0]), noseUp = Dot(after.axis[2], before.axis[1]);
        const float leftWingUp = Dot(after.axis[0], before.axis[1]);
        const float moved = 0.005f; // metres at the trailing edge: a turn of a few degrees
        switch (function) {
        case 6:
            ASSERT_GT(std::fabs(leftWingUp), 0.005f) << "full aileron rolled nothing";
            // The rising wing's aileron goes down, the other one up.
            EXPECT_LT(move(centred, full, leftWingUp > 0 ? AileronLeft : AileronRight).y, -moved);
            EXPECT_GT(move(centred, full, leftWingUp > 0 ? AileronRight : AileronLeft).y, moved);
            break;
        case 7:
            ASSERT_GT(std::fabs(noseUp), 0.005f) << "full elevator pitched nothing";
            EXPECT_GT(move(centred, full, Elevator).y * (noseUp > 0 ? 1 : -1), moved) << "elevator";
            break;
        case 8:
            ASSERT_GT(std::fabs(noseLeft), 0.002f) << "full rudder yawed nothing";
            EXPECT_GT(move(centred, full, Rudder).x * (noseLeft > 0 ? 1 : -1), moved) << "rudder";
            break;
        case 10:
            EXPECT_LT(move(centred, full, FlapLeft).y, -moved);
            EXPECT_LT(move(centred, full, FlapRight).y, -moved);
            break;
        }
        // The other surfaces stay where they were.
        for (int kind : kinds) {
            const bool mine = (function == 6 && (kind == AileronLeft || kind == AileronRight)) ||
                              (function == 7 && kind == Elevator) || (function == 8 && kind == Rudder) ||
                              (function == 10 && (kind == FlapLeft || kind == FlapRight));
            if (mine) continue;
            const Vector3 d = move(centred, full, kind);
            EXPECT_LT(std::sqrt(Dot(d, d)), 0.001f) << "kind " << kind << " moved with function " << function;
        }
    }
    ReleaseModelObjects(m);
}
