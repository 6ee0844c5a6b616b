/*
 * Computes an aeroplane model's force and moments for each simulation sub-step, along with its
 * engine sound and smoke. FromTable turns a parameter table into clamped FluParams. Prepare
 * sanitizes them, resets the per-flight state, derives the constants the step uses and fits the
 * arcs of the drag curve. Forces then runs one sub-step in a fixed order: controls through expo
 * and play, engine speeds and thrust, then wing strips, tail, fin, fuselage and propulsion summed
 * into one body-axis force and three axis moments, then engine restarts, sound and smoke. Prepare
 * must run before the first Forces, because the step reads the body pointer and the derived state.
 */
#include "flight/FluModel.h"

#include <algorithm>
#include <cmath>

#include "flight/EngineSound.h"
#include "flight/Smoke.h"
#include "flight/Training.h"
#include "geometry/Trans.h"
#include "platform/base/Rand.h"

using namespace simv;

namespace {
constexpr float Pi = 3.14159265f;
constexpr float Rad = Pi / 180;

float Random(float lo, float hi) {
    return RandomRange(lo, hi);
}
} // namespace

// Blends the two body-axis winds along the span with s = sin(3y): s = 1 gives -b, s = -1 gives -a,
// and s = 0 gives -(a+b)/2. The sign is negated, so the result adds to a strip's velocity as the
// air's motion relative to it.
float SpanWind(float a, float b, float y) {
    float s = std::sin(3 * y);
    return 0.5f * ((s - 1) * a - (s + 1) * b);
}

// Fits an elliptic arc from (x0,y0) to (x1,y1) whose slope at x1 meets `slope`. The semi-axis a
// grows from |x1-x0| in 0.01 steps up to 500 until the sign of the slope test flips. b is then
// chosen so the arc rises by y1-y0, that is b = D/(e-σ), where σ is -1 for a rising and +1 for a
// falling curve. The return value is whether the flip was found; without it, a stays at 500.
bool FitDragArc(float x0, float y0, float x1, float y1, float slope, float& a, float& b) {
    const float X = x1 - x0, D = y1 - y0;
    const float sigma = y0 <= y1 ? -1.0f : 1.0f;
    const bool r = D * X >= 0;
    float e = sigma;
    bool stopped = false;
    float aa = std::fabs(X);
    for (; aa <= 500; aa += 0.01f) {
        float q = X / aa;
        e = sigma * std::sqrt(std::max(0.0f, 1 - q * q));
        bool now = (e - sigma) * aa * aa * e * slope + D * X >= 0;
        if (now != r) {
            stopped = true;
            break;
        }
    }
    a = std::min(aa, 500.0f);
    float den = e - sigma;
    b = std::fabs(den) > 1e-9f ? D / den : 0.0f;
    return stopped;
}

// Bounds the parameters that later divide or set the curve's ranges, so Prepare's quotients stay
// finite. The !(v >= lo) form replaces NaN as well.
void FluParams::Sanitize() {
    auto atLeast = [](float& v, float lo) {
        if (!(v >= lo)) v = lo;
    };
    atLeast(MASSE, 0.05f);
    atLeast(SPANNWEITE, 0.1f);
    atLeast(J_ROLL, 0.001f);
    atLeast(J_NICK, 0.001f);
    atLeast(J_GIER, 0.001f);
    atLeast(D_NICK, 0.01f);
    atLeast(D_ROLL, 0.01f);
    atLeast(D_GIER, 0.01f);
    atLeast(F_TIEFE_I, 0.01f);
    atLeast(F_TIEFE_A, 0.01f);
    atLeast(L_HEBEL, 0.05f);
    atLeast(U0_X, 0.001f); // the friction's shares divide by it
    // The order matters: ALPHA_MAX is clamped first, so the stall angle stays at least 1° above
    // it. Example: ALPHA_MAX 20 becomes 14, and ALPHA_ABRISS is then held to 15–30.
    ALPHA_MAX = ClampF(ALPHA_MAX, 1, 14);
    ALPHA_ABRISS = ClampF(ALPHA_ABRISS, ALPHA_MAX + 1, 30);
    ALPHA_MIN = ClampF(ALPHA_MIN, -14, -1);
    ALPHA_ABRISS_INV = ClampF(ALPHA_ABRISS_INV, -30, ALPHA_MIN - 1);
    atLeast(CA_MAX, 0.1f);
    CA_ABRISS = ClampF(CA_ABRISS, 0, CA_MAX);
    // CA_MIN is at most -0.05, NaN included, so Prepare's CA_ABRISS_INV / CA_MIN never divides by
    // zero.
    if (!(CA_MIN <= -0.05f)) CA_MIN = -0.05f;
    CA_ABRISS_INV = ClampF(CA_ABRISS_INV, CA_MIN, 0);
    if (!(A_MAX >= 1)) A_MAX = 1;
}

