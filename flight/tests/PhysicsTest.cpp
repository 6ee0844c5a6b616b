// Physical checks of the pieces: attitude, axes, terrain, contact slots, helicopter model parts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "flight/Contact.h"
#include "flight/HelModel.h"
#include "flight/Smoke.h"
#include "flight/Terrain.h"
#include "flight/Training.h"
#include "flight/tests/Harness.h"
#include "platform/base/Rand.h"

namespace {

Basis Identity() {
    return Basis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

// Standing still 5 m up, airborne, with sub-steps of 2 ms.
ForceInputs HoverInputs(const FunctionValues& fv) {
    ForceInputs in;
    in.position = Vector3{0, 5, 0};
    in.functions = &fv;
    in.dt = 0.002f;
    in.simTime = 1.0f;
    return in;
}

} // namespace

// Body x is left, y up, z forward; a positive pitch step raises the nose, a positive yaw step
// turns the nose right (toward -x), a positive roll step lowers the left side.
TEST(Attitude, RotateBasisSignTable) {
    struct Case {
        float yaw, pitch, roll;
        int axis;      // which body axis to look at
        int component; // which world component of it
        float sign;    // expected sign of that component
    } cases[] = {
        {0, 0.1f, 0, 2, 1, +1},  // nose up
        {0, -0.1f, 0, 2, 1, -1}, // nose down
        {0.1f, 0, 0, 2, 0, -1},  // nose right
        {-0.1f, 0, 0, 2, 0, +1}, // nose left
        {0, 0, 0.1f, 0, 1, -1},  // left side down
        {0, 0, -0.1f, 0, 1, +1}, // left side up
    };
    for (const Case& c : cases) {
        Basis b = Identity();
        RotateBasis(c.yaw, c.pitch, c.roll, b);
        const float* v = &b.axis[c.axis].x;
        EXPECT_GT(v[c.component] * c.sign, 0.09f) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(v[c.component] * c.sign, std::sin(0.1f), 1e-5f);
    }
    // Below 1e-7 in total nothing changes, bit for bit.
    Basis b = Identity();
    RotateBasis(3e-8f, 3e-8f, 3e-8f, b);
    Basis id = Identity();
    EXPECT_EQ(0, std::memcmp(&b, &id, sizeof b));
}

TEST(Attitude, AxesStayUnitLengthAfterManySteps) {
    Basis b = Identity();
    platform::Srand(7);
    for (int i = 0; i < 100000; ++i) {
        float s[3];
        for (float& x : s)
            x = (platform::Rand() / 32767.0f - 0.5f) * 0.05f;
        RotateBasis(s[0], s[1], s[2], b);
    }
    for (const Vector3& a : b.axis)
        EXPECT_NEAR(simv::Length(a), 1.0f, 1e-5f);
    // Not re-orthogonalised, but drift stays small.
    EXPECT_NEAR(simv::Dot(b.axis[0], b.axis[1]), 0.0f, 1e-3f);
}

TEST(Attitude, ConstantMomentGivesRateMOverJTimesT) {
    for (bool trapezoid : {false, true}) {
        AxisState a;
        AxisInit(a, 0.25f);
        a.moment = 0.5f;
        const float dt = 0.002f;
        for (int i = 0; i < 500; ++i)
            trapezoid ? AxisStepTrapezoid(a, dt / 2) : AxisStepEuler(a, dt);
        EXPECT_NEAR(a.rate, 0.5f / 0.25f * 1.0f, trapezoid ? 0.005f : 1e-4f);
    }
}

TEST(Terrain, FlatFieldAndHills) {
    SetTerrainParameters(0.2f, 0, 0, 0);
    EXPECT_EQ(80, BuildTerrainPlanes());
    EXPECT_EQ(0.2f, TerrainHeight(300, 200));
    Vector3 n;
    TerrainNormal(n, 10, 10);
    EXPECT_EQ(1.0f, n.y);

    SetTerrainParameters(0, 20, 3, 7);
    EXPECT_EQ(800, BuildTerrainPlanes());
    // At a grid corner the planes give the hill function's height.
    float r = 70 + 3 * Terrain.ringWidth, th = 5 * Terrain.sectorAngle;
    float a = r * std::sin(th) * 1.0f, b = r * std::cos(th);
    EXPECT_NEAR(TerrainHeight(a * 1.0001f, b * 1.0001f), TerrainHillHeight(a, b), 0.05f);
    // Beyond the last ring (630 m) and far past the table: the last ring, finite.
    for (float d : {700.0f, 3600.0f, 1e6f, 1e30f}) {
        float h = TerrainHeight(d * 0.6f, d * 0.8f);
        EXPECT_TRUE(std::isfinite(h)) << d;
    }
    EXPECT_NEAR(TerrainHeight(629 * 0.6f, 629 * 0.8f), TerrainHeight(631 * 0.6f, 631 * 0.8f), 0.5f);
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
}

TEST(Terrain, ClearanceOnGroundFace) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFace face{-10, -10, 10, 10, DefaultGroundSurface, {0, 1, 0}, nullptr};
    GroundFaceList = &face;
    const GroundSurface* s = nullptr;
    const GroundFace* last = GroundFaceList;
    EXPECT_NEAR(ContactClearance(Vector3{1, 0.004f, 1}, 0, s, last), -0.001f, 1e-6f);
    EXPECT_EQ(&face.surface, s);
    EXPECT_EQ(&face, last);
    // Off the face: the default ground.
    ContactClearance(Vector3{50, 1, 1}, 0, s, last);
    EXPECT_EQ(&DefaultGroundSurface, s);
    GroundFaceList = nullptr;
}

