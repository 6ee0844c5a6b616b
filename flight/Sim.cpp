#include "flight/Sim.h"

#include <cmath>
#include <cstdio>

#include "flight/FlightTexts.h"
#include "flight/FrameTiming.h"
#include "flight/KeyCodes.h"
#include "platform/base/Clock.h"
#include "platform/base/Rand.h"
#include "transmitter/Funktion.h"

using namespace simv;

namespace {
float Uniform(float lo, float hi) {
    return lo + platform::Rand() * (hi - lo) / 32767.0f;
}

bool RandomEvent(float p, float t) {
    return platform::Rand() < p * t * 327.67f;
}

void SeedFromClock() {
    platform::Srand(
        static_cast<unsigned>(std::fmod(platform::CurrentClock().Seconds() * 1000.0, 4294967296.0)));
}
} // namespace

float SubStepCount(float frameTime) {
    return 6.0f + 16.0f * std::exp(-0.04f / frameTime);
}

void SimParams::Sanitize() {
    if (!(ZEITDEHNUNG > 0.01f)) ZEITDEHNUNG = 0.01f;
    if (!(MAX_FPS >= 1)) MAX_FPS = 1;
    if (!(OBJEKTIV > 1 && OBJEKTIV < 179)) OBJEKTIV = OBJEKTIV >= 179 ? 179 : 40;
    if (!(V_WIND >= 0)) V_WIND = 0;
    if (!(V_WIND_TOL >= 0)) V_WIND_TOL = 0;
    if (!(T_NEUSTART >= 0)) T_NEUSTART = 0;
}

void SimParams::ReadTable(std::span<const ParamSlot> t) {
    auto f = [&](int slot) { return LimitedSlotNumber(t[slot]); };
#define SLOT(name) name = f(SimSlot::name)
    SLOT(STARTHOEHE);
    SLOT(V_START);
    SLOT(V_WIND);
    SLOT(V_WIND_TOL);
    SLOT(WINDRICHTG_TOL);
    SLOT(WINDRICHTUNG);
    SLOT(AUFWIND);
    SLOT(THERM_AUFWIND);
    SLOT(MOTORAUSFALLW);
    SLOT(HR_AUSFALLW);
    SLOT(ZEITDEHNUNG);
    SLOT(K_TRAEGHEIT);
    SLOT(ZOOMFAKTOR);
    SLOT(OBJEKTIV);
    SLOT(FARBAUSBLENDUNG);
    SLOT(KAMERAHOEHE);
    SLOT(KAMERA_X);
    SLOT(KAMERA_Z);
    SLOT(W_PROMENADE);
    SLOT(T_NEUSTART);
    SLOT(GRASHOEHE);
    SLOT(GELAENDEERHEBUNGEN);
    SLOT(GELAENDEPARAMETER1);
    SLOT(GELAENDEPARAMETER2);
    SLOT(MAX_FPS);
#undef SLOT
    THERM_SICHTBAR = WholeOrZero(f(SimSlot::THERM_SICHTBAR));
    SIM_SMOKE = WholeOrZero(f(SimSlot::SIM_SMOKE));
    Sanitize();
}

float CoreSimServices::GetFrameStep(int restart) {
    return ::GetFrameStep(restart);
}
void CoreSimServices::WaitSeconds(float seconds) {
    ::WaitSeconds(seconds);
}
void CoreSimServices::ReadFunctions(FunctionValues& fv) {
    for (int i = 0; i < 12; ++i) {
        fv.assigned[i] = FunktionTable[i].channel != NO_CHANNEL;
        float v = GetFunctionValue(FunktionTable[i]);
        fv.value[i] = std::isfinite(v) ? v : 0.0f; // a broken channel reads as centred
    }
}

float Sim::GustStep(GustGenerator& g) {
    if (fs.simTime > g.segEnd) {
        g.segStart = g.segEnd;
        g.startValue = g.target;
        g.segEnd += g.base + Uniform(0, 0.1f);
        g.target = g.min + (g.max - g.min) * platform::Rand() / 32767.0f;
        g.duration = g.segEnd - g.segStart;
        g.diff = g.target - g.startValue;
    }
    float s = g.duration > 1e-6f ? (fs.simTime - g.segStart) / g.duration : 1.0f;
    g.output = g.startValue + g.diff * (3 * s * s - 2 * s * s * s);
    return g.output;
}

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

void Sim::SpawnThermal(Thermal& t, float time, const Vector3& p) {
    t.centre = V(p.x + Uniform(-90, 90), 0.4f, p.z + Uniform(-90, 90));
    t.radius = Uniform(30, 80);
    t.height = Uniform(2, 5) * t.radius;
    t.radiusSq = t.radius * t.radius;
    t.heightSq = t.height * t.height;
    t.start = time;
    t.end = time + Uniform(30, 140);
}

void Sim::MovePilot(int key, float) {
    Vector3 d = V(model.position.x - pilotPosition.x, 0, model.position.z - pilotPosition.z);
    float L = Length(d);
    Vector3 step = Scale((1 + 1e-7f * L) * 0.04f, d);
    if (sp.ViewMode == 2 && key != vk::PageUp && key != vk::PageDown) return;
    switch (key) {
    case vk::PageUp:
        sp.KAMERAHOEHE += 0.4f;
        break;
    case vk::PageDown:
        if (sp.KAMERAHOEHE > 0.4f) sp.KAMERAHOEHE -= 0.4f;
        break;
    case vk::Home:
        if (L > 1e-6f) pilotPosition = Add(pilotPosition, Scale(1 - 7 / L, d));
        break;
    case vk::Up:
        pilotPosition = Add(pilotPosition, step);
        break;
    case vk::Left:
        pilotPosition.x += step.z;
        pilotPosition.z -= step.x;
        break;
    case vk::Right:
        pilotPosition.x -= step.z;
        pilotPosition.z += step.x;
        break;
    case vk::Down:
        if (L > 0.04f) pilotPosition = Sub(pilotPosition, step);
        break;
    default:
        break;
    }
    pilotPosition.x = ClampToSlot(pilotPosition.x, SimSlot::KAMERA_X, -600, 600);
    pilotPosition.z = ClampToSlot(pilotPosition.z, SimSlot::KAMERA_Z, -600, 600);
    sp.KAMERAHOEHE = ClampToSlot(sp.KAMERAHOEHE, SimSlot::KAMERAHOEHE, 0.2f, 100);
    pilotPosition.y = TerrainHeight(-pilotPosition.x, pilotPosition.z) + sp.KAMERAHOEHE;
    PlaceCamera();
    TrackModel(model.position, -1.0f);
    // The pilot's place is a setting: the next flight starts from it.
    sp.KAMERA_X = pilotPosition.x;
    sp.KAMERA_Z = pilotPosition.z;
    if (useTables) {
        SimParamTable[SimSlot::KAMERA_X].value = sp.KAMERA_X;
        SimParamTable[SimSlot::KAMERA_Z].value = sp.KAMERA_Z;
        SimParamTable[SimSlot::KAMERAHOEHE].value = sp.KAMERAHOEHE;
    }
}

// A value within its simulation-table slot's limits, or within lo..hi when the slot has none.
float Sim::ClampToSlot(float v, int slot, float lo, float hi) const {
    const ParamSlot& s = SimParamTable[slot];
    if (useTables && s.min < s.max) return ClampF(v, s.min, s.max);
    return ClampF(v, lo, hi);
}

float Sim::FieldOfView(float d) const {
    float k = fs.zoomLength;
    return 2 * std::atan(0.5f / (k * sp.ZOOMFAKTOR * (1 - std::exp(-d / k)) + fs.lensFactor));
}