FluParams FluParams::FromTable(std::span<const ParamSlot> t) {
    // An integer slot is taken as its integer. A float slot is clamped only when the slot gives a
    // range (min < max).
    auto f = [&](int slot) {
        const ParamSlot& s = t[slot];
        if (!s.isFloat) return static_cast<float>(s.intValue);
        float v = s.value;
        if (s.min < s.max) v = ClampF(v, s.min, s.max);
        return v;
    };
    // Expo values are held to ±100.
    auto e = [&](int slot) { return ClampF(t[slot].value, -100, 100); };
    FluParams p;
    p.MOTOR_STARTBAR = t[FluSlot::MOTOR_STARTBAR].isFloat ? WholeOrZero(f(FluSlot::MOTOR_STARTBAR))
                                                          : t[FluSlot::MOTOR_STARTBAR].intValue;
#define SLOT(name) p.name = f(FluSlot::name)
    SLOT(MASSE);
    SLOT(SPANNWEITE);
    SLOT(T_MOTOR);
    SLOT(J_ROLL);
    SLOT(J_NICK);
    SLOT(J_GIER);
    SLOT(CWA_Z);
    SLOT(CWA_X);
    SLOT(CWA_Y);
    SLOT(CWA_FW);
    SLOT(R_FW);
    SLOT(HAUPT_CT_X);
    SLOT(HAUPT_CT_Z);
    SLOT(HAUPT_CR);
    SLOT(HAUPT_D);
    SLOT(SPORN_CT_XZ);
    p.SPORN_CR = f(FluSlot::SOPRN_CR);
    SLOT(SPORN_D);
    SLOT(A_MAX);
    SLOT(U0_X);
    SLOT(U_X);
    SLOT(U0_Z);
    SLOT(U_Z);
    SLOT(CA_RUMPFSEITE);
    SLOT(F_TIEFE_I);
    SLOT(F_TIEFE_A);
    SLOT(V_STELLUNG);
    SLOT(EW);
    SLOT(SCHRAENKUNG);
    SLOT(PFEILUNG);
    SLOT(SCHWERP_X);
    SLOT(SCHWERP_Y);
    SLOT(SCHWERP_RECHTS);
    SLOT(ALPHA_ABRISS);
    SLOT(ALPHA_MAX);
    SLOT(ALPHA_MIN);
    SLOT(ALPHA_ABRISS_INV);
    SLOT(ABRISS_HYST);
    SLOT(CA_ABRISS);
    SLOT(CA_MAX);
    SLOT(CA_0);
    SLOT(CA_MIN);
    SLOT(CA_ABRISS_INV);
    SLOT(CW_ABRISS);
    SLOT(CW_ALPHA_MAX);
    SLOT(CW_0);
    SLOT(CW_ALPHA_MIN);
    SLOT(CW_ABRISS_INV);
    SLOT(CM_0);
    SLOT(CM_D);
    SLOT(CM_ABRISS);
    SLOT(SCHUB_MASSE);
    SLOT(SCHUBABNAHME_V);
    SLOT(M_PROP);
    SLOT(MOTORSEITENZUG);
    SLOT(MOTORSTURZ);
    SLOT(V_LEITW);
    SLOT(W_ROLL);
    SLOT(QUERRUDERTIEFE);
    SLOT(QUER_A);
    SLOT(QUER_I);
    SLOT(QUERRUDERDIFF);
    SLOT(KLAPPEN_A);
    SLOT(KLAPPEN_I);
    SLOT(W_KLAPPEN);
    SLOT(CA_KLAPPE);
    SLOT(CW_KLAPPE);
    SLOT(CM_KLAPPE);
    SLOT(W_NICK);
    SLOT(HOEHENRUDERANT);
    SLOT(W_GIER);
    SLOT(LENKWINKEL);
    SLOT(SEITENRUDERANT);
    SLOT(L_HEBEL);
    SLOT(H_SEITENFL);
    SLOT(A_SEITENFL);
    SLOT(A_HOEHENFL);
    SLOT(C_ABWIND);
    SLOT(EW_HLW);
    SLOT(D_NICK);
    SLOT(D_ROLL);
    SLOT(D_GIER);
    SLOT(HOEHE_RUDERSPIEL);
    SLOT(QUER_RUDERSPIEL);
    SLOT(SEITE_RUDERSPIEL);
    SLOT(ACRO_RAUCHDICHTE);
#undef SLOT
    // These come from ParSlot slots and are read by their float value, with fixed clamps here
    // instead of the slot's range.
    p.VORSPUR = ClampF(t[ParSlot::VORSPUR].value, -10, 10);
    p.EXP_NICK = e(ParSlot::EXP_NICK);
    p.EXP_ROLL = e(ParSlot::EXP_ROLL);
    p.EXP_GIER = e(ParSlot::EXP_GIER);
    p.J_RPM_INC = ClampF(t[ParSlot::J_RPM_INC].value, 0, 100);
    p.J_RPM_DEC = ClampF(t[ParSlot::J_RPM_DEC].value, 0, 100);
    // Sanitize last, so the derived ranges hold whatever the table contained.
    p.Sanitize();
    return p;
}

