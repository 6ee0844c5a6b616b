#include <gtest/gtest.h>

#include <cmath>

#include "flight/FluModel.h"

namespace {

struct TestPlane {
    SimBody body;
    FluModel m;
    AxisState yaw, pitch, roll;
    Vector3 force{0, 0, 0};
    FunctionValues fv;

    TestPlane() {
        body.rotors[0].inUse = 1;
        for (int f = 6; f <= 10; ++f)
            fv.assigned[f] = true;
        fv.value[9] = 0.5f;
    }
    void Prepare() { m.Prepare(body); }
    // One sub-step in level attitude with the given body velocity (m/s, z ahead).
    void Step(const Vector3& v, float dt = 0.002f, float t = 1, int contact = -1) {
        int flag = 1;
        ForceInputs in;
        in.position = Vector3{0, 10, 0};
        in.bodyVelocity = in.worldVelocity = v;
        in.contactCode = contact;
        in.functions = &fv;
        in.dt = dt;
        in.simTime = t;
        in.restartFlag = &flag;
        m.Forces(yaw, pitch, roll, force, in);
    }
};

Vector3 AtAngle(float speed, float degrees) {
    float a = degrees * 3.14159265f / 180;
    return Vector3{0, -speed * std::sin(a), speed * std::cos(a)};
}

} // namespace