float Sim::LightScale(const Vector3& sun, float offset) const {
    Vector3 d = Normalize(Sub(model.position, pilotPosition));
    float a = VecAngle(&sun, &d);
    float span = fs.lightFadeSpan > 0.1f ? fs.lightFadeSpan : 0.1f;
    float s = (kPi / 2 - std::atan(10 * d.y)) / kPi + a / span + offset;
    return ClampF(s, 0, 1);
}

Vector3 Sim::TrackModel(const Vector3& position, float s) {
    Vector3 d = Sub(position, pilotPosition);
    if (s < 0) {
        fs.trackRestart = true;
        return V(0, 0, 0);
    }
    if (fs.trackRestart) {
        fs.trackTime = fs.simTime;
        fs.trackSmoothed = d;
        fs.trackRestart = false;
    }
    Vector3 dir;
    if (s <= 99.9f) {
        if (s > 0.0001f) {
            float dt = ClampF(fs.simTime - fs.trackTime, 0.002f, 0.1f);
            float f = 1 - (1 - (0.9f + 0.0009f * s)) * dt * 76.92308f;
            fs.trackSmoothed = Add(Scale(1 - f, d), Scale(f, fs.trackSmoothed));
            dir = fs.trackSmoothed;
        } else
            dir = d;
    } else
        dir = fs.trackSmoothed;
    fs.trackTime = fs.simTime;
    Vector3 u = Normalize(dir);
    if (ActivePanoramaGround) {
        // The picture's lower edge stays on the photo, which reaches the view limit down from the zenith.
        const float vertical = services ? services->VerticalFieldOfView(fs.fieldOfView) : fs.fieldOfView;
        const float c = std::cos(ActivePanoramaGround->ViewLimit() * kPi / 180 - vertical / 2);
        if (u.y < c) {
            const float length = Length(fs.trackSmoothed);
            const float h = std::sqrt(std::fmax(u.x * u.x + u.z * u.z, 1e-10f));
            const float f = std::sqrt(std::fmax(1 - c * c, 0.0f)) / h;
            u = h > 1e-5f ? V(u.x * f, c, u.z * f) : V(0, c, std::sqrt(std::fmax(1 - c * c, 0.0f)));
            fs.trackSmoothed = Scale(length, u);
        }
    }
    if (u.y < 0.99999f && services) {
        Vector3 right = Cross(u, V(0, 1, 0));
        Vector3 up = Cross(right, u);
        services->SetCameraOrientation(V(-u.x, u.y, u.z), V(-up.x, up.y, up.z));
        if (sounds && sp.SimSound) sounds->ListenerFacing(V(-u.x, u.y, u.z), V(-up.x, up.y, up.z));
    }
    return u;
}

Vector3 Sim::UpdatePilotView() {
    fs.fieldOfView = FieldOfView(fs.pilotDistance);
    if (services) services->SetFieldOfView(fs.fieldOfView);
    float s = sp.K_TRAEGHEIT;
    if (s <= 99.9f)
        s *= 1 - std::exp(-fs.pilotDistance / 3) * (1 - std::exp(-0.2f * std::fabs(fs.bodyVelocity.z)));
    return TrackModel(model.position, s);
}

void Sim::PrepareModel() {
    if (useTables) {
        modelType = InfoOf(PhysikParamTable).modelType == 1 ? 1 : 0;
        if (modelType == 1)
            flu.p = FluParams::FromTable(PhysikParamTable);
        else
            hel.p = HelParams::FromTable(PhysikParamTable);
        sp.ReadTable(SimParamTable);
        // The program's switches (sound among them) as they are now, not as at the last reset.
        if (services) services->ReadSettings(sp);
    }
    if (modelType == 1) {
        flu.env.holds = holds;
        flu.env.zeitdehnung = sp.ZEITDEHNUNG;
        flu.env.smoke = &smoke;
        flu.env.sound = sp.SimSound ? sounds : nullptr;
        flu.env.soundOn = sp.SimSound != 0;
        if (services) services->ReadFunctions(functions);
        flu.Prepare(model);
        return;
    }
    hel.env.sound = sp.SimSound ? sounds : nullptr;
    hel.env.holds = holds;
    hel.env.pendingKey = &pendingKey;
    hel.env.zeitdehnung = sp.ZEITDEHNUNG;
    hel.env.smoke = &smoke;
    hel.env.dataDisplay = sp.DATENANZEIGE != 0;
    if (services) services->ReadFunctions(functions);
    hel.Prepare(model, functions);
    if (useTables && hel.p.COMP_H_PITCH_0) {
        PhysikParamTable[HelSlot::H_PITCH_0].value = hel.p.H_PITCH_0;
        PhysikParamTable[HelSlot::H_PITCH_0].base = hel.p.H_PITCH_0;
    }
}

void Sim::ResetSimulation() {
    if (services) services->ReadSettings(sp);
    sp.Sanitize();
    hel.p.Sanitize();
    flu.p.Sanitize();
    SeedFromClock();
    for (int i = 0; i < 5; ++i)
        platform::Rand();
    ResetDerivedConstants();
    ChooseStartPlace();
    Vector3 pos = PlaceAtStart();
    ResetWind();
    ResetPilotView(pos);
    ResetThermal(pos);
    ResetCounters();
    ResetModelState(pos);
    if (services) {
        services->ClearReloadFlags();
        services->ResetPacing(sp);
        services->GetFrameStep(1);
    }
}

ForceFunction Sim::SelectForceFunction() {
    if (modelType == 1)
        return
            [this](AxisState& yaw, AxisState& pitch, AxisState& roll, Vector3& force, const ForceInputs& in) {
                flu.env.bodyWind1 = fs.bodyWind1;
                flu.env.bodyWind2 = fs.bodyWind2;
                flu.env.gearPosition = model.gearPosition;
                flu.Forces(yaw, pitch, roll, force, in);
            };
    return [this](AxisState& yaw, AxisState& pitch, AxisState& roll, Vector3& force, const ForceInputs& in) {
        hel.env.bodyWind = fs.bodyWind1;
        hel.Forces(yaw, pitch, roll, force, in);
    };
}

void Sim::ResetDerivedConstants() {
    const HelParams& hp = hel.p;
    const FluParams& ap = flu.p;
    const bool plane = modelType == 1;
    const float aMax = plane ? ap.A_MAX : hp.A_MAX;
    fs.accelLimitSq = (9.81f * aMax) * (9.81f * aMax);
    fs.modelType = modelType;
    fs.recordTime = 0;
    if (recorder) recorder->accumulator = 0;
    fs.CurrentForceFunction = SelectForceFunction();
    fs.steeringLimit = plane ? ap.LENKWINKEL * kPi / 180 : 0.6981316f;
    // A steering point ahead of the origin (nose wheel) steers the other way round.
    if (model.steeringPoint >= 0 && model.steeringPoint < static_cast<int>(model.points.size()) &&
        model.points[model.steeringPoint].model.z > 0)
        fs.steeringLimit = -fs.steeringLimit;
    fs.originHeight = -model.lowestY;
    const float density = plane ? flu.s.smokeDensity : hel.k.smokeDensity;
    smoke.on = sp.SIM_SMOKE != 0 && density > 0.0001f;
    smoke.density = density;
    smoke.Reset();

    // A panorama's north lies a quarter turn from the 3D world's.
    const float north = Panorama() ? kPi / 2 : 0;
    fs.windDirection = -sp.WINDRICHTUNG * kPi / 180 - north;
    fs.dt = 0.01f;
    fs.standstill = 0;
    AxisInit(fs.roll, plane ? ap.J_ROLL : hp.J_ROLL);
    AxisInit(fs.pitch, plane ? ap.J_NICK : hp.J_NICK);
    AxisInit(fs.yaw, plane ? ap.J_GIER : hp.J_GIER);
    fs.roll.moment = fs.pitch.moment = fs.yaw.moment = 0;
    const float mass = plane ? ap.MASSE : hp.MASSE;
    fs.invMass = 1.0f / mass;
    fs.bodyVelocity = V(0, 0, 0);
    fs.weight = V(0, -9.81f * mass, 0);
}

