/*
 * Simulates a model helicopter sub-step by sub-step. Blade-element sums give main and tail rotor
 * thrust and torque, and a drive train couples engine and rotor through a one-way clutch. A gyro
 * and servo shape the tail pitch, and a flapping disc turns the cyclic into pitch and roll
 * moments. Prepare must run before Forces, because it fills the constants k that later steps
 * divide by and resets the persistent state s. Forces then runs controls, engine state, main
 * rotor, tail chain, throttle and drive train, yaw, disc and damage, in that order.
 */
#include "flight/HelModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flight/FlightTexts.h"
#include "flight/Smoke.h"
#include "flight/Training.h"
#include "platform/base/Rand.h"

using namespace simv;

namespace {

// The rotor speeds a throttle channel spans with the governor on: 900 to 2000 rpm, in rad/s.
constexpr float GovernedMinSpeed = 94.25f;
constexpr float GovernedMaxSpeed = 209.44f;

// Indexed by engine speed over nominal engine speed (EngineTorque). The output peaks at 1000 at
// ratio 1 and is 0 at ratio 1.2 and at or below ratio 0.02.
const Table<9> EnginePower{{0, 0.02f, 0.5f, 0.867f, 0.933f, 1.0f, 1.067f, 1.133f, 1.2f},
                           {0, 0, 450, 911, 974, 1000, 984, 942, 0}};
// Indexed by blade angle of attack in degrees from 0 to 90. Lift peaks at 15°, and drag climbs
// steeply past 9°.
const Table<6> BladeLift{{0, 10, 15, 20, 65, 90}, {0, 1.54f, 1.82f, 1.68f, 0.85f, 0}};
const Table<5> BladeDrag{{0, 2, 6, 9, 90}, {0.01f, 0.012f, 0.025f, 0.05f, 1.1f}};
// Both scale the induced velocity in MainRotorForce. The first is indexed by horizontal airspeed
// over hoverInflow, the second (times BODENEFFEKT) by height over rotor radius.
const Table<6> TranslationalLift{{0, 0.5f, 1, 2.25f, 2.75f, 4}, {1, 0.95f, 0.8f, 0.28f, 0.18f, 0.05f}};
const Table<7> GroundEffect{{0, 1, 1.2f, 1.4f, 1.6f, 1.8f, 10}, {0.6f, 0.18f, 0.1f, 0.07f, 0.05f, 0.02f, 0}};
const Table<4> CyclicAuthority{{0, 0.15f, 0.5f, 1}, {0, 0.8f, 0.95f, 1}};
// Fuselage side-flow coefficients by flow angle from 0 to 90 degrees. FuselageLift and
// FuselageDrag fold wider angles into this range.
const Table<13> SideLift{
    {0, 1.51f, 3.02f, 6.05f, 7.13f, 8.18f, 9.2f, 12.2f, 15.2f, 18.3f, 20.3f, 25.3f, 90},
    {0, 0.07f, 0.21f, 0.42f, 0.49f, 0.57f, 0.59f, 0.63f, 0.66f, 0.69f, 0.7f, 0.72f, 0.73f}};
const Table<13> SideDrag{
    {0, 1.51f, 3.02f, 6.05f, 7.13f, 8.18f, 9.2f, 12.2f, 15.2f, 18.3f, 20.3f, 25.3f, 90},
    {0.01f, 0.013f, 0.022f, 0.051f, 0.065f, 0.085f, 0.1f, 0.148f, 0.192f, 0.24f, 0.273f, 0.356f, 0.9f}};

// BladeLift only covers positive angles, so negative angles mirror it with the sign flipped: alpha
// -15 gives -1.82.
float LiftCoefficient(float alpha) {
    return alpha >= 0 ? BladeLift(alpha) : -BladeLift(-alpha);
}

// Keeps a divisor away from zero without changing its sign.
float AwayFromZero(float x, float floor) {
    // Example with floor 0.0001: -0.00003 becomes -0.0001, and 0 becomes +0.0001.
    if (std::fabs(x) >= floor) return x;
    return x < 0 ? -floor : floor;
}

// Blends the linear a toward 1 - 50^-a by the weight h/30 + agility. With a = 0.5 and weight 0.5,
// the result is 0.5 + (0.859 - 0.5)·0.5 ≈ 0.68, carrying x's sign.
float CyclicResponseWith(float x, float h, float agility) {
    float a = std::fabs(x);
    return Sign(x) * (a + ((1.0f - std::pow(50.0f, -a)) - a) * (h * (1.0f / 30.0f) + agility));
}

} // namespace

// Maps a stick x in -1..1 onto low..high. With low -3 and high 10, x = -1 gives -3 and x = 0 gives
// 3.5.
float PitchCurve(float x, float low, float high) {
    return ((high - low) * x + low + high) * 0.5f;
}
float SoftSaturate(float x, float k) {
    return x * std::fabs(x) / (std::fabs(x) + k);
}

// Returns the negated angle in degrees over the full ±180 range. For example, a = 1 and b = -1
// give 45 - 180 = -135, and b near zero gives -90·sign(a).
float FlowAngle(float a, float b) {
    if (b > 0.000001f) return -std::atan(a / b) * kDegPerRad;
    if (b < -0.000001f) return -std::atan(a / b) * kDegPerRad - 180.0f * Sign(a);
    return -90.0f * Sign(a);
}

// Past 90 degrees the lift mirrors to 180 - |a| and flips sign. So 120 degrees reads SideLift(60)
// negated, which then takes a's sign.
float FuselageLift(float a) {
    float b = std::fabs(a);
    float v = b > 90 ? -SideLift(180 - b) : SideLift(b);
    return Sign(a) * v;
}

float FuselageDrag(float a) {
    float b = std::fabs(a);
    if (b > 90) b = 180 - b;
    return SideDrag(b);
}

void HelParams::Sanitize() {
    // The !(v >= lo) form also replaces a NaN with the floor.
    auto atLeast = [](float& v, float lo) {
        if (!(v >= lo)) v = lo;
    };
    atLeast(MASSE, 0.05f);
    atLeast(ROTORDURCHMESSER, 0.05f);
    atLeast(ROTORDURCHM_H, 0.01f);
    atLeast(J_ROLL, 1e-4f);
    atLeast(J_NICK, 1e-4f);
    atLeast(J_GIER, 1e-4f);
    atLeast(J_ROTOR, 1e-4f);
    atLeast(MOTORDREHZAHL, 100);
    atLeast(HAUPTROTORUEBERS, 0.1f);
    atLeast(GETRIEBEWIRKUNGSGR, 1);
    atLeast(ROTORDREHZAHL, 10);
    atLeast(ROTORDREHZAHL_H, 10);
    atLeast(V_HRSERVO, 0.001f);
    atLeast(T_TOT_HRSERVO, 0);
    atLeast(A_MAX, 0.1f);
    // Keeps the left limit above the right, so the tail pitch clamp is ordered and tailPitchScale
    // stays positive.
    if (!(H_MAX_PITCH_L > H_MAX_PITCH_R)) H_MAX_PITCH_L = H_MAX_PITCH_R + 0.1f;
    atLeast(HAUPT_CR, 1);
    atLeast(SPORN_CR, 1);
    atLeast(HAUPT_CT_X, 0.01f);
    atLeast(HAUPT_CT_Z, 0.01f);
    atLeast(SPORN_CT_XZ, 0.01f);
    atLeast(U0_X, 0.001f);
}