TEST(Contact, SlotsAddUpCancelAndRunOut) {
    SimBody body = MakeTrainerBody();
    ClearContactSlots(body);
    int code = -1;
    Vector3 up{0, 1, 0};
    AddContactSlot(3, body.points[3], up, -0.1f, &DefaultGroundSurface, ContactSlots, code);
    AddContactSlot(3, body.points[3], up, -0.1f, &DefaultGroundSurface, ContactSlots, code);
    EXPECT_EQ(0, code);
    EXPECT_NEAR(-0.2f, ContactSlots[0].clearance, 1e-6f);

    // Two equal and opposite contacts sum to nothing: no division by zero, the normal stays.
    AddContactSlot(4, body.points[4], up, -0.1f, &DefaultGroundSurface, ContactSlots, code);
    AddContactSlot(4, body.points[4], Vector3{0, -1, 0}, -0.1f, &DefaultGroundSurface, ContactSlots, code);
    EXPECT_EQ(1, code);
    EXPECT_TRUE(std::isfinite(ContactSlots[1].clearance));
    EXPECT_EQ(1.0f, ContactSlots[1].normal.y);

    // A null surface records nothing; with every slot taken a further contact is dropped.
    AddContactSlot(5, body.points[5], up, -0.1f, nullptr, ContactSlots, code);
    EXPECT_EQ(255, body.points[5].slot);
    SimBody many;
    many.points.resize(40);
    ClearContactSlots(many);
    code = -1;
    for (int i = 0; i < 31; ++i)
        AddContactSlot(i, many.points[i], up, -0.01f, &DefaultGroundSurface, ContactSlots, code);
    EXPECT_EQ(30, code);
    EXPECT_TRUE(CanTakeContact(many.points[30], ContactSlots));  // has its slot
    EXPECT_FALSE(CanTakeContact(many.points[31], ContactSlots)); // none free
    AddContactSlot(31, many.points[31], up, -0.01f, &DefaultGroundSurface, ContactSlots, code);
    EXPECT_EQ(30, code);
    EXPECT_EQ(255, many.points[31].slot);
    ContactSlots[7].point = -1;
    EXPECT_TRUE(CanTakeContact(many.points[31], ContactSlots));
    ClearContactSlots(body);
}

TEST(Contact, GroundFaceListedUpsideDownStillPushesUp) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFace face{-10, -10, 10, 10, DefaultGroundSurface, {0, -1, 0}, nullptr};
    GroundFaceList = &face;
    SimBody b = MakeTrainerBody();
    ClearContactSlots(b);
    b.position = Vector3{0, 0.29f, 0}; // skids 1 cm deep
    int code = -1;
    ComputeGroundContact(b, code, ContactSlots);
    ASSERT_GE(code, 0);
    for (int k = 0; k <= code; ++k)
        EXPECT_GT(ContactSlots[k].normal.y, 0.99f);
    ContactParams cp;
    cp.MASSE = 3.6f;
    cp.DeriveFriction();
    Vector3 force{0, 0, 0}, moment{0, 0, 0};
    ContactInputs in{{0, 0, 0}, 0, 0, 0, 0, 0, 1e6f};
    ContactResponse(b, ContactSlots, code, cp, in, force, moment);
    EXPECT_GT(force.y, 0.0f);
    GroundFaceList = nullptr;
    ClearContactSlots(b);
}