// The start place of the right kind that faces most into the wind.
void Sim::ChooseStartPlace() {
    int chosen = -1;
    float best = 1e30f;
    for (size_t i = 0; i < startPlaces.size(); ++i) {
        if (startPlaces[i].kind != (modelType == 1 ? sp.FLUGZEUGSTART : sp.HELISTART)) continue;
        float d = std::fabs(std::cos((startPlaces[i].heading - sp.WINDRICHTUNG) * kPi / 180) - 1);
        if (d < best) {
            best = d;
            chosen = static_cast<int>(i);
        }
    }
    if (chosen >= 0) fs.startPlace = chosen;
}

// Seen from the pilot: from behind (8), the front (9), the left (10) or the right (11).
float Sim::TrainingHeading(const Vector3& pos, int start) const {
    float bearing = std::atan2(pos.x - sp.KAMERA_X, pos.z - sp.KAMERA_Z) * 180 / kPi;
    float h = Uniform(-25, 25) - bearing;
    switch (start) {
    case 8:
        h += 180;
        break;
    case 10:
        h += 90;
        break;
    case 11:
        h += 270;
        break;
    default:
        break;
    }
    return h;
}

// A panorama start place's frame: y along its ground normal, z the world's z laid onto its slope.
static Basis PlaceFrame(const Vector3& normal) {
    const Vector3 y = Length(normal) > 1e-7f ? Normalize(normal) : V(0, 1, 0);
    Vector3 z = Sub(V(0, 0, 1), Scale(y.z, y));
    if (Length(z) < 1e-4f) z = Sub(V(1, 0, 0), Scale(y.x, y)); // a wall facing along z
    z = Normalize(z);
    return Basis{{Cross(y, z), y, z}};
}

Vector3 Sim::PlaceAtStart() {
    Vector3 pos{0, 0, 0};
    float heading = 0;
    startNormal_ = V(0, 1, 0);
    bool panoramaPlace = false;
    if (ActivePanoramaGround) {
        // A panorama's start place, or in the air beside the pilot when it has none.
        panoramaPlace =
            ActivePanoramaGround->StartPlace(modelType, sp.WINDRICHTUNG, pos, startNormal_, heading);
        if (!panoramaPlace) pos = V(2, 5, 0), startNormal_ = V(0, 1, 0);
        startNormal_ = Length(startNormal_) > 1e-7f ? Normalize(startNormal_) : V(0, 1, 0);
    } else if (fs.startPlace >= 0 && fs.startPlace < static_cast<int>(startPlaces.size())) {
        pos = startPlaces[fs.startPlace].point;
        heading = startPlaces[fs.startPlace].heading;
    }
    // On a panorama's sloped place the origin stands its height above the ground along the slope's normal.
    if (panoramaPlace)
        pos = Add(pos, Scale(fs.originHeight, startNormal_)), pos.y += sp.STARTHOEHE;
    else
        pos.y += sp.STARTHOEHE + fs.originHeight;
    // A panorama's pilot stands at its camera place, not at the world's: a training there keeps the
    // place's heading in the air, hanging on the propeller or thrown, and takes none on the ground.
    const bool placeHeading = sp.STARTHOEHE > 0.0001f || holds->torqueActive || model.handLaunch;
    const float panoramaHeading = placeHeading ? heading : -180;
    if (holds->AnyHover())
        heading = ActivePanoramaGround ? panoramaHeading : TrainingHeading(pos, sp.Schwebeflugtraining_Start);
    if (holds->torqueActive) {
        // Hanging on the propeller, nose up, one and a half sizes above the start place.
        pos.y += 1.5f * ModelSize();
        heading = ActivePanoramaGround ? panoramaHeading : TrainingHeading(pos, sp.Torquetraining_Start);
        PlaceModelOnGround(model, heading, 0);
        Vector3 oldY = model.attitude.axis[1], oldZ = model.attitude.axis[2];
        model.attitude.axis[2] = oldY;
        model.attitude.axis[1] = Scale(-1, oldZ);
    } else if (model.handLaunch) {
        if (sp.STARTHOEHE < 0.0001f) pos.y += 2.0f;
        fs.bodyVelocity.z = sp.V_START;
        PlaceModelOnGround(model, heading, 0);
    } else if (sp.STARTHOEHE > 0.0001f) {
        fs.bodyVelocity.z = sp.V_START;
        PlaceModelOnGround(model, heading, 0);
        pos = Sub(pos, Scale((modelType == 1 ? 4.5f : 1.5f) * sp.STARTHOEHE, model.attitude.axis[2]));
    } else {
        float h = PlaceModelOnGround(model, heading, 1);
        if (panoramaPlace) {
            // Set onto the place's slope.
            const Basis frame = PlaceFrame(startNormal_);
            for (Vector3& a : model.attitude.axis)
                a = ToWorld(a, frame);
            pos = Sub(pos, Scale(h, startNormal_));
        } else
            pos.y -= h;
    }
    fs.startPosition = pos;
    if (holds->hoverCollective) pos.y += 1.1f * model.contactRadius;
    if (sp.Schwebeflugtraining_Ruecken && holds->AnyHover()) {
        model.attitude.axis[0] = Scale(-1, model.attitude.axis[0]);
        model.attitude.axis[1] = Scale(-1, model.attitude.axis[1]);
        if (!holds->hoverCollective) pos.y += 1.4f;
    }
    model.position = pos;
    fs.worldVelocity = ToWorld(fs.bodyVelocity, model.attitude);
    fs.prevWorldVelocity = fs.worldVelocity;
    if (holds->hoverTail) fs.targetHeading = ModelHeading(model.attitude);
    if (holds->torqueAileron) fs.targetHeading = AxisHeading(model.attitude);
    return pos;
}

void Sim::ResetWind() {
    if (sp.V_WIND < sp.V_WIND_TOL) {
        sp.V_WIND_TOL = sp.V_WIND;
        if (useTables) SimParamTable[SimSlot::V_WIND_TOL].value = sp.V_WIND;
    }
    GustGenerator& gs = fs.windSpeed;
    gs = GustGenerator{};
    gs.segEnd = 0.001f;
    gs.target = sp.V_WIND;
    gs.min = sp.V_WIND - 0.3f * sp.V_WIND_TOL;
    gs.max = sp.V_WIND + 0.3f * sp.V_WIND_TOL;
    gs.base = 1.5f / (sp.V_WIND + 1);
    const float north = Panorama() ? kPi / 2 : 0;
    GustGenerator& gd = fs.windDir;
    gd = GustGenerator{};
    gd.segEnd = 0.001f;
    gd.target = -sp.WINDRICHTUNG * kPi / 180 - north;
    gd.min = (-sp.WINDRICHTUNG - sp.WINDRICHTG_TOL) * kPi / 180 - north;
    gd.max = (sp.WINDRICHTG_TOL - sp.WINDRICHTUNG) * kPi / 180 - north;
    gd.base = gs.base + 0.5f;
    fs.meanWind =
        V(std::sin(fs.windDirection) * sp.V_WIND, sp.AUFWIND, std::cos(fs.windDirection) * sp.V_WIND);
    fs.wind = fs.meanWind;
}

