// The wind and thermals: gusts, turbulence, the thermal's spawning and drift, their reset, the wind
// the flight model reads, and the smoke that drifts with it.
#include <cmath>

#include "flight/Sim.h"
#include "flight/SimInternal.h"
#include "platform/base/Rand.h"

using namespace simv;
using simdetail::Uniform;

// Eases from one random target to the next. When simTime passes segEnd, a new segment starts from
// the old target and lasts base plus Uniform(0, 0.1f). Its new target lies between min and max,
// scaled by Rand()/32767. Within a segment the output follows 3s²−2s³, which is flat at both ends.
// For example, from 2 to 4 at s = 0.25 the factor is 0.15625, giving 2.3125.
float Sim::GustStep(GustGenerator& g) {
    if (fs.simTime > g.segEnd) {
        g.segStart = g.segEnd;
        g.startValue = g.target;
        g.segEnd += g.base + Uniform(0, 0.1f);
        g.target = g.min + (g.max - g.min) * platform::Rand() / 32767.0f;
        g.duration = g.segEnd - g.segStart;
        g.diff = g.target - g.startValue;
    }
    // A segment of no length jumps straight to its target, since s = 1 gives a factor of 1.
    float s = g.duration > 1e-6f ? (fs.simTime - g.segStart) / g.duration : 1.0f;
    g.output = g.startValue + g.diff * (3 * s * s - 2 * s * s * s);
    return g.output;
}

// Draws one turbulence channel that holds its value until `next`. When Rand()·10/32767 is below 7,
// a value between −V_WIND_TOL and 1.2·V_WIND_TOL is held for 0.03 to 0.28 s. Otherwise the channel
// is calm at 0 for 0.2 to 1.7 s. These ranges take the Rand()/32767 fraction as running from 0 to
// 1.
void Sim::ThermalStep(float& value, float& next) {
    if (fs.simTime > next) {
        if (platform::Rand() * 10 / 32767 < 7) {
            next = fs.simTime + 0.25f * platform::Rand() / 32767.0f + 0.03f;
            value = 2.2f * platform::Rand() / 32767.0f * sp.V_WIND_TOL - sp.V_WIND_TOL;
        } else {
            next = fs.simTime + 1.5f * platform::Rand() / 32767.0f + 0.2f;
            value = 0;
        }
    }
}

// The squared radius and height are cached for the inside tests in StartWind and UpdateWind.
void Sim::SpawnThermal(Thermal& t, float time, const Vector3& p) {
    t.centre = V(p.x + Uniform(-90, 90), 0.4f, p.z + Uniform(-90, 90));
    t.radius = Uniform(30, 80);
    t.height = Uniform(2, 5) * t.radius;
    t.radiusSq = t.radius * t.radius;
    t.heightSq = t.height * t.height;
    t.start = time;
    t.end = time + Uniform(30, 140);
}

// The tolerance is clamped to the speed, so the lowest gust of V − 0.3·tol is never below 0.7·V.
// For example, V_WIND 5 with tolerance 8 gives a tolerance of 5, a speed range of 3.5 to 6.5, and
// a base of 1.5/6 = 0.25 s.
void Sim::ResetWind() {
    if (sp.V_WIND < sp.V_WIND_TOL) {
        sp.V_WIND_TOL = sp.V_WIND;
        if (useTables) SimParamTable[SimSlot::V_WIND_TOL].value = sp.V_WIND;
    }
    GustGenerator& gs = fs.windSpeed;
    gs = GustGenerator{};
    // With segEnd this small, the first GustStep starts a segment from `target`, so the wind
    // begins at its mean value.
    gs.segEnd = 0.001f;
    gs.target = sp.V_WIND;
    gs.min = sp.V_WIND - 0.3f * sp.V_WIND_TOL;
    gs.max = sp.V_WIND + 0.3f * sp.V_WIND_TOL;
    gs.base = 1.5f / (sp.V_WIND + 1);
    const float north = Panorama() ? kPi / 2 : 0;
    GustGenerator& gd = fs.windDir;
    gd = GustGenerator{};
    gd.segEnd = 0.001f;
    // Degrees are turned into negated radians, and in a panorama a further π/2 is taken off.
    gd.target = -sp.WINDRICHTUNG * kPi / 180 - north;
    gd.min = (-sp.WINDRICHTUNG - sp.WINDRICHTG_TOL) * kPi / 180 - north;
    gd.max = (sp.WINDRICHTG_TOL - sp.WINDRICHTUNG) * kPi / 180 - north;
    gd.base = gs.base + 0.5f;
    fs.meanWind =
        V(std::sin(fs.windDirection) * sp.V_WIND, sp.AUFWIND, std::cos(fs.windDirection) * sp.V_WIND);
    fs.wind = fs.meanWind;
}

void Sim::ResetThermal(const Vector3& pos) {
    if (sp.THERM_AUFWIND <= 0.0001f) {
        fs.thermal.active = fs.thermal.visible = false;
        return;
    }
    fs.thermal.active = true;
    fs.thermal.visible = sp.THERM_SICHTBAR != 0;
    fs.thermal.strength = sp.THERM_AUFWIND;
    SpawnThermal(fs.thermal, 0.1f, pos);
}