TEST(Contact, RotorRimStrikesOnlyWhenDeep) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    for (float depth : {0.02f, 0.04f}) {
        SimBody b = MakeTrainerBody();
        ClearContactSlots(b);
        b.rotors[0].engine = 1;
        // Rim point of rotor 0 at +x; roll the model so that it dips below the ground.
        int rim = -1;
        for (size_t i = 0; i < b.points.size(); ++i)
            if (b.points[i].reference == 0 && b.points[i].model.x > 0.5f) rim = static_cast<int>(i);
        ASSERT_GE(rim, 0);
        b.position = Vector3{0, -b.points[rim].model.y - depth, 0};
        int code = 0;
        ComputeGroundContact(b, code, ContactSlots);
        EXPECT_EQ(255, b.points[rim].slot);
        EXPECT_EQ(depth > 0.03f ? -1 : 1, b.rotors[0].inUse) << depth;
    }
}

// The hover collective the preparation finds carries the weight from a still inflow (the search
// builds inflow as it goes, which takes thrust away), grows with the mass and stays in its range.
TEST(HelModel, HoverPitchBracketsTheWeight) {
    float lighter = 0;
    for (float mass : {2.5f, 3.6f, 5.0f}) {
        Harness h;
        h.sim.hel.p.MASSE = mass;
        h.Start();
        HelModel& m = h.sim.hel;
        const float b = m.k.hoverCollective;
        EXPECT_GT(b, lighter) << mass;
        EXPECT_LT(b, 16.0f) << mass;
        lighter = b;
        m.s.inducedVelocity = 0;
        float Q;
        EXPECT_GE(m.MainRotorForce(b, 0, 0, 1.0f, Q), m.k.W) << mass;
        // The tail pitch that balances the torque lies inside the search range.
        EXPECT_GT(m.p.H_PITCH_0, -20.0f) << mass;
        EXPECT_LT(m.p.H_PITCH_0, 20.0f) << mass;
    }
}

TEST(HelModel, GyroTypesOpposeAYawRate) {
    for (int type : {0, 1, 2}) {
        Harness h;
        h.sim.hel.p.KREISELTYP = type;
        h.sim.hel.p.T_TOT_HRSERVO = 0;
        h.Start();
        HelModel& m = h.sim.hel;
        FunctionValues fv;
        fv.assigned[5] = true;
        fv.value[5] = 0.5f;
        AxisState yaw, pitch, roll;
        AxisInit(yaw, 0.18f);
        AxisInit(pitch, 0.2f);
        AxisInit(roll, 0.06f);
        Vector3 f{0, 0, 0};
        auto yawMoment = [&](float rate) {
            yaw.rate = rate;
            m.s.gyroI1 = m.s.gyroI2 = m.s.gyroI3 = 0;
            m.s.servoOut = 0;
            m.s.tailDelay.Init();
            for (int i = 0; i < 200; ++i)
                m.Forces(yaw, pitch, roll, f, HoverInputs(fv));
            return yaw.moment;
        };
        float still = yawMoment(0), right = yawMoment(1.0f), left = yawMoment(-1.0f);
        EXPECT_LT(right, still) << "type " << type;
        EXPECT_GT(left, still) << "type " << type;
    }
}

TEST(HelModel, ClutchAndFreewheel) {
    Harness h;
    h.Start();
    HelModel& m = h.sim.hel;
    FunctionValues fv;
    AxisState yaw, pitch, roll;
    AxisInit(yaw, 0.18f);
    AxisInit(pitch, 0.2f);
    AxisInit(roll, 0.06f);
    Vector3 f{0, 0, 0};
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i)
            m.Forces(yaw, pitch, roll, f, HoverInputs(fv));
    };
    step(500);
    EXPECT_EQ(1.0f, m.s.clutch);
    EXPECT_GT(m.s.couplingTorque, 0.0f); // the engine drives the rotor
    EXPECT_NEAR(m.s.rotorSpeed, m.k.nominalRotorSpeed, 0.05f * m.k.nominalRotorSpeed);

    // Engine failure: the rotor freewheels (no coupling), the engine runs down and the clutch opens.
    h.sim.model.rotors[0].engineRunning = 0;
    step(2000);
    EXPECT_EQ(0.0f, m.s.couplingTorque);
    EXPECT_EQ(0.0f, m.s.clutch);
    EXPECT_LT(m.s.engineSpeed, 400.0f);
    EXPECT_GT(m.s.rotorSpeed, 0.3f * m.k.nominalRotorSpeed);
}