float HelModel::EngineTorque(float omegaE, float throttle) const {
    // Divides power by speed to get torque. Throttle enters as throttle^1.5 after clamping at 0,
    // and the 0.0001 keeps a stopped engine's torque finite.
    float x = omegaE / (p.MOTORDREHZAHL * kRadPerSecPerRpm);
    return EnginePower(x) * std::pow(std::max(throttle, 0.0f), 1.5f) * k.powerScale / (omegaE + 0.0001f);
}

float HelModel::MainRotorForce(float c, float v, float h, float z, float& Q) {
    // Nine stations sit at 0.1 to 0.9 of the radius, and the outer three carry less lift.
    static const float weight[9] = {1, 1, 1, 1, 1, 1, 0.9f, 0.7f, 0.4f};
    float T = 0;
    Q = 0;
    for (int i = 0; i < 9; ++i) {
        float y = 0.1f * (i + 1) * k.R;
        float u = s.rotorSpeed * y;
        // w is the axial flow minus the induced velocity. atan(-w/u) needs u ≠ 0, so Forces,
        // SettleInflow and DriveTrainStep call only with rotor speed above 0.0001.
        float w = v - s.inducedVelocity;
        float V2 = u * u + w * w;
        float phi = std::atan(-w / u);
        float alpha = phi * kDegPerRad + c;
        float q = V2 * k.mainBladeFactor;
        float CL = LiftCoefficient(alpha);
        float CD = 0.02f * CL * CL + BladeDrag(alpha);
        float dL = CL * weight[i] * q;
        float dD = CD * q;
        float sp = std::sin(phi), cp = std::cos(phi);
        // Resolves lift and drag along the shaft into thrust, and, times the station radius, into
        // the torque returned in Q.
        T += dL * cp + dD * sp;
        Q += (dL * sp - dD * cp) * y;
    }
    // Side effect: each call moves the induced velocity 2 % toward a √T-based value that
    // translational lift and ground effect shrink, so repeated calls settle it.
    s.inducedVelocity =
        0.98f * s.inducedVelocity + 0.02f * SignedSqrt(T) * TranslationalLift(h / k.hoverInflow) *
                                        (1 - GroundEffect(z / k.R) * p.BODENEFFEKT) * k.mainInducedFactor;
    // Vortex ring: applies only when horizontal speed is under half the vertical speed. VORTEX
    // percent of f², where f depends on vertical flow over induced velocity, comes off the thrust.
    if (h / (std::fabs(v) + 0.0001f) < 0.5f) {
        float x = v / AwayFromZero(s.inducedVelocity + 0.0001f, 0.0001f) - 1;
        float f = x < 1.5f ? std::cos(x) : std::cos(1.96f * x);
        T = T * (1 - f * f * p.VORTEX * 0.01f);
    }
    return T;
}

float HelModel::TailRotorForce(float pitch, float omega, float a, float sflow, float& Q) {
    Q = 0;
    // With no tail speed there is no station flow, and returning early also keeps atan(-w/u) from
    // dividing by zero.
    if (std::fabs(omega) < 0.0001f) return 0;
    static const float station[5] = {0.2f, 0.36f, 0.52f, 0.68f, 0.84f};
    float T = 0;
    for (float r : station) {
        float y = r * k.RT;
        float u = omega * y;
        float w = a - s.tailInducedVelocity;
        float V2 = u * u + w * w;
        float phi = std::atan(-w / u);
        float alpha = phi * kDegPerRad + pitch;
        float q = V2 * k.tailBladeFactor;
        float cp = std::cos(phi);
        // The drag torque is negative, and it becomes a load on the drive train through
        // tailTorqueFactor.
        Q -= (1.5f * BladeDrag(alpha) + (0.05f * alpha) * (0.05f * alpha)) * q * cp * y;
        T += 0.14f * alpha * q * cp;
    }
    // The induced velocity relaxes 5 % per call, and cross flow weakens its target: sflow 4 leaves
    // exp(-1) ≈ 0.37 of it.
    s.tailInducedVelocity = 0.95f * s.tailInducedVelocity +
                            0.05f * SignedSqrt(T) * k.tailInducedFactor * std::exp(-0.25f * sflow);
    return T;
}

float HelModel::FindHoverPitch() {
    float Q = 0, b = 0;
    // Raises the collective from 0 in 0.1-degree steps, at still air and height 1, until thrust
    // reaches the weight or the pitch reaches 16. The induced velocity settles along the way.
    for (;; b += 0.1f) {
        float T = MainRotorForce(b, 0, 0, 1.0f, Q);
        if (T >= k.W || b >= 16) break;
    }
    k.hoverCollective = b;
    float e = -20;
    // Then steps the tail pitch from -20 in 0.1 steps, with MixedTailPitch's positive collective
    // mix, until tail thrust on its arm balances the rotor torque or the pitch reaches 20.
    for (;; e += 0.1f) {
        float Qt;
        float Tt = TailRotorForce(e + p.HR_BEIMISCHUNG_P * b, k.nominalTailSpeed, 0, 0, Qt);
        if (std::fabs(Q) <= Tt * k.tailArm || e >= 20) break;
    }
    return e;
}

void HelModel::RotorDiscTilt(float a, float b) {
    // Starts from savedRotorAxes on every call, so the tilt is absolute and never accumulates.
    if (!body) return;
    float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    auto turn = [&](const Vector3& v) {
        return V(v.y * sb * ca + v.x * cb, v.y * cb * ca + v.z * cb * sa - v.x * sb, v.z * ca - v.y * sa);
    };
    Basis& ax = body->rotors[0].axes;
    for (int i = 0; i < 3; ++i)
        ax.axis[i] = turn(s.savedRotorAxes.axis[i]);
}

void HelModel::Prepare(SimBody& model, const FunctionValues& fv) {
    // The order matters. Sanitize comes before the divisions, the constants before the radii and
    // nominal speeds, and the state before FindHoverPitch reads rotorSpeed.
    p.Sanitize();
    body = &model;
    DeriveConstants(model);
    ResetRotors(model);
    ResetState();
    if (p.COMP_H_PITCH_0) p.H_PITCH_0 = FindHoverPitch();
    if (p.RC_GAS) SpinUp(fv);
    rotorText.clear();
}