void FluModel::Prepare(SimBody& model) {
    body = &model;
    // Sanitized here as well, so a FluParams set directly also gets the bounds the divisions below
    // need.
    p.Sanitize();
    FluModelState& st = s;
    const FluModelState fresh;
    // Every per-flight value starts from its default, including stall states, engine speeds and
    // the previous sub-step's mean lift.
    st = fresh;
    st.aileronPlay.Init(0.01f * p.QUER_RUDERSPIEL);
    st.elevatorPlay.Init(0.01f * p.HOEHE_RUDERSPIEL);
    st.rudderPlay.Init(0.01f * p.SEITE_RUDERSPIEL);
    model.obstacleHit = 0;
    // QUERRUDERDIFF is a percentage: 100 gives 0 and 40 gives 0.6. WingForces scales only positive
    // aileron deflections by it.
    st.aileronDiff = (100 - p.QUERRUDERDIFF) * 0.01f;
    st.dragY = -0.6f * p.CWA_Y;
    st.dragZ = -0.6f * p.CWA_Z;
    st.gearDrag = -0.6f * p.CWA_FW;
    st.finFactor = 0.6f * p.A_SEITENFL;
    st.tailFactor = 0.6f * p.A_HOEHENFL;
    // Static thrust is SCHUB_MASSE × MASSE × 9.81; for example 0.5 × 2 gives 9.81. It is kept
    // above zero because Forces divides by it for the relative thrust.
    st.staticThrust = p.SCHUB_MASSE * p.MASSE * 9.81f;
    if (st.staticThrust < 0.0001f) st.staticThrust = 0.01f;
    // Example: throttle 1 gives a target engine speed of 150, so one engine yields (150 − 28) ×
    // 0.004 = 0.488 of static thrust in still air.
    st.thrustPerSpeed = 0.004f * st.staticThrust;
    st.sinStu = std::sin(p.MOTORSTURZ * Rad);
    st.cosStu = std::cos(p.MOTORSTURZ * Rad);
    st.sinSeit = std::sin(p.MOTORSEITENZUG * Rad);
    st.engineLever = 0.4f * p.L_HEBEL;
    // T_MOTOR is in minutes; the deadline is in seconds of simulation time.
    st.tankDeadline = p.T_MOTOR * 60;
    // Soft-saturation widths shrink as damping grows; Sanitize keeps D ≥ 0.01, so each width is at
    // most 5.
    st.pitchSoft = 0.05f / p.D_NICK;
    st.rollSoft = 0.05f / p.D_ROLL;
    st.yawSoft = 0.05f / p.D_GIER;
    st.fuselageSide = p.CA_RUMPFSEITE * p.CWA_X * 0.6f * 57.29578f;
    st.fuselageDamping = 0.03f * st.fuselageSide;
    st.elevatorGain = p.HOEHENRUDERANT * p.W_NICK * 0.01f;
    st.rudderGain = p.SEITENRUDERANT * p.W_GIER * 0.01f;
    st.flapLift = p.CA_KLAPPE * (1 / 0.86f);
    st.flapDrag = p.CW_KLAPPE * 0.00125f;
    st.flapMoment = p.CM_KLAPPE * 0.05f;
    st.stallMoment = p.CM_ABRISS * 0.31830987f;
    st.flapFade = std::pow(p.ALPHA_ABRISS - 1.5f, 4.0f);
    st.sweep = p.PFEILUNG * Rad;
    st.tanSweep = std::tan(st.sweep);
    st.dihedral = p.V_STELLUNG * Rad;
    st.tanDihedral = std::tan(st.dihedral);
    st.inducedFactor = ((p.F_TIEFE_A + p.F_TIEFE_I) * 0.5f) / (p.SPANNWEITE * Pi);
    st.halfSpan = p.SPANNWEITE * 0.5f;
    // Each half wing has ten strips, each a tenth of the half span wide; the strip for k = 10 lies
    // at the tip.
    st.stripWidth = 0.1f * st.halfSpan;
    // The extra 0.001 lets a percentage of 100 reach just past the tip strip's |y| = halfSpan, so
    // the test ay < out includes that strip.
    const float s1 = st.halfSpan + 0.001f;
    st.aileronIn = p.QUER_I * 0.01f * s1;
    st.aileronOut = p.QUER_A * 0.01f * s1;
    st.flapIn = p.KLAPPEN_I * 0.01f * s1;
    st.flapOut = p.KLAPPEN_A * 0.01f * s1;
    // The vector from root to tip: x is the half span, y the rise from dihedral, and z the shift
    // from taper and sweep.
    st.span = V(st.halfSpan, st.halfSpan * st.tanDihedral,
                (p.F_TIEFE_I - p.F_TIEFE_A) * 0.25f - st.halfSpan * st.tanSweep);
    st.taper = (p.F_TIEFE_I - p.F_TIEFE_A) / st.halfSpan;
    st.washout = p.SCHRAENKUNG / s1;
    st.sideFlow = p.SCHWERP_Y / p.F_TIEFE_I;
    // There is no downwash on the tail while the torque-rudder training holds the model.
    st.downwashFactor = (env.holds && env.holds->torqueRudder) ? 0.0f : p.C_ABWIND * st.inducedFactor * 57.3f;
    st.dampLever0 = 0.4f * p.L_HEBEL;
    st.dampLeverStep = 0.14f * p.L_HEBEL;
    // Response rates fall from 50 at J_RPM 0 towards 0.09. Example: J_RPM_INC 15 gives 50 − (1 −
    // e^-1) × 49.91 ≈ 18.45.
    st.speedUpRate = 50 - (1 - std::exp(-p.J_RPM_INC / 15)) * 49.91f;
    st.slowDownRate = 50 - (1 - std::exp(-p.J_RPM_DEC / 15)) * 49.91f;
    // kMax makes ProfileLift's cosine fall from CA_MAX at ALPHA_MAX to CA_ABRISS at ALPHA_ABRISS.
    // Example: CA_MAX 1.2 and CA_ABRISS 0.6 give acos(0.5) = 1.047 over a 5° gap, so kMax ≈ 0.209.
    // Sanitize keeps the gap at 1° or more.
    st.kMax = std::acos(ClampF(p.CA_ABRISS / p.CA_MAX, -1, 1)) / (p.ALPHA_ABRISS - p.ALPHA_MAX);
    st.kMin = std::acos(ClampF(p.CA_ABRISS_INV / p.CA_MIN, -1, 1)) / (p.ALPHA_ABRISS_INV - p.ALPHA_MIN);
    // Starting above 0.025 makes the first EngineSoundStep update the sound at once.
    st.soundTimer = 1.0f;
    st.soundStretch = env.zeitdehnung;
    st.smokeDensity = p.ACRO_RAUCHDICHTE * 0.016f;

    // Engines: the rotor records in use; record 0 is the engine anyway when there is thrust.
    st.engineCount = 0;
    for (int r = 0; r < 4; ++r) {
        SimBodyRotor& rot = model.rotors[r];
        // An engine is a record with inUse 1, or record 0 whenever the model has thrust. Each
        // engine starts running at speed 100.
        bool engine = rot.inUse == 1 || (r == 0 && p.SCHUB_MASSE > 0.0001f);
        rot.engine = engine ? 1 : 0;
        st.engines[r].engine = engine;
        if (!engine) continue;
        rot.engineRunning = 1;
        st.engines[r].speed = 100;
        ++st.engineCount;
    }

    // Drag arcs.
    const float sPos = (p.CW_ABRISS - p.CW_ALPHA_MAX) / (p.ALPHA_ABRISS - p.ALPHA_MAX);
    const float sNeg = (p.CW_ABRISS_INV - p.CW_ALPHA_MIN) / (p.ALPHA_ABRISS_INV - p.ALPHA_MIN);
    FitDragArc(0, p.CW_0, p.ALPHA_MAX, p.CW_ALPHA_MAX, sPos, st.a1, st.b1);
    // The stall arc runs from ±90°, where drag is CW_0 + 1, back to the stall angle. An ellipse is
    // tried first. If that finds no flip, a cosine arc c + a − a·cos(k·Δ) is fitted instead: k is
    // scanned in 0.001 steps for a sign change of g, where the arc's slope meets `slope`, and a =
    // d/(1 − cos(kΔ)) makes it end at cwEnd.
    auto stallArc = [&](float end, float cwEnd, float slope, float& a, float& b, bool& ellipse) {
        const float from = end > 0 ? 90.0f : -90.0f;
        ellipse = FitDragArc(from, p.CW_0 + 1, end, cwEnd, slope, a, b);
        if (ellipse) return;
        const float d = cwEnd - (p.CW_0 + 1), delta = end - from;
        auto g = [&](float k) {
            float c = 1 - std::cos(delta * k * Rad);
            return std::fabs(c) > 1e-12f ? k * d * std::sin(delta * k * Rad) / c - slope : 0.0f;
        };
        float k = 0.001f;
        const bool sign0 = g(k) > 0;
        for (; k < 100; k += 0.001f)
            if ((g(k) > 0) != sign0) break;
        float c = 1 - std::cos(delta * k * Rad);
        b = k;
        a = std::fabs(c) > 1e-12f ? d / c : 1e9f;
        // A cosine arc with |a| > 100 is discarded, and the ellipse's fit is used instead.
        if (std::fabs(a) > 100) ellipse = true, FitDragArc(from, p.CW_0 + 1, end, cwEnd, slope, a, b);
    };
    stallArc(p.ALPHA_ABRISS, p.CW_ABRISS, sPos, st.a2, st.b2, st.ellipsePos);
    FitDragArc(0, p.CW_0, p.ALPHA_MIN, p.CW_ALPHA_MIN, sNeg, st.a3, st.b3);
    stallArc(p.ALPHA_ABRISS_INV, p.CW_ABRISS_INV, sNeg, st.a4, st.b4, st.ellipseNeg);
}