TEST(HelModel, BadParametersStayFinite) {
    Harness h;
    HelParams& p = h.sim.hel.p;
    p.MASSE = 0;
    p.ROTORDURCHMESSER = 0;
    p.ROTORDURCHM_H = 0;
    p.J_ROTOR = 0;
    p.V_HRSERVO = 0;
    p.MOTORDREHZAHL = 0;
    p.HAUPTROTORUEBERS = 0;
    p.GETRIEBEWIRKUNGSGR = 0;
    p.ROTORDREHZAHL = 0;
    p.J_NICK = 0;
    h.Start();
    h.Run(0.5f);
    EXPECT_TRUE(std::isfinite(h.sim.model.position.y));
    EXPECT_TRUE(std::isfinite(h.sim.hel.s.rotorSpeed));
}

// A switch slot that a descriptor declares as a float without limits reads as a whole number or 0.
TEST(HelModel, SwitchSlotsFromFloatsStayDefined) {
    HelParams shipped;
    ASSERT_TRUE(LoadShippedHelicopter(shipped));
    ParamSlot saved = PhysikParamTable[HelSlot::KREISELTYP];
    ParamSlot& s = PhysikParamTable[HelSlot::KREISELTYP];
    s.isFloat = 1;
    s.min = s.max = 0;
    for (float v : {2.0f, 1e20f, -1e20f, std::numeric_limits<float>::quiet_NaN()}) {
        s.value = v;
        HelParams p = HelParams::FromTable(PhysikParamTable);
        EXPECT_EQ(v == 2.0f ? 2 : 0, p.KREISELTYP) << v;
    }
    PhysikParamTable[HelSlot::KREISELTYP] = saved;
}

TEST(HelModel, EngineSoundIsClampedForTheSoundLayer) {
    struct Case {
        float re, stretch;
    } cases[] = {{0.0f, 1}, {1.0f, 1}, {-50.0f, 1}, {50.0f, 1}, {1.0f, 0.0f}, {1.0f, -3.0f}};
    for (const Case& c : cases) {
        int f1, f2, v1, v2;
        HelModel::EngineSound(c.re, c.stretch, f1, f2, v1, v2);
        EXPECT_GT(f1, 0);
        EXPECT_GT(f2, 0);
        EXPECT_TRUE(v1 >= -10000 && v1 <= 0) << v1;
        EXPECT_TRUE(v2 >= -10000 && v2 <= 0) << v2;
    }
    int f1, f2, v1, v2;
    HelModel::EngineSound(0.776f, 1, f1, f2, v1, v2);
    EXPECT_EQ(22050, f1);
}

TEST(Training, PhasesAndStatusTexts) {
    TrainingHolds h;
    h.SetHoverPhase(6);
    EXPECT_TRUE(!h.hoverTail && !h.hoverPitch && !h.hoverRoll && h.hoverCollective);
    EXPECT_EQ("Schwebeflugtraining: Sie steuern Nick, Roll, Heckrotor. ", HoverTrainingStatus(h, 6));
    h.SetHoverPhase(0);
    EXPECT_TRUE(h.hoverTail && h.hoverPitch && !h.hoverRoll && h.hoverCollective);
    EXPECT_EQ("Bereit.", HoverTrainingStatus(h, 7));
    h.SetTorquePhase(4);
    EXPECT_TRUE(h.torqueActive && !h.torqueAileron && !h.torqueElevator && !h.torqueRudder);
    EXPECT_EQ("Torque-Trainer: Sie steuern Motordrossel, Höhenruder, Seitenruder, Querruder. ",
              TorqueTrainingStatus(h));
    h.SetTorquePhase(2);
    EXPECT_TRUE(h.torqueAileron && h.torqueElevator && !h.torqueRudder);
}

TEST(Smoke, PuffsFadeAndBounce) {
    SmokeTrail s;
    s.on = true;
    s.density = 1;
    s.Reset();
    s.puffs[0].intensity = 1;
    s.puffs[0].size = 0.001f;
    s.puffs[0].position = Vector3{0, 0.01f, 0};
    s.velocity[0] = Vector3{0, -1, 0};
    s.puffs[1].intensity = 0.0001f; // idle: neither moved nor rewritten
    s.puffs[1].position = Vector3{5, 5, 5};
    float total = 0;
    while (s.puffs[0].intensity > 0) {
        s.Update(0.002f, 7, Vector3{0, 0, 0}, 0, Vector3{0, 1, -10});
        total += 0.002f;
        EXPECT_GE(s.puffs[0].position.y, 0.0f);
        EXPECT_LE(s.velocity[0].y, 0.3f);
    }
    EXPECT_NEAR(total, std::log(10.0f / 3.0f) / 7, 0.004f);
    EXPECT_EQ(5.0f, s.puffs[1].position.x);
    EXPECT_EQ(0u, s.staging[12].colour);
}