void HelModel::DeriveConstants(const SimBody& model) {
    k.R = p.ROTORDURCHMESSER * 0.5f;
    k.RT = p.ROTORDURCHM_H * 0.5f;
    k.W = p.MASSE * 9.81f;
    k.tailArm = 1.2f * k.R;
    k.tailHeight = model.rotors[1].centre.y;
    k.powerScale = p.MOTORLEISTUNG * p.GETRIEBEWIRKUNGSGR * 0.01f;
    k.tailPitchScale = (p.H_MAX_PITCH_L - p.H_MAX_PITCH_R) * 0.75f;
    k.nominalRotorSpeed = p.ROTORDREHZAHL * kRadPerSecPerRpm;
    k.nominalTailSpeed = p.ROTORDREHZAHL_H * kRadPerSecPerRpm;
    k.cyclicTorqueFactor = p.P_ZYKL * 500 / k.nominalRotorSpeed;
    k.mainInducedFactor = -0.91f / p.ROTORDURCHMESSER;
    k.tailInducedFactor = -0.7f / p.ROTORDURCHM_H;
    k.hoverInflow = 0.91f / p.ROTORDURCHMESSER * std::sqrt(k.W);
    k.coneScale = 30 * k.W;
    k.sideAreaFactor = p.A_SEITE * k.R;
    k.stabiliserFactor = p.A_HOEHE * k.R * 5;
    k.dragFactor[0] = -0.6f * p.CWA_X;
    k.dragFactor[1] = -0.6f * p.CWA_Y;
    k.dragFactor[2] = -0.6f * p.CWA_Z;
    k.mainBladeFactor = p.ROTORBLATTIEFE * 1.2f * k.R * 0.1f;
    k.tailBladeFactor = p.ROTORBLATTIEFE_H * 1.2f * k.RT * 0.16f;
    k.driftKeep = 1 - p.D_TRANSLATION;
    k.deadBand = p.SCHWEB_STAB * 0.005f + 0.001f;
    k.headPlay = p.ROTORKOPFSPIEL * 0.01f + 0.0001f;
    k.turnSign = p.DREHRICHTUNG ? 1.0f : -1.0f;
    k.rollTendency = p.ROLLNEIG * k.turnSign;
    k.servoRate = 1.0f / p.V_HRSERVO;
    k.smokeDensity = p.HELI_RAUCHDICHTE * 0.016f;
    // Engine speed is HAUPTROTORUEBERS times rotor speed, so this is tail speed per engine speed.
    // For example, rotor 1500 rpm, tail 7000 rpm and gear 8 give 7000/12000 ≈ 0.583.
    k.tailToEngine = k.nominalTailSpeed / (p.HAUPTROTORUEBERS * k.nominalRotorSpeed);
    k.tailTorqueFactor = p.ROTORDREHZAHL_H / (p.GETRIEBEWIRKUNGSGR * p.ROTORDREHZAHL * 0.01f);
}

// The rotor records sized and running, their axes back at rest (the disc tilt of an earlier flight must
// not become the new rest position).
void HelModel::ResetRotors(SimBody& model) {
    if (model.rotors[0].inUse) model.rotors[0].radius = k.R;
    if (model.rotors[1].inUse) model.rotors[1].radius = k.RT;
    for (int i = 0; i < 2; ++i) {
        model.rotors[i].engineRunning = 1.0f;
        model.rotors[i].engine = 1;
    }
    for (SimBodyRotor& r : model.rotors)
        r.axes = r.restAxes;
    s.savedRotorAxes = model.rotors[0].axes;
}

// The disc, the plays and the drive train as a flight starts: rotor at its nominal speed, engine running,
// tank full.
void HelModel::ResetState() {
    HelModelState& st = s;
    AxisInit(st.discPitch, 0.1f);
    AxisInit(st.discRoll, 0.1f);
    st.discPitch.moment = st.discRoll.moment = 0;
    st.tiltPitch = st.tiltRoll = 0;
    st.engineState = 0;
    st.pitchPlay.Init(0.01f * p.NICK_RUDERSPIEL);
    st.rollPlay.Init(0.01f * p.ROLL_RUDERSPIEL);
    st.tailPlay.Init(0.01f * p.GIER_RUDERSPIEL);
    st.tailDelay.Init();
    st.cone = 0;
    st.inducedVelocity = st.tailInducedVelocity = 0;
    st.rotorSpeed = k.nominalRotorSpeed;
    st.tailSpeed = k.nominalTailSpeed;
    st.engineSpeed = p.HAUPTROTORUEBERS * st.rotorSpeed;
    st.governorIntegral = 0.2f;
    st.throttle = 0.2f;
    st.clutch = 1;
    st.mainIntact = st.tailIntact = 1;
    st.engineRunning = 1;
    st.gyroI1 = st.gyroI2 = st.gyroI3 = 0;
    st.couplingTorque = st.rotorAngle = st.engineAngle = st.servoOut = st.prevTwist = 0;
    st.soundTimer = 1.0f;
    st.soundStretch = env.zeitdehnung;
    // Sets the deadline in seconds of simulation time: T_MOTOR 8 gives 480 s.
    st.tankDeadline = p.T_MOTOR * 60;
}

// The throttle on a channel: the rotor brought to the speed that throttle holds.
void HelModel::SpinUp(const FunctionValues& fv) {
    HelModelState& st = s;
    float t = -fv.Get(9);
    if (p.DREHZAHLREGELUNG) {
        // Below the mapped minimum (stick under -0.9), the rotor stays stopped and declutched
        // while the engine idles at 300. Otherwise engine and rotor start at the governed speed.
        float target = LinearMap(-0.9f, 1, GovernedMinSpeed, GovernedMaxSpeed, t);
        if (target >= GovernedMinSpeed) {
            st.rotorSpeed = target;
            st.clutch = 1;
            st.engineSpeed = target * p.HAUPTROTORUEBERS;
        } else {
            st.rotorSpeed = st.tailSpeed = 0;
            st.clutch = 0;
            st.engineSpeed = 300;
        }
    } else {
        // Without a governor, runs the drive train in 1 s batches of 5 ms steps, up to 101
        // batches, until a batch changes the rotor speed by 0.75 rad/s or less.
        for (int round = 0; round < 101; ++round) {
            float before = st.rotorSpeed;
            for (int i = 0; i < 200; ++i)
                DriveTrainStep(fv, 0.005f);
            if (std::fabs(st.rotorSpeed - before) <= 0.75f) break;
        }
    }
}