void Sim::ResetPilotView(const Vector3& pos) {
    if (ActivePanoramaGround)
        pilotPosition = ActivePanoramaGround->CameraPlace(); // where the photo was taken
    else
        pilotPosition =
            V(sp.KAMERA_X, TerrainHeight(-sp.KAMERA_X, sp.KAMERA_Z) + sp.KAMERAHOEHE, sp.KAMERA_Z);
    PlaceCamera(false);
    fs.lastCameraDirection = TrackModel(pos, -1.0f);
    fs.lightFadeSpan = sp.FARBAUSBLENDUNG * 2 * kPi / 100;
    fs.promSpeed = sp.W_PROMENADE * kPi / 180;
    if (sp.ViewMode != 2) return;
    // The walk around the model: its centre, radius and the pilot's angle on it.
    float dx = pos.x - pilotPosition.x, dz = pilotPosition.z - pos.z;
    fs.promCentreX = pos.x;
    fs.promCentreZ = pos.z;
    fs.promRadius = std::sqrt(dx * dx + dz * dz);
    float deg;
    if (dx > 0.000001f)
        deg = -std::atan(dz / dx) * kDegPerRad;
    else if (dx < -0.000001f)
        deg = Sign(dz) * -180 - std::atan(dz / dx) * kDegPerRad;
    else
        deg = dz > 0 ? -90.0f : -90.0f * Sign(dz);
    fs.promAngle = deg * kPi / 180;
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

void Sim::ResetCounters() {
    fs.n = 7.0f;
    fs.subStepCounter = 7;
    statusLine.clear();
    ClearContactSlots(model);
    fs.simTime = 0.01f;
    fs.rateTime = 0.01f;
    fs.frameCounter = 0;
    for (int i = 0; i < 6; ++i)
        fs.turb[i] = fs.turbNext[i] = 0;
    fs.accelSq = 0;
    fs.accel = fs.prevAccel = V(0, 0, 0);
    fs.contactCode = fs.prevContactCode = -1;
    // The 0.5 is the picture's half width, as in the field of view: near the pilot the view is OBJEKTIV.
    fs.lensFactor = 0.5f / std::tan(sp.OBJEKTIV * kPi / 360);
    fs.zoomLength =
        sp.ZOOMFAKTOR <= 0.0001f ? 0.0001f : std::fmax((2.7472527f - fs.lensFactor) / sp.ZOOMFAKTOR, 0.0001f);
}

void Sim::ResetModelState(const Vector3& pos) {
    model.partBroken = model.rotorBroken = model.gearBent = model.obstacleHit = 0;
    model.movedPoints.clear();
    // Legs back to straight and uncompressed; bends made for good stay in the points.
    for (SimBodyLegRecord& leg : model.legRecords) {
        leg.bendX = leg.bendZ = 0;
        leg.axisA = leg.restA = V(0, 0, 1);
        leg.axisB = leg.restB = V(0, 1, 0);
        leg.loadedLeg = V(0, 0, 0);
        leg.computedPoint = leg.anchor;
        leg.pendingPoint = -1;
    }
    if (model.hasWheelGroups)
        for (int& e : model.spinList)
            e = -1;
    for (SimBodyPoint& p : model.points) {
        p.world = p.sweepStart = Add(ToWorld(p.model, model.attitude), model.position);
        // A panorama's ground is touched only from above: the points come from just above it.
        if (ActivePanoramaGround) p.sweepStart = Add(p.sweepStart, Scale(0.05f, startNormal_));
    }
    model.groundHeight = TerrainHeight(-pos.x, pos.z);
    model.heightAboveGround = pos.y - model.groundHeight;
    if (Playing()) {
        // The demo starts where its first record is.
        const DemoRecord& r = recorder->ring[0];
        fs.simTime = r.v[DemoField::TIME];
        recorder->recordIndex = 0;
        model.position =
            V(r.v[DemoField::POSITION], r.v[DemoField::POSITION + 1], r.v[DemoField::POSITION + 2]);
        fs.worldVelocity =
            V(r.v[DemoField::VELOCITY], r.v[DemoField::VELOCITY + 1], r.v[DemoField::VELOCITY + 2]);
        for (SimBodyPoint& p : model.points) {
            p.world = Add(ToWorld(p.model, model.attitude), model.position);
            p.sweepStart = Add(p.world, V(0, 0.01f, 0));
        }
    }
}

void Sim::Restart() {
    ++restarts;
    if (services) services->LoadModelIfChanged();
    PrepareModel();
    ResetSimulation();
}

// Crash handling; returns true when the call should return `result` now.
bool Sim::Crash(float& result) {
    if (sp.SimSound && services) services->MuteEngineSounds();
    if (fs.restartPending) {
        if (fs.startPlace >= 0 && fs.startPlace < static_cast<int>(startPlaces.size())) {
            Vector3& p = startPlaces[fs.startPlace].point;
            float a = Uniform(0, 180) * kPi / 180;
            p.x += 4 * std::cos(a);
            p.z += 4 * std::sin(a);
        }
        Restart();
        result = -1;
        return true;
    }
    if (services) services->WaitSeconds(sp.T_NEUSTART);
    if (Recording()) {
        // A crash ends a recorded flight, which the stop then saves.
        result = -2.5f;
        return true;
    }
    fs.restartPending = 1;
    ++restarts;
    if (services) {
        services->GetFrameStep(1);
        services->LoadModelIfChanged();
    }
    PrepareModel();
    if (services) services->GetFrameStep(1);
    ResetSimulation();
    fs.restartPending = 1;
    if (!nested_) {
        nested_ = true;
        SimulationStep();
        nested_ = false;
    }
    result = -1;
    return true;
}

float Sim::SimulationStep() {
    float result = -1;
    if (!RecorderStep()) return -2.5f;
    if (TakePendingKey()) return -2.5f;
    fs.pilotDistance = sp.ViewMode == 3 ? 0.4f : Length(Sub(pilotPosition, model.position));
    UpdateWind();
    if (!Playing()) RotateBasis(fs.yaw.angleStep, fs.pitch.angleStep, fs.roll.angleStep, model.attitude);
    if (Recording()) {
        float* r = recorder->current->v;
        r[DemoField::WIND_SPEED] = fs.windSpeedNow;
        r[DemoField::WIND_DIRECTION] = fs.windDirection;
        r[DemoField::WIND_VERTICAL] = fs.wind.y;
        for (int i = 0; i < 3; ++i) {
            const float* x = &model.attitude.axis[0].x;
            const float* y = &model.attitude.axis[1].x;
            r[DemoField::X_AXIS + i] = x[i];
            r[DemoField::Y_AXIS + i] = y[i];
        }
    }
    ReadControls();
    UpdateGroundContact();
    ComputeContactForces();
    if (LastSubStep() || pendingKey != 0)
        VisualFrame(result);
    else
        fs.subStepCounter += 1;
    if (Recording()) recorder->current->v[DemoField::TIME] = fs.recordTime;
    fs.simTime += fs.dt;
    fs.recordTime += fs.dt;
    ApplyCrashRules();
    if (fs.contactCode == -2 && Crash(result)) return result;
    fs.restartPending = 0;
    ApplyTrainingLocks();
    ComputeForces();
    if (StandstillRestart()) return -1;
    Integrate();
    ApplyTrainingHolds();
    if (LastSubStep()) MoveCamera();
    if (Recording()) recorder->EndSubStep(fs.dt, fs.lastRuleTrapezoid);
    return result;
}

// Recording: this sub-step fills the ring slot at the record index. Playback: the clock moves
// through the ring and the record for it is interpolated; the end of a demo ends the flight.
bool Sim::RecorderStep() {
    if (Recording()) {
        recorder->BeginSubStep();
        return true;
    }
    if (!Playing()) return true;
    if (demoControl && demoControl->TakeRewindRequest()) recorder->Rewind(fs.simTime);
    // The control window holds a flight at its end, unless the play list goes on to the next.
    const bool goesOn = demoControl && demoControl->SeriesGoesOn();
    const bool window = demoControl && demoControl->IsOpen() && !goesOn;
    switch (recorder->Play(fs.simTime, window)) {
    case CFlugrecorder::PlayResult::Paused:
        if (demoControl) demoControl->Pause();
        return true;
    case CFlugrecorder::PlayResult::EndOfDemo:
        recorder->RecorderState = RECORDER_DEMO_ENDED;
        if (goesOn && services) services->WaitSeconds(1.0f); // the last picture stands a second
        return false;
    default:
        return true;
    }
}

// The flight model's values of this sub-step into the record (the aeroplane writes its own).
void Sim::RecordModelValues() {
    DemoRecord& r = *recorder->current;
    r.v[DemoField::ROTOR0_SPEED] = model.rotors[0].speed;
    r.v[DemoField::ROTOR1_SPEED] = model.rotors[1].speed;
    float* m = &r.v[DemoField::MODEL_VALUES];
    if (modelType == 1) {
        const FluModelState& a = flu.s;
        const float values[8] = {0,          a.relThrust, a.airZ,  a.aileron,
                                 a.elevator, a.throttle,  a.flaps, a.tailAirspeed};
        std::copy(values, values + 8, m);
        r.v[DemoField::STEERING] = a.rudder;
        return;
    }
    const HelModelState& h = hel.s;
    const float values[8] = {h.engineRunning, h.engineRatio, h.rotorSpeed,      h.theta,
                             h.tailPitch,     h.throttle,    h.inducedVelocity, model.rotors[0].cone};
    std::copy(values, values + 8, m);
    r.v[DemoField::DISC_TILT] = h.tiltPitch;
    r.v[DemoField::DISC_TILT + 1] = h.tiltRoll;
}

// In playback the model shows the recorded rotor speeds, disc tilt and controls; it makes no force.
void Sim::PlaybackModelValues() {
    const DemoRecord& r = recorder->playback;
    model.rotors[0].speed = r.v[DemoField::ROTOR0_SPEED];
    model.rotors[1].speed = r.v[DemoField::ROTOR1_SPEED];
    fs.bodyForce = V(0, 0, 0);
    fs.yaw.moment = fs.pitch.moment = fs.roll.moment = 0;
    if (modelType == 1) {
        // The record keeps two rotor speeds: rotor records 0 and 1, and the first for any further engine.
        for (int e = 0; e < 4; ++e)
            if (flu.s.engines[e].engine)
                flu.s.engines[e].speed = r.v[e == 1 ? DemoField::ROTOR1_SPEED : DemoField::ROTOR0_SPEED];
        // The recorded controls move the control surfaces as they moved in the flight.
        const float* mv = &r.v[DemoField::MODEL_VALUES];
        // Recordings of the first version carry no thrust: the smoke takes it from the throttle.
        flu.s.relThrust = recorder->header.version == 4009 ? 0.6f * mv[5] : mv[1];
        flu.s.airZ = mv[2];
        flu.s.aileron = mv[3];
        flu.s.elevator = mv[4];
        flu.s.throttle = mv[5];
        flu.s.flaps = mv[6];
        if (recorder->header.version >= 4018) flu.s.tailAirspeed = mv[7];
        flu.s.rudder = r.v[DemoField::STEERING];
        return;
    }
    const float* mv = &r.v[DemoField::MODEL_VALUES];
    HelModelState& h = hel.s;
    h.engineRunning = mv[0];
    h.engineRatio = mv[1];
    h.rotorSpeed = mv[2];
    h.theta = mv[3];
    h.tailPitch = mv[4];
    h.throttle = mv[5];
    h.inducedVelocity = mv[6];
    model.rotors[0].cone = mv[7];
    hel.RotorDiscTilt(r.v[DemoField::DISC_TILT], r.v[DemoField::DISC_TILT + 1]);
}

// The camera and the sound listener at the pilot's eye (engine axes, x mirrored).
void Sim::PlaceCamera(bool listenerNow) {
    const Vector3 eye = V(-pilotPosition.x, pilotPosition.y, pilotPosition.z);
    if (services) services->SetCameraPosition(eye);
    if (sounds && sp.SimSound) sounds->ListenerAt(eye, listenerNow);
}

ControlDeflections Sim::ControlSurfaceDeflections() const {
    const FluParams& p = flu.p;
    ControlDeflections c;
    c.rudder = p.W_GIER * flu.s.rudder;
    c.elevator = p.W_NICK * flu.s.elevator;
    c.aileron = p.W_ROLL * flu.s.aileron;
    c.flap = p.W_KLAPPEN * flu.s.flaps;
    c.differential = flu.s.aileronDiff;
    c.maxRudder = p.W_GIER;
    c.maxElevator = p.W_NICK;
    c.maxAileron = p.W_ROLL;
    c.maxFlap = p.W_KLAPPEN;
    return c;
}

bool Sim::LastSubStep() const {
    return static_cast<float>(fs.subStepCounter) >= fs.n;
}

// Returns true for Esc, which ends the flight; keys the step does not know stay pending.
bool Sim::TakePendingKey() {
    switch (pendingKey) {
    case vk::Escape:
        pendingKey = 0;
        return true;
    case vk::Space:
        if (!Panorama() && services) services->NextCircuitDisplay();
        pendingKey = 0;
        break;
    case vk::PageUp:
    case vk::PageDown:
    case vk::Home:
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
        if (!Panorama()) MovePilot(pendingKey, fs.dt); // the panorama's camera place is fixed
        pendingKey = 0;
        break;
    case vk::Delete:
    case vk::F4:
        Restart();
        pendingKey = 0;
        break;
    default:
        break;
    }
    return false;
}

// Gusts, thermal lift and turbulence, into the two body-axis winds the flight model reads.
void Sim::UpdateWind() {
    SimBody& m = model;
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
        float g = 1 - 0.3f * std::exp(-0.5f * hgt);
        fs.windSpeedNow = GustStep(fs.windSpeed);
        fs.windDirection = GustStep(fs.windDir);
        fs.wind = V(std::sin(fs.windDirection) * fs.windSpeedNow * g, sp.AUFWIND * g,
                    std::cos(fs.windDirection) * fs.windSpeedNow * g);
    } else
        fs.wind = fs.meanWind;
    if (fs.thermal.active) {
        float dx = m.position.x - fs.thermal.centre.x, dz = m.position.z - fs.thermal.centre.z;
        if (dx * dx + dz * dz < fs.thermal.radiusSq &&
            std::fabs(m.position.y - fs.thermal.centre.y) < fs.thermal.height)
            fs.wind.y += fs.thermal.strength;
    }
    if (sp.V_WIND_TOL <= 0.0001f) {
        fs.bodyWind1 = fs.bodyWind2 = ToBody(fs.wind, m.attitude);
        return;
    }
    float f1 = 1 - std::exp(-0.5f * (hgt + 1)), f2 = 1 - std::exp(-(hgt + 1));
    for (int i = 0; i < 6; ++i)
        ThermalStep(fs.turb[i], fs.turbNext[i]);
    fs.bodyWind1 = ToBody(Add(fs.wind, V(fs.turb[0] * f1, fs.turb[1] * f2, fs.turb[2] * f1)), m.attitude);
    fs.bodyWind2 = ToBody(Add(fs.wind, V(fs.turb[3] * f1, fs.turb[4] * f2, fs.turb[5] * f1)), m.attitude);
}