// The wind at the start position before any gust: the mean wind with a thermal the model starts in.
Vector3 Sim::StartWind(const Vector3& pos) const {
    Vector3 w = fs.meanWind;
    if (fs.thermal.active) {
        float dx = pos.x - fs.thermal.centre.x, dz = pos.z - fs.thermal.centre.z;
        if (dx * dx + dz * dz < fs.thermal.radiusSq && std::fabs(pos.y - fs.thermal.centre.y) < fs.thermal.height)
            w.y += fs.thermal.strength;
    }
    return w;
}

// Gusts, thermal lift and turbulence, into the two body-axis winds the flight model reads.
void Sim::UpdateWind() {
    SimBody& m = model;
    // Below the ground, the height counts as zero for the ground damping.
    float hgt = std::fmax(m.heightAboveGround, 0.0f);
    if (Playing()) {
        // The recorded wind and attitude; z = x cross y.
        const float* r = recorder->playback.v;
        fs.windSpeedNow = r[DemoField::WIND_SPEED];
        fs.windDirection = r[DemoField::WIND_DIRECTION];
        m.attitude.axis[0] = V(r[DemoField::X_AXIS], r[DemoField::X_AXIS + 1], r[DemoField::X_AXIS + 2]);
        m.attitude.axis[1] = V(r[DemoField::Y_AXIS], r[DemoField::Y_AXIS + 1], r[DemoField::Y_AXIS + 2]);
        m.attitude.axis[2] = Cross(m.attitude.axis[0], m.attitude.axis[1]);
        fs.wind = V(std::sin(fs.windDirection) * fs.windSpeedNow, r[DemoField::WIND_VERTICAL],
                    std::cos(fs.windDirection) * fs.windSpeedNow);
        fs.bodyWind1 = fs.bodyWind2 = ToBody(fs.wind, m.attitude);
        return;
    }
    if ((sp.V_WIND > 0.0001f && sp.V_WIND_TOL > 0.0001f) || sp.WINDRICHTG_TOL > 0.0001f) {
        // The wind near the ground is weakened: at height 0 it is ×0.7, and at height 2 it is
        // about ×0.89.
        float g = 1 - 0.3f * std::exp(-0.5f * hgt);
        fs.windSpeedNow = GustStep(fs.windSpeed);
        fs.windDirection = GustStep(fs.windDir);
        fs.wind = V(std::sin(fs.windDirection) * fs.windSpeedNow * g, sp.AUFWIND * g,
                    std::cos(fs.windDirection) * fs.windSpeedNow * g);
    } else
        fs.wind = fs.meanWind;
    // The thermal acts as an upright cylinder; inside it the lift is added to the vertical wind.
    if (fs.thermal.active) {
        float dx = m.position.x - fs.thermal.centre.x, dz = m.position.z - fs.thermal.centre.z;
        if (dx * dx + dz * dz < fs.thermal.radiusSq &&
            std::fabs(m.position.y - fs.thermal.centre.y) < fs.thermal.height)
            fs.wind.y += fs.thermal.strength;
    }
    // With no tolerance there is no turbulence, so both body winds are the same.
    if (sp.V_WIND_TOL <= 0.0001f) {
        fs.bodyWind1 = fs.bodyWind2 = ToBody(fs.wind, m.attitude);
        return;
    }
    // Turbulence is damped near the ground, with the vertical part recovering faster. At height 0,
    // f1 ≈ 0.39 and f2 ≈ 0.63.
    float f1 = 1 - std::exp(-0.5f * (hgt + 1)), f2 = 1 - std::exp(-(hgt + 1));
    // Six independent channels are used: 0–2 feed bodyWind1 and 3–5 feed bodyWind2.
    for (int i = 0; i < 6; ++i)
        ThermalStep(fs.turb[i], fs.turbNext[i]);
    fs.bodyWind1 = ToBody(Add(fs.wind, V(fs.turb[0] * f1, fs.turb[1] * f2, fs.turb[2] * f1)), m.attitude);
    fs.bodyWind2 = ToBody(Add(fs.wind, V(fs.turb[3] * f1, fs.turb[4] * f2, fs.turb[5] * f1)), m.attitude);
}

void Sim::UpdateSmokeAndThermal() {
    const SimBody& m = model;
    // The grass of the 3D world hides the smoke's lower part; a panorama's ground has no grass height.
    const float floor = Panorama() ? m.groundHeight : m.groundHeight - sp.GRASHOEHE;
    if (smoke.on && fs.dt > 0 && simRunning)
        smoke.Update(fs.dt, fs.n, fs.wind, floor, V(-pilotPosition.x, pilotPosition.y, pilotPosition.z));
    if (!fs.thermal.active) return;
    // While the thermal lives it drifts with the wind and rises. After its end it is spawned
    // afresh around the model.
    if (fs.simTime < fs.thermal.end) {
        fs.thermal.centre = Add(fs.thermal.centre, Scale(fs.dt, fs.wind));
        fs.thermal.centre.y += sp.THERM_AUFWIND * fs.dt;
    } else
        SpawnThermal(fs.thermal, fs.simTime, m.position);
}