// Steps 13 to 15 and 17 of the drive train, shared by the flight and the spin-up.
void HelModel::EngineDrive(float L, float& Q, float& N, bool needTorqueSign, float dt) {
    HelModelState& st = s;
    float Te = EngineTorque(st.engineSpeed, st.throttle);
    // The clutch engages linearly between engine speeds 400 and 850, so 625 gives 0.5.
    st.clutch = ClampF((st.engineSpeed - 400) * (1.0f / 450.0f), 0, 1);
    // L, the tail's drag torque, loads the engine only as far as the clutch grips.
    N = st.clutch * L / p.HAUPTROTORUEBERS + Te;
    // The coupling is one-way. While the engine angle leads, the twist drives the rotor like a
    // spring with damping on its change. In flight, a negative net engine torque also releases it.
    if (st.rotorAngle <= st.engineAngle && (!needTorqueSign || N >= 0)) {
        float d = (st.engineAngle - st.rotorAngle) * 30;
        st.couplingTorque = d + (d - st.prevTwist) * 0.02f / dt;
        if (st.rotorSpeed < 1) st.couplingTorque -= 0.1f;
        st.prevTwist = d;
    } else {
        // When freewheeling, the rotor carries the tail load itself if the tail is geared to it.
        // The engine angle snaps to the rotor's so the spring restarts unwound.
        if (p.HR_MITDREHEND) Q += L;
        Q -= 0.1f;
        st.couplingTorque = 0;
        st.engineAngle = st.rotorAngle;
        st.prevTwist = 0;
    }
    float re = st.engineSpeed / (p.MOTORDREHZAHL * kRadPerSecPerRpm);
    // Brakes the engine at low throttle: throttle 0.2 at speed ratio 0.5 adds 2·(0.2-0.5)·(1-0.6)
    // = -0.24.
    if (st.throttle * 1.2f < re && st.throttle < 0.33f) N += 2 * (st.throttle - re) * (1 - 3 * st.throttle);
}

// The pilot's tail pitch plus the collective mix (engine on only), within the pitch limits.
float HelModel::MixedTailPitch(float pilot, float theta) const {
    if (s.engineState == 0)
        pilot += p.H_PITCH_0 + theta * (theta > 0 ? p.HR_BEIMISCHUNG_P : p.HR_BEIMISCHUNG_N);
    return ClampF(pilot, p.H_MAX_PITCH_R, p.H_MAX_PITCH_L);
}

// Tail rotor speed: geared to the main rotor, or to the engine through the clutch, else running down.
void HelModel::TailSpeedStep(float qr) {
    HelModelState& st = s;
    // The cases apply in priority order. The run-down divides by 1.04 per call, not per second,
    // until the speed is under 13 times engineRunning.
    if (p.HR_MITDREHEND)
        st.tailSpeed = k.nominalTailSpeed * qr;
    else if (st.clutch > 0.1f)
        st.tailSpeed = k.tailToEngine * st.engineSpeed;
    else if (st.tailSpeed > 13 * st.engineRunning)
        st.tailSpeed *= 1.0f / 1.04f;
    else
        st.tailSpeed = std::min(k.nominalTailSpeed * qr, 13.0f);
}

// Rotor and engine speeds and turn angles under the rotor torque Q and the engine's net torque N.
void HelModel::IntegrateDriveTrain(float Q, float N, float dt) {
    HelModelState& st = s;
    // Uses explicit Euler steps. The engine side has 0.005 of the rotor's inertia and feels the
    // coupling through the clutch and gear ratio.
    st.rotorSpeed += (st.couplingTorque + Q) * dt / p.J_ROTOR;
    st.engineSpeed += (N - st.couplingTorque * st.clutch / p.HAUPTROTORUEBERS) * dt / (0.005f * p.J_ROTOR);
    st.rotorSpeed = std::max(st.rotorSpeed, 0.0f);
    st.engineSpeed = std::max(st.engineSpeed, 0.0f);
    st.rotorAngle += st.rotorSpeed * dt;
    st.engineAngle += st.engineSpeed * st.clutch / p.HAUPTROTORUEBERS * dt;
    // Only the angle difference matters; keep both small so float precision doesn't erode it.
    if (st.rotorAngle > 1000.0f && st.engineAngle > 1000.0f) {
        float base = std::min(st.rotorAngle, st.engineAngle);
        st.rotorAngle -= base;
        st.engineAngle -= base;
    }
}

// The collective: the stick's, or the trainer's while hover training holds it (more when the
// model leans, so it keeps its height).
float HelModel::CollectivePitch(const FunctionValues& fv) const {
    if (env.holds && env.holds->hoverCollective && body) return SignedSqrt(body->attitude.axis[1].y) * 6;
    // Any engine state other than 0 swaps the low end to AUTO_PITCH.
    return PitchCurve(fv.Get(3), s.engineState != 0 ? p.AUTO_PITCH : p.MIN_PITCH, p.MAX_PITCH);
}

void HelModel::SettleInflow(const FunctionValues& fv, const Vector3& air, float height) {
    // Skips a stopped rotor or a NaN speed. Only the induced velocity changes, and the thrust is
    // discarded.
    if (!(s.rotorSpeed > 0.0001f)) return;
    const float theta = CollectivePitch(fv), h = std::sqrt(air.x * air.x + air.z * air.z);
    float Q = 0;
    // The inflow keeps 0.98 of itself a step: 500 steps leave 0.00004 of the distance to its steady value.
    for (int i = 0; i < 500; ++i)
        MainRotorForce(theta, air.y, h, height, Q);
}

// A ground-run form of the flight step used by SpinUp. It assumes still air at height 0.3, no
// cross flow at the tail, no training holds, and the ungoverned stick throttle.
void HelModel::DriveTrainStep(const FunctionValues& fv, float dt) {
    HelModelState& st = s;
    float qr = st.rotorSpeed / k.nominalRotorSpeed;
    float theta = CollectivePitch(fv);
    float Q = 0;
    if (st.rotorSpeed > 0.0001f) MainRotorForce(theta, 0, 0, 0.3f, Q);
    float tp = MixedTailPitch(0, theta);
    float omegaT = st.tailIntact * st.tailSpeed;
    float Qt = 0;
    if (omegaT > 0.0001f) TailRotorForce(tp, omegaT, 0, 0, Qt);
    float L = Qt * k.tailTorqueFactor;
    TailSpeedStep(qr);
    float t = -fv.Get(9);
    st.throttle = std::min((t + 1) * 0.5f, 1.0f);
    if (st.throttle < 0.05f) st.engineRunning = 0;
    st.throttle *= st.engineRunning;
    float N;
    EngineDrive(L, Q, N, false, dt);
    IntegrateDriveTrain(Q, N, dt);
}