// In a panorama the model crashes below the scenery's floor, or low and deep behind an obstacle.
void Sim::PanoramaCrashTests() {
    const SimBody& m = model;
    bool below = m.position.y < services->PanoramaCrashFloor();
    bool behind = services->ClipBehindObstacle(m) < -3.0f && m.position.y < 7.0f;
    if (!below && !behind) return;
    if (sp.SimSound) services->MuteEngineSounds();
    services->WaitSeconds(1.5f);
    fs.contactCode = -2;
}

// The control functions; a model steers only on wheels.
void Sim::ReadControls() {
    if (services) services->ReadFunctions(functions);
    if (Playing()) {
        // The helicopter's record holds the steering angle itself; the aeroplane's the rudder.
        const float r = recorder->playback.v[DemoField::STEERING];
        fs.steering = modelType == 1 ? r * fs.steeringLimit : r;
        return;
    }
    if (modelType == 1) {
        fs.steering = functions.Get(8) * fs.steeringLimit;
        return;
    }
    fs.steering = model.hasWheelGroups ? functions.Get(0) * fs.steeringLimit : 0;
    if (Recording()) recorder->current->v[DemoField::STEERING] = fs.steering;
}

// Which points touch the ground; wheels in the air spin down.
void Sim::UpdateGroundContact() {
    SimBody& m = model;
    if (ActivePanoramaGround) ActivePanoramaGround->UpdateGroundRoughness(fs.worldVelocity);
    ComputeGroundContact(m, fs.contactCode, ContactSlots, fs.steering,
                         Panorama() && sp.KOLLISIONSERKENNUNG && simRunning);
    if (Panorama() && !Playing()) PanoramaCrashTests();
    if (!m.hasWheelGroups) {
        m.movedPoints.clear();
        return;
    }
    for (int& e : m.spinList) {
        if (e < 0 || e >= static_cast<int>(m.wheelLinks.size())) continue;
        float& rate = m.wheelLinks[e].spinRate;
        float next = rate > 0 ? rate - 12 * fs.dt : rate + 12 * fs.dt;
        if ((rate > 0) != (next > 0) || next == 0) {
            rate = 0;
            e = -1;
        } else
            rate = next;
    }
}