// Lift coefficient by angle in degrees. From 0 to ALPHA_MAX it is a quarter sine from CA_0 to
// CA_MAX, mirrored on the negative side. Past the peak a cosine falls to CA_ABRISS at the stall
// angle. Beyond the stall it is a line falling to 0 at ±90°.
float FluModel::ProfileLift(float a) const {
    if (a >= 0 && a < p.ALPHA_MAX) return p.CA_0 + (p.CA_MAX - p.CA_0) * std::sin(a * (Pi / 2) / p.ALPHA_MAX);
    if (a >= p.ALPHA_MIN && a < 0) return p.CA_0 - (p.CA_0 - p.CA_MIN) * std::sin(a * (Pi / 2) / p.ALPHA_MIN);
    if (a >= p.ALPHA_MAX && a < p.ALPHA_ABRISS) return p.CA_MAX * std::cos(s.kMax * (a - p.ALPHA_MAX));
    if (a >= p.ALPHA_ABRISS_INV && a < p.ALPHA_MIN) return p.CA_MIN * std::cos(s.kMin * (a - p.ALPHA_MIN));
    if (a >= p.ALPHA_ABRISS && a < 90)
        return p.CA_ABRISS * (1 - (a - p.ALPHA_ABRISS) / (90 - p.ALPHA_ABRISS));
    if (a >= -90 && a < p.ALPHA_ABRISS_INV)
        return p.CA_ABRISS_INV * (1 - (a - p.ALPHA_ABRISS_INV) / (-90 - p.ALPHA_ABRISS_INV));
    // Past ±90° the angle is wrapped to 0–360; only the range 90–270 gives lift. Anything else,
    // NaN included, gives 0.
    float w = std::fmod(a, 360.0f);
    if (w < 0) w += 360;
    if (w >= 90 && w < 270) return 0.4f * (p.CA_MAX - p.CA_MIN) * std::cos((w - 45) * 0.0349066f);
    return 0;
}

float FluModel::ProfileDrag(float a) const {
    // A non-finite angle gives the minimum drag of 0.01, and an angle beyond ±180° is wrapped
    // first.
    if (!std::isfinite(a)) return 0.01f;
    if (a > 180 || a < -180) {
        a = std::fmod(a, 360.0f);
        if (a > 180) a -= 360;
        if (a < -180) a += 360;
    }
    auto arc = [](float x, float aa, float bb) {
        float q = x / aa;
        return bb * (1 - std::sqrt(std::max(0.0f, 1 - q * q)));
    };
    if (a >= 0 && a < p.ALPHA_MAX) return p.CW_0 + arc(a, s.a1, s.b1);
    if (a >= p.ALPHA_MIN && a < 0) return p.CW_0 + arc(a, s.a3, s.b3);
    if (a >= p.ALPHA_MAX && a < p.ALPHA_ABRISS)
        return p.CW_ALPHA_MAX +
               (p.CW_ABRISS - p.CW_ALPHA_MAX) / (p.ALPHA_ABRISS - p.ALPHA_MAX) * (a - p.ALPHA_MAX);
    if (a >= p.ALPHA_ABRISS_INV && a < p.ALPHA_MIN)
        return p.CW_ALPHA_MIN +
               (p.CW_ABRISS_INV - p.CW_ALPHA_MIN) / (p.ALPHA_ABRISS_INV - p.ALPHA_MIN) * (a - p.ALPHA_MIN);
    const float c = p.CW_0 + 1;
    if (a >= p.ALPHA_ABRISS && a <= 90) {
        if (s.ellipsePos) {
            float q = (a - 90) / s.a2;
            return c + s.b2 * (std::sqrt(std::max(0.0f, 1 - q * q)) - 1);
        }
        return c + s.a2 - s.a2 * std::cos((a - 90) * s.b2 * Rad);
    }
    if (a >= -90 && a < p.ALPHA_ABRISS_INV) {
        if (s.ellipseNeg) {
            float q = (a + 90) / s.a4;
            return c + s.b4 * (std::sqrt(std::max(0.0f, 1 - q * q)) - 1);
        }
        return c + s.a4 - s.a4 * std::cos((a + 90) * s.b4 * Rad);
    }
    // Back-flow drag mirrors the forward curve: 120° uses the drag at 60° plus m, and -120° the
    // drag at -60° plus m. The mirrored angle always lies within ±90°, so the recursion goes only
    // one level deep.
    const float m = 0.5f * p.CW_0 * (1 - std::cos((a - 90) * 0.03490658f));
    if (a > 90 && a < 180) return ProfileDrag(180 - a) + m;
    if (a >= -180 && a < -90) return ProfileDrag(-180 - a) + m;
    return 0.01f;
}

float FluModel::ProfileMoment(float a) const {
    // The moment is linear between the two stall angles; beyond them WingMoment uses its own
    // curve.
    if (a >= p.ALPHA_ABRISS_INV && a <= p.ALPHA_ABRISS) return p.CM_0 + p.CM_D * a;
    return 0;
}

