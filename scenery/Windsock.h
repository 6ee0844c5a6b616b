#pragma once
// The windsock beside the airfield: five tapering red and white segments on a thin pole, hanging in calm
// air and lifting with the wind; gusts reach the tip later than the mouth. It casts a flat shadow.
#include "geometry/Trans.h"

struct WindsockState {
    // Groups: red outside, white outside, red inside, white inside, pole, sock shadow, pole shadow.
    int groups[7] = {-1, -1, -1, -1, -1, -1, -1};
    Vector3 pivot{0, 4.0f, 0};
    Vector3 chain[6] = {}; // P0 (the pivot) to P5
    float rest[5] = {-1.2217304f, -1.3962632f, -1.5358896f, -1.5533428f, -1.5690508f};
    Vector3 position{};
    CValueHistory speed{}, direction{};
    float ringWidth[6] = {}, ringHeight[6] = {}; // extents of each ring's cross-section, for tests
};
extern WindsockState Windsock;

// Creates the groups of WorldModel's windsock mesh and shapes it once (speed m/s, direction radians).
void BuildWindIndicator(float speed, float direction, const Vector3& position);
// Records a wind sample and reshapes the sock.
void AnimateWindIndicator(float speed, float direction, float dt);