ContactParams Sim::ContactParamsFromModel() const {
    ContactParams cp;
    if (modelType == 1) {
        const FluParams& ap = flu.p;
        cp.MASSE = ap.MASSE;
        cp.HAUPT_CT_X = ap.HAUPT_CT_X;
        cp.HAUPT_CT_Z = ap.HAUPT_CT_Z;
        cp.HAUPT_CR = ap.HAUPT_CR;
        cp.HAUPT_D = ap.HAUPT_D;
        cp.SPORN_CT_XZ = ap.SPORN_CT_XZ;
        cp.SPORN_CR = ap.SPORN_CR;
        cp.SPORN_D = ap.SPORN_D;
        cp.U0_X = ap.U0_X;
        cp.U_X = ap.U_X;
        cp.U0_Z = ap.U0_Z;
        cp.U_Z = ap.U_Z;
        cp.DeriveFriction();
        cp.toeIn = ap.VORSPUR * kPi / 180;
        cp.panorama = Panorama();
        return cp;
    }
    const HelParams& hp = hel.p;
    cp.MASSE = hp.MASSE;
    cp.HAUPT_CT_X = hp.HAUPT_CT_X;
    cp.HAUPT_CT_Z = hp.HAUPT_CT_Z;
    cp.HAUPT_CR = hp.HAUPT_CR;
    cp.HAUPT_D = hp.HAUPT_D;
    cp.SPORN_CT_XZ = hp.SPORN_CT_XZ;
    cp.SPORN_CR = hp.SPORN_CR;
    cp.SPORN_D = hp.SPORN_D;
    cp.U0_X = hp.U0_X;
    cp.U_X = hp.U_X;
    cp.U0_Z = hp.U0_Z;
    cp.U_Z = hp.U_Z;
    cp.DeriveFriction();
    cp.toeIn = hp.VORSPUR * kPi / 180;
    cp.panorama = Panorama();
    return cp;
}

// The ground's force and moment while touching; in the air, too hard an acceleration is a crash.
void Sim::ComputeContactForces() {
    SimBody& m = model;
    fs.bodyVelocity = ToBody(fs.worldVelocity, m.attitude);
    fs.contactForce = fs.contactMoment = V(0, 0, 0);
    if (fs.contactCode >= 0 && simRunning) {
        ContactInputs in{fs.bodyVelocity, fs.pitch.rate, fs.yaw.rate,
                         fs.roll.rate,    fs.steering,   fs.accelSq,
                         fs.accelLimitSq, fs.dt,         LastSubStep() || pendingKey != 0,
                         Playing()};
        ContactResponse(m, ContactSlots, fs.contactCode, ContactParamsFromModel(), in, fs.contactForce,
                        fs.contactMoment);
        return;
    }
    if (fs.accelSq > fs.accelLimitSq && !Playing() && !fs.restartPending && fs.contactCode != -2 &&
        !m.partBroken && !m.rotorBroken)
        fs.contactCode = -2;
    if (fs.accelSq > 1000000.0f) fs.contactCode = -2;
}

// Once per visual frame: the model's moving parts, the status line, the drawn frame and the clock.
void Sim::VisualFrame(float& result) {
    AnimateGear();
    UpdateSmokeAndThermal();
    UpdateStatusLine();
    DrawFrame();
    AdvanceFrameClock(result);
}

// The gear function retracts below 0.3 and lowers above it.
void Sim::AnimateGear() {
    SimBody& m = model;
    if (Playing()) {
        m.gearPosition = recorder->playback.v[DemoField::GEAR];
        return;
    }
    if (Recording()) recorder->current->v[DemoField::GEAR] = m.gearPosition;
    if (!functions.assigned[11] || m.retractTime <= 0.0001f) return;
    float delta = fs.n * fs.dt / m.retractTime;
    if (functions.value[11] <= 0.3f)
        m.gearPosition = std::fmax(m.gearPosition - delta, 0.0f);
    else
        m.gearPosition = std::fmin(m.gearPosition + delta, 1.0f);
}

void Sim::UpdateSmokeAndThermal() {
    const SimBody& m = model;
    // The grass of the 3D world hides the smoke's lower part; a panorama's ground has no grass height.
    const float floor = Panorama() ? m.groundHeight : m.groundHeight - sp.GRASHOEHE;
    if (smoke.on && fs.dt > 0 && simRunning)
        smoke.Update(fs.dt, fs.n, fs.wind, floor, V(-pilotPosition.x, pilotPosition.y, pilotPosition.z));
    if (!fs.thermal.active) return;
    if (fs.simTime < fs.thermal.end) {
        fs.thermal.centre = Add(fs.thermal.centre, Scale(fs.dt, fs.wind));
        fs.thermal.centre.y += sp.THERM_AUFWIND * fs.dt;
    } else
        SpawnThermal(fs.thermal, fs.simTime, m.position);
}

