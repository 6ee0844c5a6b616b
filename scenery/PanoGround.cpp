/*
 * Answers the flight's ground queries for a panorama scenery by passing them to the panorama
 * object and putting its answers in the flight's form. An edge contact gets its ground surface
 * from the edge's surface index, rotor strikes stop rotors, and a start place is chosen by model
 * type and wind.
 */
#include "scenery/PanoGround.h"

#include "flight/ParamTable.h"
#include "geometry/SimVec.h"
#include "scenery/PanoScenery.h"

using namespace simv;

bool PanoGround::EdgeContact(const Vector3& b1, const Vector3& b0, const Vector3& d1, const Vector3& d0,
                             int edge, bool search, Vector3& position, float& depth, Vector3& normal,
                             const GroundSurface*& surface) {
    if (!pano->EdgeContact(b1, b0, d1, d0, edge, search, position, depth, normal)) return false;
    const int s = pano->edges[edge].surfaceIndex;
    // A negative surface index, or one past the surface list, turns a contact the panorama found
    // into no contact.
    surface = s >= 0 && s < static_cast<int>(pano->surfaces.size()) ? &pano->surfaces[s] : nullptr;
    return surface != nullptr;
}

Vector3 PanoGround::CameraPlace() const {
    return Vector3{SimParamTable[kPanoCameraXSlot].value, SimParamTable[kPanoCameraHeightSlot].value,
                   SimParamTable[kPanoCameraZSlot].value};
}

void PanoGround::CheckRotorStrike(SimBody& model) {
    for (SimBodyRotor& r : model.rotors) {
        // The first rotor with inUse zero ends the list; a rotor of near-zero radius is only
        // skipped.
        if (r.inUse == 0) break;
        if (r.radius <= 0.0001f) continue;
        // The centre and shaft are turned into world axes by the attitude; the shaft is normalized
        // so the strike test gets a unit axis.
        const Vector3 centre = Add(ToWorld(r.centre, model.attitude), model.position);
        const Vector3 shaft = Normalize(ToWorld(r.axes.axis[2], model.attitude));
        if (!pano->RotorStrike(centre, shaft, r.radius)) continue;
        r.inUse = -1;
        if (r.engine) r.engineRunning = 0;
    }
}

bool PanoGround::StartPlace(int modelType, float windDirection, Vector3& position, Vector3& normal,
                            float& heading, int& kind) {
    const std::vector<StartPosition>& s = pano->file.starts;
    const bool plane = modelType == 1;
    const int index = pano->StartPositionFor(plane ? PanoStart.planeKind : PanoStart.heliKind,
                                             plane ? PanoStart.planeExt : PanoStart.heliExt, windDirection);
    // An index of -1, or one past the list, means no start place: false is returned and the
    // outputs stay untouched.
    if (index < 0 || index >= static_cast<int>(s.size())) return false;
    position = s[index].position;
    normal = s[index].normal;
    kind = s[index].kind;
    // A panorama's north lies a quarter turn from the flight's.
    heading = s[index].heading + 90;
    return true;
}