float FluModel::WingLift(float a, float d) const {
    // Flap lift saturates with deflection: d = 5 gives 1 − e^-1 ≈ 63 % of flapLift. It is faded by
    // k = 1 − a⁴/flapFade, which reaches 0 at |a| = ALPHA_ABRISS − 1.5 because flapFade is that
    // angle to the fourth power.
    float f = d > 0 ? s.flapLift * (1 - std::exp(-0.2f * d)) : -s.flapLift * (1 - std::exp(0.2f * d));
    float k = std::fabs(a) < p.ALPHA_ABRISS - 1.5f ? 1 - a * a * a * a / s.flapFade : 0.0f;
    return ProfileLift(a) + f * k;
}

float FluModel::WingDrag(float a, float d) const {
    // Flap drag grows with d² and applies only within ±85°.
    if (a >= -85 && a < 85) return ProfileDrag(a) + (std::cos(a * a * 0.000435f) + 1) * d * d * s.flapDrag;
    return ProfileDrag(a);
}

float FluModel::WingMoment(float a, float d) const {
    if (a > 180) a -= 360;
    // Past the stall angle the moment follows an arctan curve centred at 40°, with the sign
    // mirrored on the negative side.
    if (a > p.ALPHA_ABRISS) return s.stallMoment * (Pi / 2 - std::atan((a - 40) * 0.1f));
    if (a < p.ALPHA_ABRISS_INV) return -s.stallMoment * (Pi / 2 - std::atan((-a - 40) * 0.1f));
    return ProfileMoment(a) + s.flapMoment * d;
}

// Sums 20 strips, ten per half wing. Each strip's airflow is built from the body velocity, the
// blended wind, the roll and yaw rates, and the prop wash w, which fades towards the tip. Its
// component across the span gives the angle of attack against the washed-out chord. Lift is taken
// perpendicular to flow and span, and drag along the flow.
void FluModel::WingForces(float da, float w, const Vector3& v, const Vector3& air, AxisState& yaw,
                          AxisState& pitch, AxisState& roll, Vector3& force) {
    FluModelState& st = s;
    force = V(0, 0, 0);
    // The output is reset here, and the later force functions only add to it, so WingForces must
    // come first in Forces.
    yaw.moment = pitch.moment = roll.moment = 0;
    const Vector3& w1 = env.bodyWind1;
    const Vector3& w2 = env.bodyWind2;
    float sumCL = 0;
    const float hs = st.halfSpan;
    for (int half = 0; half < 2; ++half) {
        const bool right = half == 0;
        Vector3 spanVec = right ? st.span : V(-st.span.x, st.span.y, st.span.z);
        Vector3 e = Normalize(spanVec);
        for (int k = 1; k <= 10; ++k) {
            const float y = (right ? 1.0f : -1.0f) * k * st.stripWidth;
            const float ay = std::fabs(y);
            // 1. geometry of the strip
            const float c = p.F_TIEFE_I - st.taper * ay;
            const float xq = 0.25f * c + st.tanSweep * ay - p.SCHWERP_X;
            const float h = st.tanDihedral * ay + p.SCHWERP_Y;
            const float r = y / hs;
            // The wash weight is 1 at the root, 0.5 at |r| ≈ 0.316 (where r⁴ = 0.01) and about
            // 0.0099 at the tip.
            const float wash = 0.01f / (r * r * r * r + 0.01f);
            // 2. the strip's velocity
            Vector3 u;
            u.x = h * roll.rate + SpanWind(w2.x, w1.x, y) + v.x;
            u.y = SpanWind(w2.y, w1.y, y) + v.y - y * roll.rate;
            u.z = wash * w + y * yaw.rate + SpanWind(w2.z, w1.z, y) + v.z;
            // The half wing facing the sideways flow gets an extra component against y, faded by
            // the same wash weight.
            if ((right && air.x > 0) || (!right && air.x < 0)) u.y -= st.sideFlow * std::fabs(air.x) * wash;
            // 3. across the span
            Vector3 uc = Cross(Cross(e, u), e);
            uc.y = SoftSaturate(uc.y, st.rollSoft);
            const float V2 = uc.x * uc.x + uc.y * uc.y + uc.z * uc.z;
            // 4. angle of attack
            Vector3 chord = V(0, c * std::tan((p.EW - st.washout * ay) * Rad), c);
            Vector3 nrm = right ? Cross(chord, e) : Cross(e, chord);
            // Alpha in degrees is the angle between the strip's normal and its flow, less 90; flow
            // from behind (uc.z < 0) is mirrored to 180 − alpha.
            float alpha = VecAngle(&nrm, &uc) / Rad - 90;
            if (uc.z < 0) alpha = 180 - alpha;
            // 5. ailerons and flaps
            float delta = 0;
            if (ay >= st.aileronIn && ay < st.aileronOut) {
                delta = right ? da : -da;
                if (delta > 0) delta *= st.aileronDiff;
                // The aileron shifts alpha in proportion to rudder depth over chord. Example:
                // QUERRUDERTIEFE 0.05, c 0.25 and delta 10 give +2°.
                alpha += (p.QUERRUDERTIEFE / c) * delta;
            }
            // Flaps add only to delta, not to alpha, so they act through the coefficient curves
            // alone.
            if (ay >= st.flapIn && ay < st.flapOut) delta += st.flapAngle;
            // 6. stall hysteresis; the left strips follow the same states as the right
            signed char& state = st.stall[(right ? 0 : 10) + k - 1];
            float liftAlpha = alpha;
            if (std::fabs(alpha) >= 90)
                state = 0;
            else if (alpha >= p.ALPHA_ABRISS)
                state = 1;
            else if (alpha < p.ALPHA_ABRISS_INV)
                state = -1;
            else if (state != 0) {
                if (state == 1 && alpha >= p.ALPHA_ABRISS - p.ABRISS_HYST)
                    liftAlpha = p.ALPHA_ABRISS;
                else if (state == -1 && alpha <= p.ALPHA_ABRISS_INV + p.ABRISS_HYST)
                    liftAlpha = p.ALPHA_ABRISS_INV;
                else
                    state = 0;
            }
            // 7. coefficients
            const float CL = WingLift(liftAlpha, delta) * std::sqrt(std::max(0.0f, 1.001f - r * r));
            sumCL += CL;
            const float q = 0.6f * c * st.stripWidth * V2;
            // Induced drag uses the previous sub-step's mean lift, since this sub-step's mean is
            // known only after the loop.
            const float CD = WingDrag(alpha, delta) + st.meanLift * st.meanLift * st.inducedFactor;
            const float M = WingMoment(alpha, delta) * q * c;
            // 8. strip force
            Vector3 lift = right ? Cross(uc, spanVec) : Cross(spanVec, uc);
            float ll = Length(lift), lu = Length(uc);
            Vector3 F = V(0, 0, 0);
            if (ll > 1e-9f) F = Scale(q * CL / ll, lift);
            if (lu > 1e-9f) F = Add(F, Scale(-CD * q / lu, uc));
            // 9. sums
            force = Add(force, F);
            roll.moment += F.x * h - (p.SCHWERP_RECHTS + y) * F.y;
            yaw.moment += F.z * y + F.x * xq;
            pitch.moment += M - (F.y * xq + F.z * h);
        }
    }
    // 0.05 is 1/20: meanLift is the mean coefficient over all strips. The downwash is read by
    // HorizontalTailForces in the same Forces call.
    st.meanLift = 0.05f * sumCL;
    st.downwash = st.downwashFactor * 0.05f * sumCL;
}

