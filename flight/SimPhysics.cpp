// The step's physics: controls, ground contact, forces and moments, crash rules, training locks and
// holds, the standstill restart and the integration.
#include <cmath>

#include "flight/KeyCodes.h"
#include "flight/Sim.h"

using namespace simv;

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
    WatchControls();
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
        cp.modelSize = ModelSize();
        cp.inertia = V(fs.pitch.inertia, fs.yaw.inertia, fs.roll.inertia);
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
    cp.modelSize = ModelSize();
    cp.inertia = V(fs.pitch.inertia, fs.yaw.inertia, fs.roll.inertia);
    return cp;
}

// The ground's force and moment while touching; in the air, too hard an acceleration is a crash.
void Sim::ComputeContactForces() {
    SimBody& m = model;
    fs.bodyVelocity = ToBody(fs.worldVelocity, m.attitude);
    fs.contactForce = fs.contactMoment = V(0, 0, 0);
    fs.contactSlopes = ContactSlopes{};
    if (fs.contactCode >= 0 && simRunning) {
        ContactInputs in{fs.bodyVelocity, fs.pitch.rate, fs.yaw.rate,
                         fs.roll.rate,    fs.steering,   fs.accelSq,
                         fs.accelLimitSq, fs.dt,         LastSubStep() || pendingKey != 0,
                         Playing(),       holds->torqueActive};
        ContactResponse(m, ContactSlots, fs.contactCode, ContactParamsFromModel(), in, fs.contactForce,
                        fs.contactMoment, &fs.contactSlopes);
        return;
    }
    if (fs.accelSq > fs.accelLimitSq && !Playing() && !fs.restartPending && fs.contactCode != -2 &&
        !m.partBroken && !m.rotorBroken)
        fs.contactCode = -2;
    if (fs.accelSq > 1000000.0f) fs.contactCode = -2;
}

namespace {
bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool PointsAreNumbers(const SimBody& m) {
    for (const SimBodyPoint& p : m.points)
        if (!Finite(p.model) || !Finite(p.rest)) return false;
    return true;
}
} // namespace

// Every crash rule compares with `>`, which a state that is no longer a number never meets.
bool Sim::FlightIsNumber() const {
    const Basis& a = model.attitude;
    return Finite(model.position) && Finite(fs.worldVelocity) && Finite(a.axis[0]) && Finite(a.axis[1]) &&
           Finite(a.axis[2]) && std::isfinite(fs.pitch.rate) && std::isfinite(fs.yaw.rate) &&
           std::isfinite(fs.roll.rate);
}

// Too close to the pilot, out of the training area, upside down in training or spinning too fast; and a
// state that is no longer a number.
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
    if (!FlightIsNumber() || !Finite(fs.contactForce) || !Finite(fs.contactMoment)) {
        fs.contactCode = -2;
        // Points the contact moved may have taken it too: the restart reads the model again.
        if (!PointsAreNumbers(model)) model.partBroken = 1;
    }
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
bool Sim::StandstillRestart(float& result) {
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
        result = -1;
        return true;
    }
    // A model that came down whole landed: no crash, and the end of a row of them.
    if (m.partBroken == 0 && m.rotorBroken == 0)
        selfRestarts = 0;
    else if (RestartsAgainAndAgain()) {
        result = -2.5f;
        return true;
    }
    Restart();
    result = StillStep();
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
    if (fs.contactCode == -1) standingSinceStart_ = false;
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
        // The ground's springs and dampers turn the axes within what the sub-step carries (AxisAcceleration):
        // a light axis on stiff gear settles instead of being thrown further off it every sub-step.
        // A light model on stiff gear moves likewise: its mass is never taken below what the sub-step
        // carries stably on the gear's springs and, once it stands on them, their dampers (pressed down
        // hard, a light model's dampers would otherwise throw it off the ground). The touchdown itself
        // meets the dampers as they are: a hard landing bounces off.
        // Set down at its start, a model stands on gear pressed in by the contact's depth and the ground's
        // roughness, springs holding many times a light model's weight; a sub-step too long for them
        // releases them at once, before their dampers act, and throws the model off. Until it first leaves
        // the ground they are taken at the mass whose swing the sub-step resolves.
        const ContactSlopes& cs = fs.contactSlopes;
        const float mass = 1.0f / fs.invMass;
        const bool touchdown = fs.prevContactCode == -1;
        for (int j = 0; j < 3; ++j) {
            float k = (&cs.linearStiffness.x)[j];
            if (!(k >= 0 && std::isfinite(k))) k = 0;
            float c = touchdown ? 0.0f : (&cs.linearDamping.x)[j];
            if (!(c >= 0 && std::isfinite(c))) c = 0;
            const float stable = 0.6f * dt * c + 0.3f * dt * dt * k;
            const float least = standingSinceStart_ ? std::fmax(stable, dt * dt * k) : stable;
            (&fs.worldVelocity.x)[j] +=
                dt * (&fs.worldForce.x)[j] / std::fmax(mass, least);
        }
        m.position = Add(m.position, Scale(dt, fs.worldVelocity));
        fs.pitch.damping += cs.angularDamping.x;
        fs.pitch.stiffness += cs.angularStiffness.x;
        fs.yaw.damping += cs.angularDamping.y;
        fs.yaw.stiffness += cs.angularStiffness.y;
        fs.roll.damping += cs.angularDamping.z;
        fs.roll.stiffness += cs.angularStiffness.z;
        AxisStepEuler(fs.pitch, dt);
        AxisStepEuler(fs.roll, dt);
        AxisStepEuler(fs.yaw, dt);
        fs.lastRuleTrapezoid = false;
    }
    for (AxisState* a : {&fs.pitch, &fs.roll, &fs.yaw})
        a->damping = a->stiffness = 0;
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