void HelModel::EngineSound(float re, float stretch, int& f1, int& f2, int& v1, int& v2) {
    if (!(std::fabs(stretch) > 1e-4f)) stretch = 1e-4f;
    auto freq = [](float hz) {
        if (!(hz >= 100.0f)) return 100;
        return hz > 200000.0f ? 200000 : static_cast<int>(hz);
    };
    auto vol = [](float v) {
        if (!(v >= -10000.0f)) return -10000;
        return v > 0 ? 0 : static_cast<int>(v);
    };
    // Both voices rise with the engine speed ratio. At ratio 1 and stretch 1, f1 = 0.224·20000 +
    // 22050 = 26530 and f2 = 37270.
    f1 = freq(((re - 0.776f) * 20000 + 22050) / stretch);
    f2 = freq(((re - 0.239f) * 20000 + 22050) / stretch);
    v1 = vol(LinearMap(0.239f, 0.716f, -3000, 0, re));
    v2 = vol(LinearMap(0.6f, 0.71f, 0, -2000, re));
}

void HelModel::Forces(AxisState& yaw, AxisState& pitch, AxisState& roll, Vector3& force,
                      const ForceInputs& in) {
    HelModelState& st = s;
    SimBody& m = *body;
    const FunctionValues& fv = *in.functions;
    const TrainingHolds holdsNone{};
    const TrainingHolds& holds = env.holds ? *env.holds : holdsNone;
    // Replaces a zero or negative dt because EngineDrive divides by it.
    const float dt = in.dt > 0 ? in.dt : 1e-6f;

    // Air velocity and rotor speed ratio.
    Vector3 a = Sub(in.bodyVelocity, env.bodyWind);
    float qr = st.rotorSpeed / k.nominalRotorSpeed;
    float h = std::sqrt(a.x * a.x + a.z * a.z);
    float ut = k.tailArm * yaw.rate + a.x;
    // DamageStep reads -1 to shed the main rotor's blades.
    if (m.obstacleHit) m.rotors[0].inUse = -1;

    // Controls.
    float yawIn = SoftSaturate(ApplyExpo(fv.Get(0), p.EXP_GIER) * k.turnSign, 0.1f);
    st.pitchPlay.Step(ApplyExpo(fv.Get(1), p.EXP_NICK));
    float pitchCmd = CyclicResponseWith(st.pitchPlay.output, h, p.RK_AGILITAET);
    st.rollPlay.Step(ApplyExpo(fv.Get(2), p.EXP_ROLL));
    float rollCmd = CyclicResponseWith(st.rollPlay.output, h, p.RK_AGILITAET);
    EngineStateStep(fv, holds, in.contactCode, in.simTime);
    float theta = CollectivePitch(fv);

    // Main rotor, with the drift of its thrust and the coning.
    float T = 0, Q = 0;
    Vector3 drift{0, 0, 0};
    if (st.rotorSpeed > 0.0001f) {
        T = MainRotorForce(theta, a.y, h, m.heightAboveGround, Q);
        const Vector3& y = m.attitude.axis[1];
        // Builds the drift from the thrust, D_TRANSLATION and the up-axis, turned into body axes.
        // Only its x and z are used later.
        float sd = -(y.y * y.y) * p.D_TRANSLATION * T;
        drift = ToBody(V(sd * y.x, 0.25f * std::fabs(T) * (1.05f - y.y * y.y), sd * y.z), m.attitude);
    }
    force.y = 0;
    // The coning lags the thrust at rate 10/s toward T/(30 W). Thrust equal to the weight settles
    // at about 0.033.
    st.cone -= (st.cone - T / k.coneScale) * dt * 10;
    st.cone = ClampF(st.cone, -0.05f, 0.05f);
    m.rotors[0].cone = st.cone;

    // Gyro, tail servo and tail rotor.
    float tailPitch = MixedTailPitch(TailServoStep(GyroStep(yawIn, yaw.rate, fv, dt), dt), theta);
    float omegaT = st.tailIntact * st.tailSpeed;
    float Tt = 0, Qt = 0;
    if (omegaT > 0.0001f)
        Tt = TailRotorForce(tailPitch, omegaT, k.turnSign * ut, std::sqrt(a.y * a.y + a.z * a.z), Qt);
    float L = Qt * k.tailTorqueFactor;
    TailSpeedStep(qr);

    // Throttle, engine and drive train.
    ThrottleStep(fv, holds, dt);
    float N;
    EngineDrive(L, Q, N, true, dt);
    st.engineRatio = st.engineSpeed / (p.MOTORDREHZAHL * kRadPerSecPerRpm);
    Q -= (rollCmd * rollCmd + pitchCmd * pitchCmd) * k.cyclicTorqueFactor * qr; // cyclic load
    IntegrateDriveTrain(Q, N, dt);

    // Yaw: tail rotor, drive torque and the fuselage's side force.
    float sideFactor = 1;
    // With a failing tail, the side force grows sixfold and the yaw inertia drops to 0.4 of
    // J_GIER.
    if (st.tailIntact < 0.5f) {
        sideFactor = 6;
        yaw.inertia = 0.4f * p.J_GIER;
    }
    float beta = FlowAngle(ut, a.z);
    float qs = (ut * ut + a.z * a.z) * k.sideAreaFactor * sideFactor;
    float br = beta / kDegPerRad;
    // Sums the tail thrust on its arm, minus the clutch's reaction torque, plus the fuselage's
    // side lift and drag resolved by beta.
    yaw.moment = k.turnSign * (Tt * k.tailArm - st.couplingTorque * st.clutch) +
                 std::cos(br) * FuselageLift(beta) * qs + std::sin(br) * FuselageDrag(beta) * qs;
    force.x = Tt * k.turnSign;

    Vector3 D = V(k.dragFactor[0] * a.x * std::fabs(a.x), k.dragFactor[1] * a.y * std::fabs(a.y),
                  k.dragFactor[2] * a.z * std::fabs(a.z)); // fuselage drag
    // At low rotor speed the cyclic loses authority, and these scaled commands go into DiscStep.
    float auth = CyclicAuthority(qr);
    pitchCmd *= auth;
    rollCmd *= auth;

    // The flapping disc.
    if (st.mainIntact > 0.999f) {
        // The disc's tilt relative to the body grows by the disc's turn minus the body's turn.
        st.tiltPitch += st.discPitch.angleStep - pitch.angleStep;
        st.tiltRoll += st.discRoll.angleStep - roll.angleStep;
        RotorDiscTilt(st.tiltPitch, st.tiltRoll);
    }
    const Vector3 shaft = m.rotors[0].axes.axis[2];
    Vector3 F = Scale(T, shaft);
    // Takes the head moments from the shaft's tilt components. They stay soft until the tilt
    // passes the head play.
    float Hp = SoftSaturate(shaft.z, k.headPlay) * p.ROTORHAERTE;
    float Hr = SoftSaturate(shaft.x, k.headPlay) * p.ROTORHAERTE;
    DiscStep(pitchCmd, rollCmd, Hp, Hr, theta, a, qr, h, dt);
    roll.moment = 0;
    pitch.moment = SignedSquare(a.y) * k.stabiliserFactor;
    // The head couples the body to the disc like a spring (its moment Hp qr, Hr qr below).
    pitch.damping = roll.damping = 0;
    pitch.stiffness = HeadStiffness(shaft.z) * qr;
    roll.stiffness = HeadStiffness(shaft.x) * qr;

    DamageStep(yaw, pitch, qr);

    // Force and moment sums in body axes.
    force.x = k.driftKeep * force.x + F.x + drift.x;
    force.y += F.y;
    force.z = F.z + drift.z;
    force = Add(force, D);
    // The centre-of-mass offsets turn force.y and F.z into pitch moments and F.x into roll.
    pitch.moment -= p.D_SCHWERP_Z * force.y + Hp * qr + p.D_SCHWERP_Y * F.z;
    roll.moment += k.tailHeight * Tt * k.turnSign + Hr * qr + p.D_SCHWERP_Y * F.x;
    if (in.lastSubStep) {
        m.rotors[0].speed = st.rotorSpeed;
        m.rotors[1].speed = omegaT;
    }
    st.theta = theta;
    st.tailPitch = tailPitch;
    st.lastThrust = T;

    SoundSmokeAndText(in, dt);
}