TEST(Contact, WheelsTouchWithTheirTyre) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFaceList = nullptr;
    // Upright: the centre counts its tyre radius; leaning fully over: the width.
    struct Case {
        float lean;     // height difference of the side points over the width
        float expected; // effective radius
    } cases[] = {{0.0f, 0.1f}, {1.0f, 0.04f}};
    for (const Case& c : cases) {
        SimBody b;
        SimBodyPoint centre;
        centre.model = Vector3{0, -0.2f, 0};
        centre.special = 32 | 31;
        centre.reference = 1;
        SimBodyPoint strut;
        strut.model = Vector3{0, 0, 0};
        strut.reference = 3000;
        SimBodyPoint inner, outer;
        inner.kind = outer.kind = 0;
        inner.model = Vector3{0.02f, -0.2f + c.lean * 0.02f, 0};
        outer.model = Vector3{-0.02f, -0.2f - c.lean * 0.02f, 0};
        SimBodyPoint tyre; // the lowest tyre point widens the contact radius
        tyre.kind = 0;
        tyre.model = Vector3{0, -0.3f, 0};
        b.points = {centre, strut, inner, outer, tyre};
        b.wheels.push_back(SimBodyWheel{0, 2, 3, 0.1f, 0.04f});
        b.ComputeRadii();
        ClearContactSlots(b);
        b.position = Vector3{0, 0.2f + c.expected - 0.01f, 0}; // 1 cm into the ground
        int code = -1;
        ComputeGroundContact(b, code, ContactSlots);
        ASSERT_EQ(0, code) << c.lean;
        // The bump of the ground adds a few millimetres either way.
        EXPECT_NEAR(ContactSlots[0].clearance, -0.01f, 0.006f) << c.lean;
        ClearContactSlots(b);
    }
}

TEST(HelModel, EveryFlightStartsWithAnUntiltedDisc) {
    Harness h;
    h.Start();
    HelModel& m = h.sim.hel;
    FunctionValues fv;
    fv.assigned[1] = fv.assigned[2] = true;
    fv.value[1] = 0.8f;
    fv.value[2] = -0.6f;
    AxisState yaw, pitch, roll;
    AxisInit(yaw, 0.18f);
    AxisInit(pitch, 0.2f);
    AxisInit(roll, 0.06f);
    Vector3 f{0, 0, 0};
    for (int i = 0; i < 300; ++i)
        m.Forces(yaw, pitch, roll, f, HoverInputs(fv));
    const Vector3 shaft = h.sim.model.rotors[0].axes.axis[2];
    EXPECT_LT(shaft.y, 0.999f); // the disc leans with the stick
    EXPECT_GT(shaft.z, 0.01f);  // forward stick: forward
    h.Start();
    const Vector3 rest = h.sim.model.rotors[0].axes.axis[2];
    EXPECT_EQ(1.0f, rest.y);
}

TEST(Contact, GearLegsBendUnderAHardBlow) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFaceList = nullptr;
    // A soft leg bends for good, a stiff one does not; in a played flight none does.
    struct Case {
        float stiffness;
        bool playback;
        int bent;
    };
    for (const Case c : {Case{400, false, 0}, Case{0.05f, false, 1}, Case{0.05f, true, 0}}) {
        const float stiffness = c.stiffness;
        SimBody b = MakeTrainerBody();
        ClearContactSlots(b);
        b.position = Vector3{0, 0.29f, 0};
        int code = -1;
        ComputeGroundContact(b, code, ContactSlots);
        ASSERT_GE(code, 0);
        ContactParams cp;
        cp.MASSE = 3.6f;
        cp.HAUPT_CT_X = cp.HAUPT_CT_Z = stiffness;
        cp.DeriveFriction();
        Vector3 force{0, 0, 0}, moment{0, 0, 0};
        // Sliding sideways at 3 m/s: the friction bends the legs.
        ContactInputs in{{3, -1, 0}, 0, 0, 0, 0, 0, 1e6f};
        in.playback = c.playback;
        ContactResponse(b, ContactSlots, code, cp, in, force, moment);
        EXPECT_EQ(c.bent, b.gearBent) << stiffness << (c.playback ? " played" : "");
        int bentSlots = 0;
        for (const ContactSlot& s : ContactSlots)
            bentSlots += (s.flags & 2) != 0;
        EXPECT_EQ(c.bent != 0, bentSlots > 0) << stiffness << (c.playback ? " played" : "");
        ClearContactSlots(b);
    }
}