// Engine speed 100 plays the idle loop at 22050 and speed 315 the full loop at 22050. Volume peaks
// at 0 at speed 40 for idle and at 310 or more for full, falls quadratically elsewhere and is held
// to -10000..0. Example: sp 150 gives idle 27011 and -585, full 14773 and -1239. Frequencies are
// divided by the time stretch.
void FluModel::EngineSound(float sp, float stretch, int& fFull, int& vFull, int& fIdle, int& vIdle) {
    const float fa = 22050 * (1 + 0.0045f * (sp - 100));
    const float fb = 22050 * (1 - 0.002f * (315 - sp));
    const float va = -((sp - 40) * 0.22f) * ((sp - 40) * 0.22f);
    const float m = std::min(sp, 310.0f) - 310;
    const float vb = -(m * 0.22f) * (m * 0.22f);
    auto toInt = [](float x, float lo, float hi) { return static_cast<int>(ClampF(x, lo, hi)); };
    fIdle = toInt(fa / stretch, 1, 1e6f);
    vIdle = toInt(va, -10000, 0);
    fFull = toInt(fb / stretch, 1, 1e6f);
    vFull = toInt(vb, -10000, 0);
}

void FluModel::Forces(AxisState& yaw, AxisState& pitch, AxisState& roll, Vector3& force,
                      const ForceInputs& in) {
    // Without function values, a static default-constructed set is read.
    static const FunctionValues none;
    const FunctionValues& fv = in.functions ? *in.functions : none;
    const FluControls c = ReadControls(fv, in.bodyVelocity);
    const Vector3& a = c.air;
    const float T = RunEngines(c.throttle, a.z, in.dt, in.simTime);

    // The wash over the tail and the tail's airspeed.
    const float Tr = T / s.staticThrust;
    s.flapAngle = ClampF(p.W_KLAPPEN * c.flaps, 0, 50);
    // The wash speed is Tr^0.6 × V_LEITW, with negative relative thrust treated as 0.
    const float Vw = std::pow(std::max(Tr, 0.0f), 0.6f) * p.V_LEITW;
    const float az = std::fabs(a.z);
    // Each term fades when the other is large: with no airspeed, vt ≈ Vw; with no wash, vt ≈ a.z.
    const float vt = a.z * (1 - 0.4f * std::exp(1 - az / (Vw + 0.01f))) +
                     Vw * (1 - 0.4f * std::exp(1 - Vw / (az + 0.01f)));
    s.tailAirspeed = vt;

    WingForces(p.W_ROLL * c.aileron, 1.05f * Vw, in.bodyVelocity, a, yaw, pitch, roll, force);
    HorizontalTailForces(a, vt, c.elevator, pitch, force);
    FinForces(a, vt, c.rudder, yaw, pitch, roll, force);
    FuselageForces(a, vt, yaw, pitch, force);
    PropulsionForces(T, Tr, yaw, pitch, roll, force);
    // An obstacle replaces the summed force, and for a fast hit also the yaw and roll moments.
    if (body->obstacleHit) HoldAtObstacle(a, yaw, roll, force);
    // Restarts come after the forces, so a restarted engine first pushes in the next sub-step.
    RestartEngines(c.throttle, in.bodyVelocity, in.contactCode, in.simTime);
    if (in.restartFlag) *in.restartFlag = 0;
    // Kept for SoundAndSmoke and for the next sub-step.
    s.throttle = c.throttle;
    s.aileron = c.aileron;
    s.elevator = c.elevator;
    s.rudder = c.rudder;
    s.flaps = c.flaps;
    s.relThrust = Tr;
    s.airZ = a.z;

    SoundAndSmoke(in);
}

// The controls through expo and play, and the air relative to the model (body axes).
FluModel::FluControls FluModel::ReadControls(const FunctionValues& fv, const Vector3& bodyVelocity) {
    FluModelState& st = s;
    FluControls c;
    const Vector3 mean = Scale(0.5f, Add(env.bodyWind1, env.bodyWind2));
    // The throttle is inverted: a function value of 0 gives 1.05 and 1 gives 0.05.
    c.throttle = 1.05f - fv.Get(9);
    st.aileronPlay.Step(ApplyExpo(fv.Get(6), p.EXP_ROLL));
    st.elevatorPlay.Step(ApplyExpo(fv.Get(7), p.EXP_NICK));
    st.rudderPlay.Step(ApplyExpo(fv.Get(8), p.EXP_GIER));
    c.aileron = st.aileronPlay.output;
    c.elevator = st.elevatorPlay.output;
    c.rudder = st.rudderPlay.output;
    c.flaps = fv.Get(10);
    // The air relative to the model is the body velocity less the mean of the two winds.
    c.air = Sub(bodyVelocity, mean);
    return c;
}