// Engine on, in autorotation (1: by key A), out of fuel (2) or off by the switch function (3).
void HelModel::EngineStateStep(const FunctionValues& fv, const TrainingHolds& holds, int contactCode,
                               float simTime) {
    HelModelState& st = s;
    if (holds.hoverCollective) {
        st.engineState = 0;
        return;
    }
    if (p.RC_GAS) return;
    if (simTime >= st.tankDeadline) {
        st.engineState = 2;
        st.engineRunning = 0;
    }
    // The A key works only without a switch function on channel 4, or with an empty tank, and the
    // key is consumed.
    if ((!fv.assigned[4] || st.engineState == 2) && env.pendingKey &&
        (*env.pendingKey == 'A' || *env.pendingKey == 'a')) {
        *env.pendingKey = 0;
        if (st.engineState == 2) {
            // Refuels: a deadline of 480 reached at simTime 480 becomes 960.
            st.tankDeadline += simTime;
            st.engineState = 0;
        } else if (st.engineState != 0 || contactCode == -1)
            st.engineState = st.engineState == 0 ? 1 : 0;
    }
    // An assigned switch above 0.4 turns the engine off (state 3), and below it turns the engine
    // on, unless the tank is empty.
    if (fv.assigned[4] && st.engineState != 2) st.engineState = fv.value[4] > 0.4f ? 3 : 0;
}

// The gyro between the tail stick and the tail servo: returns the servo command.
float HelModel::GyroStep(float yawIn, float yawRate, const FunctionValues& fv, float dt) {
    HelModelState& st = s;
    float sens, g;
    // Without a sensitivity channel, the gain fades as the stick moves: 1 centred, 0 at full
    // deflection. With one, sens 0 gives (0+1)/1.4 ≈ 0.71.
    if (!fv.assigned[5]) {
        sens = 0;
        g = 1 - std::min(std::fabs(yawIn), 1.0f);
    } else {
        sens = fv.value[5];
        g = ClampF((sens + 1) * (1.0f / 1.4f), 0, 1.4f);
    }
    if (p.KREISELTYP == 1) {
        // Type 1 runs a second-order filter driven by the yaw rate, and its bounded second state
        // is subtracted from the stick.
        st.gyroI2 = ClampF(st.gyroI2 + st.gyroI1 * dt, -1, 1);
        st.gyroI1 += (yawRate * 300 - (25 * st.gyroI1 + 1000 * st.gyroI2)) * dt;
        return yawIn - g * p.KREISEL * st.gyroI2 * k.turnSign;
    }
    // The error compares 15 times the stick, taken as a demanded rate, with the measured rate.
    float e = 15 * yawIn - k.turnSign * yawRate;
    if (p.KREISELTYP == 2) g = fv.assigned[5] ? std::fabs(sens) * (1.0f / 0.7f) : 1.0f;
    // Type 2 with sens ≥ 0 uses proportional control plus an integral bounded at ±2.5.
    if (p.KREISELTYP == 2 && sens >= 0) {
        st.gyroI3 = ClampF(st.gyroI3 + e * dt, -2.5f, 2.5f);
        return (0.3f * e + st.gyroI3) * 2 * g * p.KREISEL;
    }
    // Blends the plain stick by 1-g with the amplified error, so g = 1 leaves only the error.
    return (1 - g) * yawIn + e * g * p.KREISEL;
}

// The tail servo's dead time, speed and play: returns the pilot's part of the tail pitch.
float HelModel::TailServoStep(float command, float dt) {
    HelModelState& st = s;
    command = ClampF(command, -1.3f, 1.3f);
    float delayed = st.tailDelay.Step(command, dt, -p.T_TOT_HRSERVO);
    // V_HRSERVO 0.1 allows 10 per second, which is 0.1 per 10 ms sub-step.
    float maxMove = k.servoRate * dt;
    st.servoOut += ClampF(delayed - st.servoOut, -maxMove, maxMove);
    st.tailPlay.Step(st.servoOut);
    // Full output maps to 0.75 of the range between the right and left pitch limits.
    return st.tailPlay.output * k.tailPitchScale;
}

// The throttle from the stick, or from the governor holding the rotor speed.
void HelModel::ThrottleStep(const FunctionValues& fv, const TrainingHolds& holds, float dt) {
    HelModelState& st = s;
    float t = -fv.Get(9);
    if (!p.DREHZAHLREGELUNG) {
        // The hover hold fixes the stick at 0.8, a throttle of 0.9.
        if (holds.hoverCollective) t = 0.8f;
        st.throttle = (t + 1) * 0.5f;
        if (st.throttle < 0.05f) st.engineRunning = 0;
        st.throttle = std::min(st.throttle, 1.0f);
    } else {
        float target;
        if (p.RC_GAS) {
            if (holds.hoverCollective) t = 0.8f;
            target = LinearMap(-0.98f, 1, GovernedMinSpeed, GovernedMaxSpeed, t);
            st.engineState = t < -0.98f ? 3 : 0;
        } else
            target = k.nominalRotorSpeed;
        // PI governor: throttle moves 8 % per call toward 0.1 per rad/s of error plus the
        // integral. An error of 5 with integral 0.5 aims at 1.0.
        st.governorIntegral = ClampF(st.governorIntegral + (target - st.rotorSpeed) * dt * 0.1f, 0, 1);
        st.throttle = 0.92f * st.throttle + 0.08f * ((target - st.rotorSpeed) * 0.1f + st.governorIntegral);
        st.throttle = std::max(st.throttle, 0.325f);
        // A governed engine that is not on idles at 0.112.
        st.throttle = st.engineState != 0 ? 0.112f : std::min(st.throttle, 1.0f);
    }
    st.throttle *= st.engineRunning;
}

