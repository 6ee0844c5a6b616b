// The flight's reset: the model's preparation, the derived constants, the start place and the
// model's state at the start, and the restart.
#include <cmath>

#include "flight/Sim.h"
#include "flight/SimInternal.h"
#include "geometry/Trans.h"
#include "platform/base/Clock.h"
#include "platform/base/Rand.h"

using namespace simv;
using simdetail::Uniform;

namespace {
void SeedFromClock() {
    platform::Srand(
        static_cast<unsigned>(std::fmod(platform::CurrentClock().Seconds() * 1000.0, 4294967296.0)));
}
} // namespace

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
    // The rotor turns at its speed from the start, so its air flows as it does at that speed: from a
    // standstill the first sub-steps would lift many times a light model's weight.
    if (modelType == 0 && !Playing()) {
        const Vector3 air = ToBody(Sub(fs.worldVelocity, StartWind(pos)), model.attitude);
        hel.SettleInflow(functions, air, model.heightAboveGround);
    }
    resetTime_ = fs.simTime;
    standingSinceStart_ = true;
    controlsTaken_ = pilotMoved_ = false;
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

// A panorama start place's frame: y along its ground normal, z the place's heading laid onto its slope.
static Basis PlaceFrame(const Vector3& normal, float headingDeg) {
    const Vector3 y = Length(normal) > 1e-7f ? Normalize(normal) : V(0, 1, 0);
    Vector3 d = V(0, 0, 1);
    RotateAboutY(&d, headingDeg * kPi / 180 + kPi); // as a start with that heading faces
    Vector3 z = Sub(d, Scale(Dot(d, y), y));
    if (Length(z) < 1e-4f) z = Sub(V(1, 0, 0), Scale(y.x, y)); // a wall facing along the heading
    z = Normalize(z);
    return Basis{{Cross(y, z), y, z}};
}

Vector3 Sim::PlaceAtStart() {
    StartSpot spot = FindStartSpot();
    RaiseOverPlace(spot);
    PoseAtStart(spot);
    fs.startPosition = spot.pos;
    const Vector3 pos = HoverTrainingStart(spot.pos);
    TakeStartPosition(pos);
    return pos;
}

// The 3D world's place, a panorama's runway or other place, or a panorama without places; and what the
// start asks of it.
Sim::StartSpot Sim::FindStartSpot() {
    StartSpot s;
    startNormal_ = V(0, 1, 0);
    if (ActivePanoramaGround) {
        int kind = -1;
        s.ground = StartGround::None;
        if (ActivePanoramaGround->StartPlace(modelType, sp.WINDRICHTUNG, s.pos, startNormal_, s.heading,
                                             kind))
            s.ground = kind >= 0 && kind <= 2 ? StartGround::Runway : StartGround::Place;
        startNormal_ = Length(startNormal_) > 1e-7f ? Normalize(startNormal_) : V(0, 1, 0);
    } else if (fs.startPlace >= 0 && fs.startPlace < static_cast<int>(startPlaces.size())) {
        s.pos = startPlaces[fs.startPlace].point;
        s.heading = startPlaces[fs.startPlace].heading;
    }
    s.inAir = sp.STARTHOEHE > 0.0001f, s.torque = holds->torqueActive, s.thrown = model.handLaunch;
    // Where no runway gives the flight a direction, a start in the air (and every start without a place)
    // faces no particular way and flies off at once; hanging on the propeller keeps the place's heading.
    s.freeInAir = !s.torque && (s.ground == StartGround::None || (s.ground == StartGround::Place && s.inAir));
    s.placeDirection = s.heading;
    return s;
}

// The origin over the place, and the heading the start takes.
void Sim::RaiseOverPlace(StartSpot& s) {
    switch (s.ground) {
    case StartGround::None:
        s.pos = V(2, 5, 0); // in the air beside the pilot
        s.heading = -180;
        break;
    case StartGround::Runway:
    case StartGround::Place:
        // On a sloped place the origin stands its height above the ground along the slope's normal. On the
        // ground the model has no heading of its own (-180): the place's frame turns it.
        s.pos = Add(s.pos, Scale(fs.originHeight, startNormal_)), s.pos.y += sp.STARTHOEHE;
        if (s.freeInAir || !(s.inAir || s.torque || s.thrown)) s.heading = -180;
        break;
    case StartGround::World:
        // A training faces the way its start asks, seen from the pilot's place.
        s.pos.y += sp.STARTHOEHE + fs.originHeight;
        if (holds->AnyHover()) s.heading = TrainingHeading(s.pos, sp.Schwebeflugtraining_Start);
        if (s.torque) s.heading = TrainingHeading(s.pos, sp.Torquetraining_Start);
        break;
    }
}

// The attitude of the start: hanging on the propeller, thrown or free in the air, passing the place in
// the air, or standing on its gear.
void Sim::PoseAtStart(StartSpot& s) {
    if (s.torque) {
        // Hanging on the propeller, nose up, one and a half sizes above the start place.
        if (s.ground != StartGround::None) s.pos.y += 1.5f * ModelSize();
        PlaceModelOnGround(model, s.heading, 0);
        Vector3 oldY = model.attitude.axis[1], oldZ = model.attitude.axis[2];
        model.attitude.axis[2] = oldY;
        model.attitude.axis[1] = Scale(-1, oldZ);
    } else if (s.thrown || s.freeInAir) {
        if (s.thrown && !s.inAir && s.ground != StartGround::None) s.pos.y += 2.0f;
        fs.bodyVelocity.z = sp.V_START;
        PlaceModelOnGround(model, s.heading, 0);
    } else if (s.inAir) {
        // Over a runway or in the world: set back along the way it flies in, so that it passes its place.
        fs.bodyVelocity.z = sp.V_START;
        PlaceModelOnGround(model, s.heading, 0);
        s.pos = Sub(s.pos, Scale((modelType == 1 ? 4.5f : 1.5f) * sp.STARTHOEHE, model.attitude.axis[2]));
    } else {
        StandOnGear(s);
    }
}

// On its gear: in the world down by what the gear's attitude lowers it, on a place set onto its slope.
void Sim::StandOnGear(StartSpot& s) {
    float h = PlaceModelOnGround(model, s.heading, 1);
    if (s.ground == StartGround::World) {
        s.pos.y -= h;
        return;
    }
    // Set onto the place's slope, facing its heading.
    const Basis frame = PlaceFrame(startNormal_, s.placeDirection);
    for (Vector3& a : model.attitude.axis)
        a = ToWorld(a, frame);
    s.pos = Sub(s.pos, Scale(h, startNormal_));
}

// A held collective starts above the ground; an inverted hover training starts upside down.
Vector3 Sim::HoverTrainingStart(Vector3 pos) {
    if (holds->hoverCollective) pos.y += 1.1f * model.contactRadius;
    if (sp.Schwebeflugtraining_Ruecken && holds->AnyHover()) {
        model.attitude.axis[0] = Scale(-1, model.attitude.axis[0]);
        model.attitude.axis[1] = Scale(-1, model.attitude.axis[1]);
        if (!holds->hoverCollective) pos.y += 1.4f;
    }
    return pos;
}

// The model at its start with its velocity, and the headings the trainings hold.
void Sim::TakeStartPosition(const Vector3& pos) {
    model.position = pos;
    fs.worldVelocity = ToWorld(fs.bodyVelocity, model.attitude);
    fs.prevWorldVelocity = fs.worldVelocity;
    if (holds->hoverTail) fs.targetHeading = ModelHeading(model.attitude);
    if (holds->torqueAileron) fs.targetHeading = AxisHeading(model.attitude);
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