// The engines' speeds follow the throttle; an engine without fuel, struck or stopped runs down.
// Returns the total thrust.
float FluModel::RunEngines(float t, float airZ, float dt, float simTime) {
    FluModelState& st = s;
    SimBody& m = *body;
    float T = 0;
    for (int r = 0; r < 4; ++r) {
        FluEngine& e = st.engines[r];
        if (!e.engine) continue;
        SimBodyRotor& rot = m.rotors[r];
        // An engine runs down when its speed is below 20, the fuel time has passed, its record is
        // struck (inUse ≤ -1) or it is switched off. Below 5 its speed flips to a tiny negative
        // value.
        if (e.speed < 20 || simTime > st.tankDeadline || rot.inUse <= -1 || rot.engineRunning < 0.5f) {
            rot.engineRunning = 0;
            e.speed *= 0.999999f;
            if (e.speed < 5) e.speed = -0.001f * e.speed;
        }
        // The target speed is (30 + 120t) × running: throttle 0.05 gives 36, throttle 1 gives 150,
        // and a stopped engine aims for 0.
        const float err = e.speed - (30 + 120 * t) * rot.engineRunning;
        // This is a first-order approach at separate rates for slowing and speeding up. Example: a
        // rate of 18.45 with dt 0.01 removes 18 % of the error.
        e.speed -= err * (err > 0 ? st.slowDownRate : st.speedUpRate) * dt;
        // Only speed above 28 pushes, and thrust falls linearly with forward airspeed by
        // SCHUBABNAHME_V. Dividing by the engine count keeps the total static thrust the same for
        // any number of engines.
        float thrust = std::max(e.speed - 28, 0.0f) * (1 - airZ * p.SCHUBABNAHME_V) * st.thrustPerSpeed;
        thrust = std::max(thrust, 0.0f) / static_cast<float>(std::max(st.engineCount, 1));
        e.thrust = thrust;
        T += thrust;
        rot.speed = e.speed;
    }
    return T;
}

void FluModel::HorizontalTailForces(const Vector3& a, float vt, float elevator, AxisState& pitch,
                                    Vector3& force) {
    const FluModelState& st = s;
    // The tail's vertical flow is the air's y less the pitch rate times the lever arm, each softly
    // saturated.
    const float wt =
        SoftSaturate(a.y, st.pitchSoft) - SoftSaturate(p.L_HEBEL * pitch.rate, 0.08f * st.pitchSoft);
    // The tail's angle is its flow angle plus its incidence, less the wing's downwash and the
    // elevator.
    const float at = FlowAngle(wt, vt) + p.EW_HLW - st.downwash - st.elevatorGain * elevator;
    const float qt = (wt * wt + vt * vt) * st.tailFactor;
    const float L = FuselageLift(at) * qt, D = FuselageDrag(at) * qt;
    const float sa = std::sin(at * Rad), ca = std::cos(at * Rad);
    // The tail's normal force acts along y; its lever L_HEBEL turns it into pitch.
    const float N = sa * D + ca * L;
    pitch.moment -= N * p.L_HEBEL;
    force.y += N;
    force.z += sa * L - ca * D;
}

void FluModel::FinForces(const Vector3& a, float vt, float rudder, AxisState& yaw, AxisState& pitch,
                         AxisState& roll, Vector3& force) {
    const FluModelState& st = s;
    // The fin's side flow comes from roll rate times fin height, yaw rate times lever arm, and the
    // air's x.
    const float wf = SoftSaturate(p.H_SEITENFL * roll.rate + p.L_HEBEL * yaw.rate + a.x, st.yawSoft);
    const float bf = FlowAngle(wf, vt) + st.rudderGain * rudder;
    const float qf = (wf * wf + a.y * a.y + vt * vt) * st.finFactor;
    const float L = FuselageLift(bf) * qf, D = FuselageDrag(bf) * qf;
    const float sb = std::sin(bf * Rad), cb = std::cos(bf * Rad);
    const float N = sb * D + cb * L, S = sb * L - cb * D;
    yaw.moment += N * p.L_HEBEL;
    roll.moment += N * p.H_SEITENFL;
    pitch.moment -= S * p.H_SEITENFL;
    force.x += N;
    force.z += S;
}

// The fuselage's side force, its damping of yaw, its drag and the gear's.
void FluModel::FuselageForces(const Vector3& a, float vt, AxisState& yaw, AxisState& pitch, Vector3& force) {
    const FluModelState& st = s;
    force.x += (a.x * a.x + vt * vt) * st.fuselageSide * std::sin(FlowAngle(a.x, vt) * Rad);
    float l = st.dampLever0;
    // Ten stations along the fuselage, from 0.4 L_HEBEL forward down to 0.4 − 9 × 0.14 = −0.86
    // L_HEBEL, each damping yaw with its own lever.
    for (int i = 0; i < 10; ++i, l -= st.dampLeverStep) {
        const float x = -l * yaw.rate;
        yaw.moment -= (x * x + vt * vt) * st.fuselageDamping * l * std::sin(FlowAngle(x, vt) * Rad);
    }
    // Gear drag scales with (1 − gearPosition); SignedSquare keeps the direction of the flow.
    const float G = (1 - env.gearPosition) * st.gearDrag * SignedSquare(a.z);
    force = Add(force, V(0, st.dragY * SignedSquare(a.y), st.dragZ * SignedSquare(a.z) + G));
    // Gear drag pitches the model through the lever R_FW.
    pitch.moment += p.R_FW * G;
}

// The thrust along the engines' down and side thrust angles, the propeller's torque and the
// yaw of engines off the centre line.
void FluModel::PropulsionForces(float T, float Tr, AxisState& yaw, AxisState& pitch, AxisState& roll,
                                Vector3& force) {
    const FluModelState& st = s;
    const SimBody& m = *body;
    // Propeller torque rolls the model in proportion to the relative thrust.
    roll.moment += p.M_PROP * Tr;
    const float down = st.sinStu * T, side = st.sinSeit * T;
    force.y += down;
    force.x -= side;
    force.z += st.cosStu * T;
    pitch.moment += st.engineLever * down;
    yaw.moment += st.engineLever * side;
    // An engine off the centre line yaws the model by 0.75 × its thrust × its x offset, but only
    // while it runs and its record is in use.
    for (int r = 0; r < 4; ++r)
        if (st.engines[r].engine && m.rotors[r].engineRunning != 0 && m.rotors[r].inUse == 1)
            yaw.moment += 0.75f * st.engines[r].thrust * m.rotors[r].centre.x;
}

// An obstacle holds the model: no force but a push back, and a spin when it came fast.
void FluModel::HoldAtObstacle(const Vector3& a, AxisState& yaw, AxisState& roll, Vector3& force) {
    // Forward motion above 0.2 meets a fixed push back. Above 8 the yaw and roll moments are
    // replaced by fixed values, not added to.
    force = V(0, 0, 0);
    if (a.z > 0.2f) force.z = -100;
    if (a.z > 8) {
        yaw.moment = 10;
        roll.moment = 5;
    }
}