// The disc's own pitch and roll moments (mast, damping, head stiffness, rearing and rolling) and
// its motion.
void HelModel::DiscStep(float pitchCmd, float rollCmd, float Hp, float Hr, float theta, const Vector3& a,
                        float qr, float h, float dt) {
    HelModelState& st = s;
    // No disc turns this fast; the bound keeps the power of a rate within a float.
    constexpr float kFastestDisc = 1000; // rad/s
    auto limited = [&](float rate) {
        // Rates inside the dead band (SCHWEB_STAB) give neither damping nor slope.
        if (std::fabs(rate) < k.deadBand) return 0.0f;
        return ClampF(rate, -kFastestDisc, kFastestDisc);
    };
    const float pd = limited(st.discPitch.rate), rd = limited(st.discRoll.rate);
    // The damping's slope, c e |w|^(e-1), taken implicitly: a stiff damper on the light disc stops its
    // swing instead of reversing it further every sub-step.
    auto slope = [&](float rate) {
        if (rate == 0) return 0.0f;
        return p.ROTORDAEMPFUNG * p.ROTOREXP * std::pow(std::fabs(rate), p.ROTOREXP - 1);
    };
    auto spring = [&](float x) { return HeadStiffness(x); };
    const Vector3& shaft = body->rotors[0].axes.axis[2];
    // The mast moment per unit cyclic grows 1 % per m/s of horizontal airspeed and in proportion
    // to rotor speed.
    float mast = p.M_MAST * qr * (0.01f * h + 1);
    // Pitch sums the head reaction, cyclic, power-law damping and rearing from collective times
    // forward airspeed. Roll mirrors this with ROLLNEIG.
    st.discPitch.moment =
        Hp - (mast * pitchCmd + SignedPow(pd, p.ROTOREXP) * p.ROTORDAEMPFUNG) + p.AUFBAEUMNEIG * theta * a.z;
    st.discRoll.moment =
        -mast * rollCmd - SignedPow(rd, p.ROTOREXP) * p.ROTORDAEMPFUNG - Hr - k.rollTendency * theta * a.z;
    st.discPitch.damping = slope(pd);
    st.discRoll.damping = slope(rd);
    st.discPitch.stiffness = spring(shaft.z);
    st.discRoll.stiffness = spring(shaft.x);
    AxisStepTrapezoid(st.discPitch, dt / 2);
    AxisStepTrapezoid(st.discRoll, dt / 2);
}

// The head's stiffness against the disc's tilt relative to the shaft (N m per radian): the slope of its
// soft saturation.
float HelModel::HeadStiffness(float tilt) const {
    const float ax = std::fabs(tilt), hp = k.headPlay;
    // The derivative of x²/(x+hp). It is zero at no tilt and 0.75·ROTORHAERTE at a tilt equal to
    // the play.
    return p.ROTORHAERTE * (ax * ax + 2 * hp * ax) / ((ax + hp) * (ax + hp));
}

// A failed engine runs down; a struck rotor loses its blades and drags the fuselage round.
void HelModel::DamageStep(AxisState& yaw, AxisState& pitch, float qr) {
    HelModelState& st = s;
    const SimBody& m = *body;
    if (m.rotors[0].engineRunning < 0.5f) {
        st.engineSpeed *= 1.0f / 1.06f;
        st.engineRunning = 0;
    }
    // While inUse stays -1, this line and the decay below both divide mainIntact by 1.05, so it
    // falls to 0.001 in about 71 calls.
    if (m.rotors[0].inUse == -1) {
        st.mainIntact *= 1.0f / 1.05f;
        st.engineRunning = 0;
    }
    if (m.rotors[1].engineRunning < 0.5f) st.tailIntact *= 1.0f / 1.05f;
    if (st.mainIntact < 0.999f) {
        st.mainIntact *= 1.0f / 1.05f;
        if (st.mainIntact > 0.001f) {
            // Until the blades are gone, the rotor's spin reacts on the fuselage, ten times more
            // in yaw than in pitch.
            float kk = p.J_ROTOR * k.turnSign * qr * 20;
            yaw.moment -= 10 * kk;
            pitch.moment -= kk;
        }
        st.rotorSpeed *= 1.0f / 1.015f;
        st.engineSpeed *= 1.0f / 1.015f;
    }
    if (st.tailIntact < 0.999f) st.tailIntact *= 1.0f / 1.05f;
}

// What the sub-step shows and sounds like; nothing here feeds back into the physics.
void HelModel::SoundSmokeAndText(const ForceInputs& in, float dt) {
    EngineSoundStep(dt);
    EmitSmoke(in, dt);
    if (env.dataDisplay && in.lastSubStep) FormatRotorText();
}

void HelModel::EngineSoundStep(float dt) {
    HelModelState& st = s;
    st.soundTimer += env.zeitdehnung * dt;
    // Updates at most every 0.06 s of stretched time, or on every call while the demo dialog is
    // open.
    if (!env.sound || !(env.demoDialogOpen || st.soundTimer > 0.06f)) return;
    if (st.engineRunning < 0.0001f || dt <= 0.0001f) {
        env.sound->Set(0, 0, -10000);
        env.sound->Set(1, 0, -10000);
    } else {
        st.soundStretch -= (st.soundStretch - env.zeitdehnung) * 6 * std::fabs(env.zeitdehnung * dt);
        int f1, f2, v1, v2;
        EngineSound(st.engineRatio, st.soundStretch, f1, f2, v1, v2);
        env.sound->Set(0, f1, v1);
        env.sound->Set(1, f2, v2);
    }
    st.soundTimer = 0;
}