void Sim::UpdateStatusLine() {
    if (!sp.DATENANZEIGE || fs.rateTime < 0.001f) {
        statusLine.clear();
        return;
    }
    const SimBody& m = model;
    double h = m.heightAboveGround - fs.originHeight;
    float turned = ModelHeading(m.attitude);
    if (Panorama()) {
        // The panorama's north lies a quarter turn from the 3D world's.
        turned -= kPi / 2;
        if (turned < 0) turned += 2 * kPi;
    }
    double heading = turned * kDegPerRad;
    double v = fs.bodyVelocity.z, climb = fs.worldVelocity.y;
    if (modelType == 0 && !hel.rotorText.empty())
        statusLine =
            FormatFlightText(FlightText::StatusLineRotor, h, heading, v, climb, hel.rotorText.c_str());
    else
        statusLine = FormatFlightText(FlightText::StatusLine, h, heading, v, climb);
}

// Light fading, obstacle test and the rendered frame.
void Sim::DrawFrame() {
    if (!services) return;
    if (fs.lightFadeSpan > 0.1f)
        services->SetLightScale(LightScale(services->SunDirection(), services->LightScaleOffset()));
    if (sp.KOLLISIONSERKENNUNG) {
        if (Panorama())
            services->CheckRotorStrike(model);
        else if (services->HitsObstacle(model))
            model.obstacleHit = 1;
    }
    const bool drawn = services->DeviceReady();
    // The camera first: the listener looks where it looks, committed with the buffers' positions.
    if (drawn) fs.lastCameraDirection = UpdatePilotView();
    if (sp.SimSound && sounds) sounds->Position(model.position, fs.worldVelocity);
    if (drawn) services->RenderFrame(model, fs);
}

// The frame's time, the walk around the model, the frame rate with the engine failures it
// draws, and the sub-steps of the next frame.
void Sim::AdvanceFrameClock(float& result) {
    SimBody& m = model;
    float frame = services ? services->GetFrameStep(0) : 0.01f;
    if (!(frame >= 0.001f)) frame = 0.001f;
    if (frame > 0.15f) frame = 0.15f;
    fs.frameTime = frame;
    fs.rateTime += frame;
    if (sp.ViewMode == 2) {
        fs.promAngle += fs.promSpeed * frame;
        pilotPosition.x = fs.promCentreX - std::cos(fs.promAngle) * fs.promRadius;
        pilotPosition.z = fs.promCentreZ - std::sin(fs.promAngle) * fs.promRadius;
        PlaceCamera();
    }
    fs.frameCounter += 1;
    fs.subStepCounter = 1;
    if (fs.rateTime > 0.25f) {
        if (Playing()) {
        } else if (modelType == 1) {
            // Each engine already stopped makes the next failure less likely.
            float p = sp.MOTORAUSFALLW;
            for (const SimBodyRotor& r : m.rotors)
                if (r.engine && r.engineRunning < 0.5f) p *= 0.2f;
            for (SimBodyRotor& r : m.rotors)
                if (r.engine && RandomEvent(p, fs.rateTime)) {
                    r.engineRunning = 0;
                    break;
                }
        } else if (m.rotors[0].inUse == 1 && RandomEvent(sp.MOTORAUSFALLW, fs.rateTime))
            m.rotors[0].engineRunning = 0;
        else if (RandomEvent(sp.HR_AUSFALLW, fs.rateTime))
            m.rotors[1].engineRunning = 0;
        fs.frameRate = fs.frameCounter / fs.rateTime;
        fs.rateTime = 0;
        fs.frameCounter = 0;
    }
    if (fs.simTime > 0.75f) result = fs.frameRate;
    fs.n = SubStepCount(frame);
    if (Playing() && demoControl && demoControl->IsOpen()) {
        const int speed = demoControl->Speed();
        sp.ZEITDEHNUNG = speed == 0 ? 1000000.0f : 23.0f / static_cast<float>(speed);
    }
    fs.dt = frame / (std::ceil(fs.n) * sp.ZEITDEHNUNG);
}

// Too close to the pilot, out of the training area, upside down in training or spinning too fast.
void Sim::ApplyCrashRules() {
    const SimBody& m = model;
    const TrainingHolds& h = *holds;
    const Basis& att = m.attitude;
    float dxs = m.position.x - fs.startPosition.x, dzs = m.position.z - fs.startPosition.z;
    if (Playing() && fs.pilotDistance < 1.5f)
        pendingKey = vk::Down; // the pilot steps back out of the demo's way
    else if (fs.pilotDistance < 0.75f * ModelSize() + 0.2f && sp.ViewMode != 3)
        fs.contactCode = -2;
    else if ((h.hoverTail || h.torqueAileron) && dxs * dxs + dzs * dzs > 300)
        fs.contactCode = -2;
    if (h.hoverCollective && ((std::fabs(att.axis[2].y) > 0.8f && std::fabs(functions.Get(1)) < 0.6f) ||
                              (std::fabs(att.axis[0].y) > 0.8f && std::fabs(functions.Get(2)) < 0.6f)))
        fs.contactCode = -2;
    if (h.torqueActive && att.axis[2].y < 0.35f) fs.contactCode = -2;
    if (!h.hoverCollective && (h.hoverPitch || h.hoverTail || h.hoverRoll) && m.position.y > 4.0f)
        fs.contactCode = -2;
    if (!Playing() &&
        (std::fabs(fs.pitch.rate) > 30 || std::fabs(fs.roll.rate) > 30 || std::fabs(fs.yaw.rate) > 50))
        fs.contactCode = -2;
}

// The axes a training mode holds still.
void Sim::ApplyTrainingLocks() {
    const TrainingHolds& h = *holds;
    if (h.hoverPitch) {
        fs.bodyVelocity.z = 0;
        fs.pitch.rate = 0;
    }
    if (h.hoverRoll || h.torqueRudder) {
        fs.bodyVelocity.x = 0;
        fs.roll.rate = 0;
    }
    if (h.torqueElevator) {
        fs.bodyVelocity.y = 0;
        fs.pitch.rate = 0;
    }
    if (h.hoverPitch || h.hoverRoll || h.torqueRudder || h.torqueElevator)
        fs.worldVelocity = ToWorld(fs.bodyVelocity, model.attitude);
}

// The flight model's forces and moments, rotor strikes, and the sums with contact and weight.
void Sim::ComputeForces() {
    SimBody& m = model;
    const TrainingHolds& h = *holds;
    ForceInputs in;
    in.position = m.position;
    in.bodyVelocity = fs.bodyVelocity;
    in.worldVelocity = fs.worldVelocity;
    in.contactCode = fs.contactCode;
    in.functions = &functions;
    in.pilotDistance = fs.pilotDistance;
    in.dt = fs.dt;
    in.simTime = fs.simTime;
    in.lastSubStep = LastSubStep();
    in.n = fs.n;
    in.restartFlag = &fs.restartPending;
    // The playback window changes the time stretch every frame; the engine sound follows it.
    const bool steered = demoControl && demoControl->IsOpen();
    hel.env.zeitdehnung = flu.env.zeitdehnung = sp.ZEITDEHNUNG;
    hel.env.demoDialogOpen = flu.env.demoDialogOpen = steered;
    if (Playing()) {
        // No forces: the record moves the model, and the engines sound and smoke as recorded.
        PlaybackModelValues();
        if (modelType == 1)
            flu.SoundAndSmoke(in);
        else
            hel.SoundSmokeAndText(in, in.dt);
    } else if (fs.CurrentForceFunction)
        fs.CurrentForceFunction(fs.yaw, fs.pitch, fs.roll, fs.bodyForce, in);
    if (Recording()) RecordModelValues();
    if (LastSubStep() && services) {
        // The rotor visuals turn by the frame's time, signed by the turning direction.
        float turned = modelType == 1 ? -fs.n * fs.dt : fs.n * hel.k.turnSign * fs.dt;
        services->UpdateRotorVisuals(m, fs.n, turned);
        if (modelType == 1) services->MoveControlSurfaces(ControlSurfaceDeflections());
    }
    if (m.rotors[0].inUse == -1) {
        if (modelType == 1) m.rotors[0].inUse = 1;
        m.rotorBroken = 1;
    }
    if (m.rotors[1].inUse == -1) {
        m.rotors[1].inUse = 1;
        m.rotorBroken = 1;
    }
    if (h.hoverRoll || h.torqueRudder) fs.bodyForce.x = 0;
    fs.bodyForce = Add(fs.bodyForce, fs.contactForce);
    fs.pitch.moment += fs.contactMoment.x;
    fs.yaw.moment += fs.contactMoment.y;
    fs.roll.moment += fs.contactMoment.z;
    fs.worldForce = Add(fs.weight, ToWorld(fs.bodyForce, m.attitude));
    if (h.hoverCollective) fs.worldForce.y = 0;
}