TEST(Contact, RetractedGearLeavesTheGround) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFaceList = nullptr;
    // Point 0 stays unused (a leg on point 0 counts as no leg); 1 is the pivot, 2 the wheel.
    SimBody b;
    SimBodyPoint unused, pivot, wheel, nose;
    unused.kind = 0;
    pivot.model = Vector3{0, -0.1f, 0};
    pivot.reference = 3000;
    pivot.kind = 1;
    wheel.model = Vector3{0, -0.3f, 0};
    wheel.rest = Vector3{0, -0.2f, 0};
    wheel.special = 32 | 31;
    wheel.reference = 1;
    nose.model = Vector3{0, 0.2f, 0.5f}; // keeps the contact radius wide
    nose.kind = 1;
    b.points = {unused, pivot, wheel, nose};
    b.gearLegs[0] = SimBodyGearLeg{1.5707963f, 0, 0, 0, 1}; // 90 degrees about x when retracted
    b.ComputeRadii();
    b.position = Vector3{0, 0.29f, 0};
    for (float gear : {0.0f, 1.0f}) {
        ClearContactSlots(b);
        b.gearPosition = gear;
        int code = -1;
        ComputeGroundContact(b, code, ContactSlots);
        if (gear == 0)
            EXPECT_GE(code, 0);
        else {
            EXPECT_EQ(-1, code);
            EXPECT_NEAR(b.points[2].model.z, 0.2f, 1e-5f); // swung forward to the pivot's height
            EXPECT_NEAR(b.points[2].model.y, -0.1f, 1e-5f);
        }
    }
    ClearContactSlots(b);
}

TEST(SimLight, ViewAgainstTheSunFades) {
    Harness h;
    h.sim.sp.FARBAUSBLENDUNG = 50; // span pi
    h.Start();
    h.sim.pilotPosition = Vector3{0, 1.7f, 0};
    h.sim.model.position = Vector3{0, 1.7f, 10};
    // Level view: (pi/2)/pi = 0.5, plus the angle to the sun over the span.
    EXPECT_NEAR(h.sim.LightScale(Vector3{0, 0, 1}, 0), 0.5f, 1e-5f);     // looking into the sun
    EXPECT_NEAR(h.sim.LightScale(Vector3{0, 1, 0}, 0), 1.0f, 1e-5f);     // sun overhead: 0.5 + 0.5
    EXPECT_NEAR(h.sim.LightScale(Vector3{0, 0, 1}, -0.2f), 0.3f, 1e-5f); // the scenery's offset
    EXPECT_EQ(0.0f, h.sim.LightScale(Vector3{0, 0, 1}, -5));             // clamped
}

TEST(Contact, RollingWheelsSpinAndSpinDownInTheAir) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFaceList = nullptr;
    SimBody b;
    SimBodyPoint centre, strut, low;
    centre.model = Vector3{0, -0.2f, 0};
    centre.special = 32 | 31;
    centre.reference = 1;
    strut.reference = 3000;
    low.model = Vector3{0, -0.35f, 0};
    low.kind = 0;
    b.points = {centre, strut, low};
    b.wheels.push_back(SimBodyWheel{0, -1, -1, 0.1f, 0.04f});
    b.hasWheelGroups = true;
    b.wheelLinks.assign(3, SimBodyWheelLink{});
    b.wheelLinks[0] = SimBodyWheelLink{1, 2, 0, 0, 0.1f};
    b.ComputeRadii();
    b.position = Vector3{0, 0.29f, 0};
    ClearContactSlots(b);
    int code = -1;
    ComputeGroundContact(b, code, ContactSlots);
    ASSERT_EQ(0, code);
    ContactParams cp;
    cp.MASSE = 3.6f;
    cp.DeriveFriction();
    Vector3 force{0, 0, 0}, moment{0, 0, 0};
    ContactInputs in{{0, 0, 2}, 0, 0, 0, 0, 0, 1e6f, 0.01f};
    ContactResponse(b, ContactSlots, code, cp, in, force, moment);
    EXPECT_EQ(0, b.spinList[0]);
    EXPECT_FLOAT_EQ(2.0f, b.wheelLinks[0].spinRate);
    EXPECT_NEAR(0.2f, b.wheelLinks[0].turnAngle, 1e-5f);
    ClearContactSlots(b);

    // In the air the spin runs down at 12 m/s^2 and the wheel leaves the list.
    Harness h;
    h.sim.sp.STARTHOEHE = 30;
    h.Start();
    h.sim.model.hasWheelGroups = true;
    h.sim.model.wheelLinks.assign(h.sim.model.points.size(), SimBodyWheelLink{});
    h.sim.model.wheelLinks[4] = SimBodyWheelLink{1, 2, 1.0f, 0, 0.1f};
    h.sim.model.spinList[0] = 4;
    h.Run(0.05f);
    // within one sub-step of the reset's 10 ms
    EXPECT_NEAR(h.sim.model.wheelLinks[4].spinRate, 1.0f - 12 * (h.sim.fs.simTime - 0.01f), 0.121f);
    h.Run(0.1f);
    EXPECT_EQ(0.0f, h.sim.model.wheelLinks[4].spinRate);
    EXPECT_EQ(-1, h.sim.model.spinList[0]);
}