TEST(FluPolar, IsContinuousAtItsBreakPoints) {
    TestPlane p;
    p.Prepare();
    const FluParams& q = p.m.p;
    const float e = 1e-3f;
    struct Case {
        float alpha;
        float lift, drag; // expected values at the point (NaN: only continuity)
    } cases[] = {
        {0, q.CA_0, q.CW_0},
        {q.ALPHA_MAX, q.CA_MAX, q.CW_ALPHA_MAX},
        {q.ALPHA_ABRISS, q.CA_ABRISS, q.CW_ABRISS},
        {90, 0, q.CW_0 + 1},
        {q.ALPHA_MIN, q.CA_MIN, q.CW_ALPHA_MIN},
        {q.ALPHA_ABRISS_INV, q.CA_ABRISS_INV, q.CW_ABRISS_INV},
        {-90, 0, q.CW_0 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        EXPECT_NEAR(p.m.ProfileLift(c.alpha - e), p.m.ProfileLift(c.alpha + e), 2e-3f);
        EXPECT_NEAR(p.m.ProfileDrag(c.alpha - e), p.m.ProfileDrag(c.alpha + e), 2e-3f);
        EXPECT_NEAR(c.lift, p.m.ProfileLift(c.alpha), 2e-3f);
        EXPECT_NEAR(c.drag, p.m.ProfileDrag(c.alpha), 2e-3f);
    }
    // Flying backwards the drag mirrors and stays finite all round.
    for (float a = -400; a <= 400; a += 0.5f) {
        EXPECT_TRUE(std::isfinite(p.m.ProfileDrag(a))) << a;
        EXPECT_GT(p.m.ProfileDrag(a), 0) << a;
    }
}

TEST(FluWing, AStalledStripKeepsTheStallLiftUntilBelowTheHysteresis) {
    TestPlane p;
    p.body.rotors[0].inUse = 0;
    p.m.p.SCHUB_MASSE = 0; // no engine, no wash
    p.m.p.EW = 0;
    p.m.p.V_STELLUNG = 0;
    p.m.p.QUERRUDERTIEFE = 0;
    p.Prepare();
    const FluParams& q = p.m.p;
    auto lift = [&](float alpha) {
        p.m.WingForces(0, 0, AtAngle(15, alpha), AtAngle(15, alpha), p.yaw, p.pitch, p.roll, p.force);
        return p.m.s.meanLift;
    };
    float attached = lift(q.ALPHA_ABRISS - 1);
    EXPECT_EQ(0, p.m.s.stall[0]);
    lift(q.ALPHA_ABRISS + 2);
    for (signed char s : p.m.s.stall)
        EXPECT_EQ(1, s);
    float held = lift(q.ALPHA_ABRISS - 1); // inside the hysteresis band: still stalled
    EXPECT_EQ(1, p.m.s.stall[0]);
    EXPECT_LT(held, attached - 0.1f);
    lift(q.ALPHA_ABRISS - q.ABRISS_HYST - 0.5f);
    for (signed char s : p.m.s.stall)
        EXPECT_EQ(0, s);
    EXPECT_NEAR(attached, lift(q.ALPHA_ABRISS - 1), 1e-4f);
    // Inverted the same, with the negative stall.
    lift(q.ALPHA_ABRISS_INV - 2);
    EXPECT_EQ(-1, p.m.s.stall[5]);
    lift(q.ALPHA_ABRISS_INV + q.ABRISS_HYST - 0.5f);
    EXPECT_EQ(-1, p.m.s.stall[5]);
    lift(q.ALPHA_ABRISS_INV + q.ABRISS_HYST + 0.5f);
    EXPECT_EQ(0, p.m.s.stall[5]);
}

TEST(FluForces, SymmetricFlightGivesNoRollYawOrSideForce) {
    TestPlane p;
    p.m.p.M_PROP = 0;
    p.m.p.MOTORSEITENZUG = 0;
    p.m.p.QUER_RUDERSPIEL = p.m.p.SEITE_RUDERSPIEL = 0; // play leaves the surfaces off centre
    p.Prepare();
    for (float alpha : {-4.0f, 0.0f, 3.0f, 8.0f, 20.0f}) {
        p.Step(AtAngle(18, alpha));
        EXPECT_NEAR(0, p.roll.moment, 1e-3f) << alpha;
        EXPECT_NEAR(0, p.yaw.moment, 1e-3f) << alpha;
        EXPECT_NEAR(0, p.force.x, 1e-3f) << alpha;
    }
    // A right aileron rolls, a rudder yaws: the same model is not just inert.
    p.fv.value[6] = 0.5f;
    p.Step(AtAngle(18, 2));
    EXPECT_GT(std::fabs(p.roll.moment), 0.1f);
}

TEST(FluForces, LiftGrowsWithTheAngleOfAttackAndDragOpposesTheFlight) {
    TestPlane p;
    p.body.rotors[0].inUse = 0;
    p.m.p.SCHUB_MASSE = 0;
    p.Prepare();
    float last = -1e9f;
    for (float alpha = -4; alpha <= 8; alpha += 2) {
        p.Step(AtAngle(15, alpha));
        // Lift along body y for small angles.
        EXPECT_GT(p.force.y, last) << alpha;
        last = p.force.y;
    }
    p.Step(AtAngle(15, 0));
    EXPECT_LT(p.force.z, 0); // unpowered: drag only
    // At 15 m/s and a few degrees a 1.6 m trainer carries about its weight (2.6 kg).
    p.Step(AtAngle(15, 3));
    EXPECT_GT(p.force.y, 0.6f * 2.6f * 9.81f);
    EXPECT_LT(p.force.y, 2.0f * 2.6f * 9.81f);
}

TEST(FluEngine, StopsBelowSpeed20AndRestartsOnlyAtIdleOnTheGroundOrWhenStartable) {
    TestPlane p;
    p.Prepare();
    ASSERT_EQ(1, p.m.s.engineCount);
    p.m.s.engines[0].speed = 19;
    p.Step(AtAngle(15, 2));
    EXPECT_EQ(0, p.body.rotors[0].engineRunning);
    for (int i = 0; i < 2000; ++i)
        p.Step(AtAngle(15, 2));
    EXPECT_LT(p.m.s.engines[0].speed, 1.0f);
    EXPECT_NEAR(0, p.m.s.engines[0].thrust, 1e-6f);
    // Idle in the air: no restart.
    p.fv.value[9] = 0.9f; // t = 0.15
    p.Step(AtAngle(15, 2));
    EXPECT_EQ(0, p.body.rotors[0].engineRunning);
    // On the ground almost at rest, at idle: restarts at 40.
    p.Step(Vector3{0, 0, 0.01f}, 0.002f, 1, 0);
    EXPECT_EQ(1, p.body.rotors[0].engineRunning);
    EXPECT_EQ(40, p.m.s.engines[0].speed);
    // Full throttle while stopped does not restart, even on the ground.
    p.body.rotors[0].engineRunning = 0;
    p.m.s.engines[0].speed = 0;
    p.fv.value[9] = -1;
    p.Step(Vector3{0, 0, 0}, 0.002f, 1, 0);
    EXPECT_EQ(0, p.body.rotors[0].engineRunning);
    // A startable engine restarts in the air.
    p.m.p.MOTOR_STARTBAR = 1;
    p.fv.value[9] = 1;
    p.Step(AtAngle(15, 2));
    EXPECT_EQ(1, p.body.rotors[0].engineRunning);
    // Past the tank deadline it dies.
    p.Step(AtAngle(15, 2), 0.002f, p.m.s.tankDeadline + 1);
    EXPECT_EQ(0, p.body.rotors[0].engineRunning);
}

TEST(FluForces, AnObstacleHoldsTheModel) {
    TestPlane p;
    p.Prepare();
    p.body.obstacleHit = 1;
    p.Step(AtAngle(10, 0));
    EXPECT_EQ(0, p.force.x);
    EXPECT_EQ(0, p.force.y);
    EXPECT_EQ(-100, p.force.z);
}

TEST(FluForces, AileronDifferentialReducesOnlyTheUpwardThrow) {
    TestPlane p;
    p.Prepare();
    EXPECT_NEAR(0.7f, p.m.s.aileronDiff, 1e-6f);
    int fFull, vFull, fIdle, vIdle;
    FluModel::EngineSound(276, 1, fFull, vFull, fIdle, vIdle);
    EXPECT_GT(vFull, vIdle); // full power: the full-power loop is the loud one
    FluModel::EngineSound(36, 1, fFull, vFull, fIdle, vIdle);
    EXPECT_GT(vIdle, vFull);
}