// A model standing still restarts after T_NEUSTART, unless it stands whole where it started.
bool Sim::StandstillRestart() {
    SimBody& m = model;
    if (Playing()) return false;
    m.speed = Length(fs.worldVelocity);
    if (m.speed < 0.5f && fs.simTime > 2.0f && m.heightAboveGround < 0.5f)
        fs.standstill += fs.dt;
    else
        fs.standstill = 0;
    if (!(fs.standstill > sp.T_NEUSTART && sp.T_NEUSTART > 0.0001f)) return false;
    bool groundStart = sp.STARTHOEHE <= 0.0001f || fs.contactCode < 0;
    if (m.partBroken == 0 && m.rotorBroken == 0 && groundStart && !m.handLaunch) return false;
    if (Recording()) {
        pendingKey = vk::Escape; // the next call ends the recorded flight
        return true;
    }
    Restart();
    if (!nested_) {
        nested_ = true;
        SimulationStep();
        nested_ = false;
    }
    return true;
}

// Trapezoid rule in free flight, Euler while or just after touching.
void Sim::Integrate() {
    SimBody& m = model;
    const float dt = fs.dt;
    if (Playing()) {
        const float* r = recorder->playback.v;
        m.position = V(r[DemoField::POSITION], r[DemoField::POSITION + 1], r[DemoField::POSITION + 2]);
        fs.worldVelocity = V(r[DemoField::VELOCITY], r[DemoField::VELOCITY + 1], r[DemoField::VELOCITY + 2]);
        fs.pitch.rate = r[DemoField::PITCH_RATE];
        fs.roll.rate = r[DemoField::ROLL_RATE];
        fs.yaw.rate = r[DemoField::YAW_RATE];
        fs.prevContactCode = fs.contactCode;
        return;
    }
    fs.prevAccel = fs.accel;
    fs.prevWorldVelocity = fs.worldVelocity;
    fs.accel = Scale(fs.invMass, fs.worldForce);
    fs.accelSq = Dot(fs.accel, fs.accel);
    if (fs.contactCode == -1 && fs.prevContactCode == -1) {
        fs.worldVelocity = Add(fs.prevWorldVelocity, Scale(dt / 2, Add(fs.accel, fs.prevAccel)));
        m.position = Add(m.position, Scale(dt / 2, Add(fs.worldVelocity, fs.prevWorldVelocity)));
        AxisStepTrapezoid(fs.pitch, dt / 2);
        AxisStepTrapezoid(fs.roll, dt / 2);
        AxisStepTrapezoid(fs.yaw, dt / 2);
        fs.lastRuleTrapezoid = true;
    } else {
        fs.worldVelocity = Add(fs.worldVelocity, Scale(dt, fs.accel));
        m.position = Add(m.position, Scale(dt, fs.worldVelocity));
        AxisStepEuler(fs.pitch, dt);
        AxisStepEuler(fs.roll, dt);
        AxisStepEuler(fs.yaw, dt);
        fs.lastRuleTrapezoid = false;
    }
    if (Recording()) {
        float* r = recorder->current->v;
        for (int i = 0; i < 3; ++i) {
            r[DemoField::POSITION + i] = (&m.position.x)[i];
            r[DemoField::VELOCITY + i] = (&fs.worldVelocity.x)[i];
        }
        r[DemoField::PITCH_RATE] = fs.pitch.rate;
        r[DemoField::ROLL_RATE] = fs.roll.rate;
        r[DemoField::YAW_RATE] = fs.yaw.rate;
    }
    fs.prevContactCode = fs.contactCode;
}

// The heading error to the held heading, turned half a circle when the model faces away.
float Sim::HeldHeadingError(float current) {
    float e = fs.targetHeading - current;
    if (e < -1.5f * kPi) e += 2 * kPi;
    if (std::fabs(e) > kPi / 2) {
        fs.targetHeading += kPi;
        WrapAngle2Pi(&fs.targetHeading);
        e = fs.targetHeading - current;
    }
    return e;
}

// The training modes steer the held axes back toward the start.
void Sim::ApplyTrainingHolds() {
    SimBody& m = model;
    const TrainingHolds& h = *holds;
    const Vector3 &X = m.attitude.axis[0], &Y = m.attitude.axis[1], &Z = m.attitude.axis[2];
    float sy = Y.y >= 0 ? 1.0f : -1.0f;
    if (h.hoverPitch) {
        HoldTowardStart(Z, fs.startPosition, m.position);
        fs.pitch.angleStep = Z.y * sy * -0.1f;
    }
    if (h.hoverRoll) {
        HoldTowardStart(X, fs.startPosition, m.position);
        fs.roll.angleStep = X.y * sy * 0.1f;
    }
    if (h.hoverTail) {
        float e = HeldHeadingError(ModelHeading(m.attitude));
        if (std::fabs(e) > 0.9f) e = 0;
        if (Y.y < 0) e = -e;
        fs.yaw.angleStep = 0.05f * e;
    }
    if (h.torqueElevator) {
        HoldTowardStart(Y, fs.startPosition, m.position);
        fs.pitch.angleStep = Y.y * 0.1f;
    }
    if (h.torqueRudder) {
        HoldTowardStart(X, fs.startPosition, m.position);
        fs.yaw.angleStep = X.y * -0.1f;
    }
    if (h.torqueAileron) fs.roll.angleStep = 0.05f * HeldHeadingError(AxisHeading(m.attitude));
}

// The chase camera follows seven metres behind; the cockpit view sits in the model.
void Sim::MoveCamera() {
    const SimBody& m = model;
    if (sp.HINTERHERFLUG && !Panorama()) {
        Vector3 d = Sub(m.position, pilotPosition);
        float L = Length(d);
        if (L > 1e-6f) pilotPosition = Add(pilotPosition, Scale(1 - 7 / L, d));
        float floor = m.groundHeight + 0.5f; // the model's ground, not the camera's
        if (pilotPosition.y < floor) pilotPosition.y = floor;
        PlaceCamera();
    } else if (sp.ViewMode == 3)
        pilotPosition = m.position;
}

Sim Simulation;
float SimulationStep() {
    return Simulation.SimulationStep();
}
void ResetSimulation() {
    Simulation.ResetSimulation();
}
void PrepareHelModel() {
    Simulation.PrepareModel();
}