// Exhaust puffs into the free places of the trail, faster at more throttle.
void HelModel::EmitSmoke(const ForceInputs& in, float dt) {
    const HelModelState& st = s;
    if (!env.smoke || !env.smoke->on || !(st.throttle > 0.05f)) return;
    const SimBody& m = *body;
    SmokeTrail& sm = *env.smoke;
    float v = Length(in.worldVelocity);
    // Puff speed shrinks with flight speed and grows with throttle: throttle 0.7 at rest gives
    // 1.0/1.25 = 0.8.
    float sp = (st.throttle + 0.3f) / (0.625f * v + 1.25f);
    const Basis& b = m.attitude;
    Vector3 n = Normalize(in.worldVelocity);
    Vector3 w = V(-n.x, n.y, n.z);
    Vector3 perp;
    VecPerpendicular(&perp, &w);
    Vector3 va = Normalize(perp);
    Vector3 ua = Cross(w, va);
    for (int i = 0; i < SMOKE_PUFFS; ++i) {
        SmokePuff& p = sm.puffs[i];
        // Refills only faded puffs, and can refill all of them in one call.
        if (p.intensity > 0.01f) continue;
        p.intensity = RandomRange(0.12f, 0.27f);
        float grey = RandomRange(0, 0.3f);
        p.r = p.g = 0.8f - grey * grey;
        p.b = 0.9f;
        p.position = Add(in.position, ToWorld(m.smokePoint, b));
        p.position = Add(p.position, V(RandomRange(-0.02f, 0.02f), RandomRange(-0.02f, 0.02f),
                                       RandomRange(-0.02f, 0.02f)));
        p.fu = RandomRange(-1, 1);
        p.fv = RandomRange(-1, 1);
        p.fw = RandomRange(-1, 1);
        float k1 = RandomRange(-7.5f, 7.5f) * sp;
        float k2 = (RandomRange(-7.5f, 7.5f) + 10 * st.inducedVelocity) * sp;
        float k3 = -(8 + 5 * platform::Rand() / 32767.0f) * sp;
        Vector3 vel = Add(Add(Scale(k1, b.axis[0]), Scale(k2, b.axis[1])),
                          Add(Scale(k3, b.axis[2]), Scale(2.5f, in.worldVelocity)));
        sm.velocity[i] = vel;
        // A random share of dt spreads the puffs from one call along the sub-step.
        p.position = Add(p.position, Scale(RandomRange(0, dt), vel));
        p.w = w;
        p.v = va;
        p.u = ua;
        p.su = 0.001f;
        p.sv = 0.001f;
        p.sw = 0.00026f * v + 0.002f;
        p.size = RandomRange(0.000625f, 0.001f);
        p.grownSize = 0.0025f;
        p.growthRate = RandomRange(0.004f, 0.04f) * st.throttle;
    }
}

// The rotor part of the status line.
void HelModel::FormatRotorText() {
    rotorText = FormatFlightText(FlightText::RotorData, static_cast<double>(s.rotorSpeed / kRadPerSecPerRpm),
                                 static_cast<double>(s.theta), static_cast<double>(s.tailPitch));
}

HelParams HelParams::FromTable(std::span<const ParamSlot> t) {
    auto f = [&](int slot) {
        const ParamSlot& s = t[slot];
        // Float slots are clamped only when min < max, and a NaN falls to min.
        if (!s.isFloat) return static_cast<float>(s.intValue);
        float v = s.value;
        if (s.min < s.max) {
            if (!(v >= s.min)) v = s.min;
            if (v > s.max) v = s.max;
        }
        return v;
    };
    auto i = [&](int slot) { return t[slot].isFloat ? WholeOrZero(f(slot)) : t[slot].intValue; };
    // The extras keep deliberate markers (CG_FW_Y 1001), so only the expo slots are read here.
    auto e = [&](int slot) { return ClampF(t[slot].value, -100, 100); };
    HelParams p;
    p.KREISELTYP = i(HelSlot::KREISELTYP);
    p.DREHRICHTUNG = i(HelSlot::DREHRICHTUNG);
    p.HR_MITDREHEND = i(HelSlot::HR_MITDREHEND);
    p.DREHZAHLREGELUNG = i(HelSlot::DREHZAHLREGELUNG);
    p.RC_GAS = i(HelSlot::RC_GAS);
    p.COMP_H_PITCH_0 = i(HelSlot::COMP_H_PITCH_0);
#define SLOT(name) p.name = f(HelSlot::name)
    SLOT(MASSE);
    SLOT(ROTORDURCHMESSER);
    SLOT(T_MOTOR);
    SLOT(J_ROLL);
    SLOT(J_NICK);
    SLOT(J_GIER);
    SLOT(CWA_Z);
    SLOT(CWA_X);
    SLOT(CWA_Y);
    SLOT(HAUPT_CT_X);
    SLOT(HAUPT_CT_Z);
    SLOT(HAUPT_CR);
    SLOT(HAUPT_D);
    SLOT(SPORN_CT_XZ);
    SLOT(SPORN_CR);
    SLOT(SPORN_D);
    SLOT(A_MAX);
    SLOT(U0_X);
    SLOT(U_X);
    SLOT(U0_Z);
    SLOT(U_Z);
    SLOT(A_SEITE);
    SLOT(A_HOEHE);
    SLOT(MOTORLEISTUNG);
    SLOT(MOTORDREHZAHL);
    SLOT(HAUPTROTORUEBERS);
    SLOT(GETRIEBEWIRKUNGSGR);
    SLOT(P_ZYKL);
    SLOT(M_MAST);
    SLOT(SCHWEB_STAB);
    SLOT(ROTORDAEMPFUNG);
    SLOT(ROTOREXP);
    SLOT(ROTORHAERTE);
    SLOT(ROTORKOPFSPIEL);
    SLOT(RK_AGILITAET);
    SLOT(D_TRANSLATION);
    SLOT(AUFBAEUMNEIG);
    SLOT(ROLLNEIG);
    SLOT(MAX_PITCH);
    SLOT(MIN_PITCH);
    SLOT(AUTO_PITCH);
    SLOT(ROTORDREHZAHL);
    SLOT(ROTORBLATTIEFE);
    SLOT(J_ROTOR);
    SLOT(D_SCHWERP_Y);
    SLOT(D_SCHWERP_Z);
    SLOT(NICK_RUDERSPIEL);
    SLOT(ROLL_RUDERSPIEL);
    SLOT(GIER_RUDERSPIEL);
    SLOT(ROTORDURCHM_H);
    SLOT(ROTORDREHZAHL_H);
    SLOT(ROTORBLATTIEFE_H);
    SLOT(H_PITCH_0);
    SLOT(HR_BEIMISCHUNG_P);
    SLOT(HR_BEIMISCHUNG_N);
    SLOT(H_MAX_PITCH_L);
    SLOT(H_MAX_PITCH_R);
    SLOT(KREISEL);
    SLOT(T_TOT_HRSERVO);
    SLOT(V_HRSERVO);
    SLOT(BODENEFFEKT);
    SLOT(VORTEX);
    SLOT(HELI_RAUCHDICHTE);
#undef SLOT
    p.EXP_NICK = e(ParSlot::EXP_NICK);
    p.EXP_ROLL = e(ParSlot::EXP_ROLL);
    p.EXP_GIER = e(ParSlot::EXP_GIER);
    p.VORSPUR = ClampF(t[ParSlot::VORSPUR].value, -15, 15);
    // The floors run after the range clamps, so a slot range that lies below a floor still ends at
    // the floor.
    p.Sanitize();
    return p;
}