// A stopped engine starts again with the throttle closed, fuel left and the model at rest on the
// ground (or anywhere when the model's engine can be started in flight).
void FluModel::RestartEngines(float t, const Vector3& bv, int contactCode, float simTime) {
    FluModelState& st = s;
    SimBody& m = *body;
    // (A propeller bent off its rest offset is struck as well: the body marks it with in-use -1.)
    const SimBodyRotor& r0 = m.rotors[0];
    // Every engine restarts at speed 40, but only if the model is unbroken, record 0 is not
    // struck, the throttle is at most 0.2, fuel is left, and the model is either in ground contact
    // and not moving forward or MOTOR_STARTBAR allows a start in flight.
    if (!m.partBroken && r0.inUse != -1 && st.engines[0].engine && r0.engineRunning <= 0.0001f && t <= 0.2f &&
        simTime <= st.tankDeadline && ((contactCode >= 0 && bv.z < 0.05f) || p.MOTOR_STARTBAR)) {
        for (int r = 0; r < 4; ++r)
            if (st.engines[r].engine) {
                st.engines[r].speed = 40;
                m.rotors[r].engineRunning = 1;
            }
    }
}

// What the sub-step sounds and looks like, from the engine state and the controls of this sub-step
// (flown or played back); nothing here feeds back into the physics.
void FluModel::SoundAndSmoke(const ForceInputs& in) {
    FluModelState& st = s;
    const SimBody& m = *body;
    const float dt = in.dt, t = st.throttle, Tr = st.relThrust;
    const Vector3& position = in.position;
    const Vector3& wv = in.worldVelocity;
    const float az = st.airZ;
    EngineSoundStep(dt);
    // Smoke needs a smoke trail that is on and either thrust or a running engine; the !(... >=)
    // form also stops on NaN.
    if (!env.smoke || !env.smoke->on || !(Tr + m.rotors[0].engineRunning >= 0.0001f)) return;
    SmokeTrail& sm = *env.smoke;
    const float ez = az * 0.0001f + 0.002f;
    const float spd = (0.5f * Tr + 0.03f) / (0.2f * az + 1);
    const float intensity = std::sqrt(std::max(0.0f, 0.4f * t + 0.6f)) / (0.02f * az + 1);
    const float gr = 0.00004f * az * az + 0.03f;
    const float g = 0.8f * Tr + 0.2f;
    const float back = (p.V_LEITW > 7 ? ((p.V_LEITW - 7) * 2.6f + 20) : 20.0f) * (Tr + 0.1f) + spd;
    const Basis& b = m.attitude;
    Vector3 nv = Normalize(wv);
    Vector3 w = V(-nv.x, nv.y, nv.z), perp;
    VecPerpendicular(&perp, &w);
    Vector3 va = Normalize(perp), ua = Cross(w, va);
    // Only puffs that have faded below 0.02 intensity are refilled. Each starts at the model's
    // smoke point with a random backward speed along the body's z axis, plus the model's own
    // velocity.
    for (int i = 0; i < SMOKE_PUFFS; ++i) {
        SmokePuff& pf = sm.puffs[i];
        if (pf.intensity > 0.02f) continue;
        pf.intensity = Random(0.15f, 0.3f) * intensity;
        float grey = Random(0, 0.3f);
        pf.r = pf.g = 0.82f - grey * grey;
        pf.b = 0.9f;
        pf.position = Add(position, ToWorld(m.smokePoint, b));
        pf.position =
            Add(pf.position, V(Random(-0.01f, 0.01f), Random(-0.01f, 0.01f), Random(-0.01f, 0.01f)));
        pf.fu = Random(-1, 1);
        pf.fv = Random(-1, 1);
        pf.fw = Random(-1, 1);
        Vector3 vel =
            Add(Add(Scale(Random(-0.5f, 0.5f) * spd, b.axis[0]), Scale(Random(-0.5f, 0.5f) * spd, b.axis[1])),
                Add(Scale(Random(-2, -1) * back, b.axis[2]), wv));
        sm.velocity[i] = vel;
        // A random part of dt moves each puff ahead, so the puffs of one sub-step do not bunch at
        // one point.
        pf.position = Add(pf.position, Scale(Random(0, dt), vel));
        pf.w = w;
        pf.v = va;
        pf.u = ua;
        pf.su = 0.001f;
        pf.sv = 0.001f;
        pf.sw = ez;
        pf.size = Random(0.0005f, 0.0008f);
        pf.grownSize = 0.0025f;
        pf.growthRate = Random(0.01f, gr) * g;
    }
}

void FluModel::EngineSoundStep(float dt) {
    FluModelState& st = s;
    const float az = st.airZ;
    st.soundTimer += dt;
    // Sound is updated at most every 0.025 s of sub-step time, or every sub-step while the demo
    // dialog is open.
    if (env.sound && env.soundOn && (env.demoDialogOpen || st.soundTimer > 0.025f)) {
        // The stretch eases towards the current time stretch, so the pitch does not jump when the
        // stretch changes.
        st.soundStretch -= (st.soundStretch - env.zeitdehnung) * 6 * std::fabs(env.zeitdehnung * dt);
        for (int r = 0; r < 4; ++r) {
            if (!st.engines[r].engine || !env.sound->HasEngineSound(r)) continue;
            // Airspeed raises the sounded speed: at 12 it is unchanged, at 22 it is ×1.3.
            const float sp = (1 + (az - 12) * 0.03f) * st.engines[r].speed;
            // A sounded speed below 8, or a zero time step, silences both loops.
            if (sp >= 8 && dt > 0.0001f) {
                int fFull, vFull, fIdle, vIdle;
                EngineSound(sp, st.soundStretch, fFull, vFull, fIdle, vIdle);
                env.sound->SetEngine(r, 1, fIdle, vIdle);
                env.sound->SetEngine(r, 0, fFull, vFull);
            } else {
                env.sound->SetEngine(r, 0, 0, -10000);
                env.sound->SetEngine(r, 1, 0, -10000);
            }
        }
        st.soundTimer = 0;
    }
}