// A gear component touching the ground books its contact on its leg's lowest point.
TEST(Contact, GearComponentContactGoesToItsWheelPoint) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFaceList = nullptr;
    SimBody b;
    SimBodyPoint pivot, lowest, part;
    pivot.model = Vector3{0.1f, -0.1f, 0};
    pivot.reference = 3000;
    lowest.model = Vector3{0.1f, -0.3f, 0};
    lowest.special = SF_GEAR_MAIN | SF_SLOT_MASK;
    lowest.reference = 0;
    part.model = Vector3{0.1f, -0.35f, 0.05f}; // hangs lower than the leg's end
    part.special = SF_GEAR_COMPONENT | SF_GEAR_TAKES_CONTACT | SF_SLOT_MASK;
    part.reference = 0;
    part.wheelPoint = 1;
    b.points = {pivot, lowest, part};
    b.lowestY = -0.35f;
    b.ComputeRadii();
    b.attitude = Basis{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    b.position = Vector3{0, 0.33f, 0}; // only the component is below the ground
    ClearContactSlots(b);
    int code = -1;
    ComputeGroundContact(b, code, ContactSlots);
    ASSERT_EQ(0, code);
    EXPECT_EQ(1, ContactSlots[0].point);
    EXPECT_EQ(0, b.points[1].slot);
    EXPECT_EQ(255, b.points[2].slot);
    EXPECT_NEAR(-0.025f, ContactSlots[0].clearance, 1e-4f); // 2 cm deep, less the 5 mm allowance
}

// On wheels the tyres' bottoms decide the attitude on the ground.
TEST(Contact, PlacedOnTheTyresNotTheWheelCentres) {
    for (float radius : {0.0f, 0.1f}) {
        SimBody b;
        SimBodyPoint main, nose;
        main.model = Vector3{0, -0.3f, -0.2f};
        main.special = SF_GEAR_MAIN;
        nose.model = Vector3{0, -0.3f, 0.6f};
        nose.special = SF_GEAR_NOSE;
        b.points = {main, nose};
        if (radius > 0) b.wheels.push_back(SimBodyWheel{0, -1, -1, radius, 0.05f});
        PlaceModelOnGround(b, 0, 1);
        // Main wheel bottom 0.1 lower than the nose point, 0.8 apart: the nose tips down by atan(1/8).
        float expected = radius > 0 ? std::sin(std::atan(0.125f)) : 0.0f;
        EXPECT_NEAR(expected, std::fabs(b.attitude.axis[2].y), 1e-5f) << radius;
    }
}

// A model whose size is set below its gear's span (the aeroplane's lowest SPANNWEITE under the trainer's
// wheels): its gear points lie further out than the size, but on levers its inertias carry, and the ground
// holds them as it holds any gear: the same force, moment and slopes as with the size above the gear, at
// every frame time the program meets, touching down and then held at the anchor.
TEST(Contact, GearBeyondASmallModelSizeTakesTheGroundsLawAsItIs) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFaceList = nullptr;
    auto respond = [](float modelSize, float dt) {
        SimBody b = MakeTrainerPlaneBody();
        b.position = Vector3{0, 0.23f, 0}; // the three wheels 1 cm deep
        ClearContactSlots(b);
        ContactParams cp;
        cp.MASSE = 2.6f;
        cp.inertia = Vector3{0.2f, 0.3f, 0.12f};
        cp.modelSize = modelSize;
        cp.DeriveFriction();
        std::vector<float> out;
        for (int step = 0; step < 2; ++step) {
            int code = -1;
            ComputeGroundContact(b, code, ContactSlots);
            EXPECT_EQ(2, code);
            Vector3 force{0, 0, 0}, moment{0, 0, 0};
            ContactSlopes slopes;
            const ContactInputs in{{0.01f, -0.2f, 0.01f}, 0.02f, 0.01f, -0.02f, 0, 0, 1e6f, dt};
            ContactResponse(b, ContactSlots, code, cp, in, force, moment, &slopes);
            for (const Vector3& v : {force, moment, slopes.angularDamping, slopes.angularStiffness,
                                     slopes.linearDamping, slopes.linearStiffness})
                out.insert(out.end(), {v.x, v.y, v.z});
            b.position.x += 0.0002f; // the held wheels pull at their anchors
        }
        EXPECT_TRUE(ContactSlots[0].flags & 1);
        ClearContactSlots(b);
        return out;
    };
    for (const float frame : {0.01f, 0.02f, 0.05f, 0.1f, 0.15f}) {
        const float dt = frame / std::ceil(16 * std::exp(-0.04f / frame) + 6);
        EXPECT_EQ(respond(1e30f, dt), respond(0.3f, dt)) << "frames of " << frame << " s";
    }
}

