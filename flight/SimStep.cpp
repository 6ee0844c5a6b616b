// The simulation step: crashes, the recorder's sub-step with the model values it records and plays
// back, pending keys and the visual frame with its clock.
#include <algorithm>
#include <cmath>

#include "flight/FlightTexts.h"
#include "flight/KeyCodes.h"
#include "flight/Sim.h"
#include "flight/SimInternal.h"
#include "platform/base/Rand.h"

using namespace simv;
using simdetail::Uniform;

namespace {
bool RandomEvent(float p, float t) {
    return platform::Rand() < p * t * 327.67f;
}
// A flight crashed by itself when it crashed this soon after its start, before any pilot could act, or
// when the pilot moved no control during it, however long it lasted. This many of them in a row, each
// restarted by the step, stop the flight: whatever makes it crash by itself does so at every restart. A
// pilot's crashes count none: he moves the sticks. In a training the trainer flies what the pilot does
// not, and a crash with the sticks left alone is the lesson: there only a crash at once counts.
constexpr float kQuickFlight = 1.0f;   // s of simulation time
constexpr float kStickMoved = 0.1f;    // of a control's half travel: more than a transmitter's jitter
constexpr int kSelfRestartsToStop = 10;
} // namespace

void Sim::WatchControls() {
    if (!controlsTaken_) {
        std::copy(std::begin(functions.value), std::end(functions.value), startControls_);
        controlsTaken_ = true;
        return;
    }
    for (int i = 0; i < 12 && !pilotMoved_; ++i)
        pilotMoved_ = functions.assigned[i] && std::fabs(functions.value[i] - startControls_[i]) > kStickMoved;
}

bool Sim::RestartsAgainAndAgain() {
    const bool quick = std::fabs(fs.simTime - resetTime_) < kQuickFlight;
    const bool byItself = quick || (!pilotMoved_ && !(holds && holds->Any()));
    selfRestarts = byItself ? selfRestarts + 1 : 0;
    if (selfRestarts < kSelfRestartsToStop) return false;
    selfRestarts = 0;
    stoppedRestarting = true;
    // A played flight ends as at its end: a series of demos goes on with the next.
    if (Playing()) recorder->RecorderState = RECORDER_DEMO_ENDED;
    return true;
}

// Crash handling; returns true when the call should return `result` now.
bool Sim::Crash(float& result) {
    if (sp.SimSound && services) services->MuteEngineSounds();
    // A recorded flight ends at its crash anyway.
    if (!Recording() && RestartsAgainAndAgain()) {
        result = -2.5f;
        return true;
    }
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
    result = StillStep();
    return true;
}

float Sim::StillStep() {
    if (nested_) return -1;
    nested_ = true;
    const float r = SimulationStep();
    nested_ = false;
    return r < -2.0f ? r : -1.0f;
}

float Sim::SimulationStep() {
    float result = -1;
    // The still pictures before a flight starts count no restarts.
    if (!simRunning) selfRestarts = 0;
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
    // A state that is no longer a number touches no ground, which would carry it into the model's points
    // for good; the crash rules below end the flight.
    if (FlightIsNumber()) {
        UpdateGroundContact();
        ComputeContactForces();
    }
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
    if (StandstillRestart(result)) return result;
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

bool Sim::LastSubStep() const {
    return static_cast<float>(fs.subStepCounter) >= fs.n;
}

// Returns true for Esc, which ends the flight; keys the step does not know stay pending.
bool Sim::TakePendingKey() {
    switch (pendingKey) {
    case vk::Escape:
        pendingKey = 0;
        selfRestarts = 0;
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
        selfRestarts = 0; // the pilot's own restart
        pendingKey = 0;
        break;
    default:
        break;
    }
    return false;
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

void Sim::UpdateStatusLine() {
    if (!sp.DATENANZEIGE || fs.rateTime < 0.001f) {
        statusLine.clear();
        return;
    }
    const SimBody& m = model;
    double h = m.heightAboveGround - fs.originHeight;
    const double heading = DataLineHeading(m.attitude, Panorama());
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
    // Playback only follows its records: its clock keeps the frame's own sub-steps at any speed.
    if (!Playing()) fs.n = FastMotionSubSteps(fs.n, sp.ZEITDEHNUNG);
    fs.dt = frame / (std::ceil(fs.n) * sp.ZEITDEHNUNG);
}
