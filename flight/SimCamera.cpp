// The camera and the pilot's view: moving the pilot, the field of view, light fading, tracking the
// model, the pilot's place at a reset and the camera that follows the model.
#include <cmath>

#include "flight/KeyCodes.h"
#include "flight/Sim.h"

using namespace simv;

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

// The camera and the sound listener at the pilot's eye (engine axes, x mirrored).
void Sim::PlaceCamera(bool listenerNow) {
    const Vector3 eye = V(-pilotPosition.x, pilotPosition.y, pilotPosition.z);
    if (services) services->SetCameraPosition(eye);
    if (sounds && sp.SimSound) sounds->ListenerAt(eye, listenerNow);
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