// An ordinary model held on a plain point of its airframe under its centre (within the model's size, on a
// lever its inertias carry) takes the ground's law as it is, here computed on its own: the spring of a
// third of the mass times 1000 N/m in series with the surface, and a sticking point's anchor spring plus
// its damper against the sliding speed, the limits weighing the anchor spring alone. A fast slide the
// anchor barely stretches keeps the point sticking, its damper beyond the limits; an anchor stretched
// beyond them lets the point slide. (Only a point the sub-step cannot resolve has its damper bounded.)
TEST(Contact, AnOrdinaryModelTakesTheGroundsLawAsItIs) {
    SetTerrainParameters(0, 0, 0, 0);
    BuildTerrainPlanes();
    GroundFaceList = nullptr;
    const GroundSurface& s = DefaultGroundSurface;
    struct Case {
        float stretch, slide; // the anchor's pull (m) and the sliding speed (m/s), along body x
        bool sticks;
    } cases[] = {{0.001f, 0.05f, true}, {0.001f, 10, true}, {-0.002f, 20, true}, {0.05f, 0.05f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stretch " + std::to_string(c.stretch) + " m, slide " + std::to_string(c.slide) +
                     " m/s");
        SimBody b = MakeTrainerBody();
        SimBodyPoint belly;
        belly.model = Vector3{0, -0.4f, 0};
        belly.special = 31;
        belly.reference = 3001;
        b.points.push_back(belly);
        b.ComputeRadii();
        ClearContactSlots(b);
        b.position = Vector3{0, 0.39f, 0}; // the belly about 1 cm deep, the skids clear
        int code = -1;
        ComputeGroundContact(b, code, ContactSlots);
        ASSERT_EQ(0, code);
        ContactSlot& slot = ContactSlots[0];
        ASSERT_EQ(static_cast<int>(b.points.size()) - 1, slot.point);
        slot.flags |= 1;
        slot.anchor = simv::Add(b.points[slot.point].world, Vector3{c.stretch, 0, 0});
        ContactParams cp;
        cp.MASSE = 3.6f;
        cp.modelSize = 1.35f;
        cp.inertia = Vector3{0.2f, 0.3f, 0.12f};
        cp.DeriveFriction();
        Vector3 force{0, 0, 0}, moment{0, 0, 0};
        const ContactInputs in{{c.slide, 0, 0}, 0, 0, 0, 0, 0, 1e6f, 0.002f};
        ContactResponse(b, ContactSlots, code, cp, in, force, moment);

        // The law: no normal speed, so no damping along the normal; the first stage of the surface.
        const float K = cp.MASSE / 3 * 1000;
        const float F = -s.Stiffness() * slot.clearance * K / (s.Stiffness() + K);
        ASSERT_LE(F / s.Stiffness(), s.FirstStageLimit());
        const float held = K * c.stretch, limit = (cp.U0_X + s.FrictionAddend()) * F;
        ASSERT_EQ(c.sticks, std::fabs(held) <= limit);
        const Vector3 expected{c.sticks ? held - 2 * c.slide : 0, F, 0};
        EXPECT_EQ(c.sticks, (slot.flags & 1) != 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((&expected.x)[i], (&force.x)[i], 1e-4f * F) << "force " << i;
        const Vector3 turning = simv::Cross(expected, belly.model);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((&turning.x)[i], (&moment.x)[i], 1e-4f * F) << "moment " << i;
        ClearContactSlots(b);
    }
}
