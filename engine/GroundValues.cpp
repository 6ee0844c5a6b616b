#include "engine/GroundValues.h"

#include <algorithm>
#include <cmath>

namespace {
struct Range {
    float low, high, grass;
};
// Widely around the shipped grounds (tall and mown grass, asphalt, concrete, boards) and the world's
// built-in ground, never beyond what a field, a runway or a roof can be: bump frequencies per metre, bump
// heights, offsets and the soft first stage (tall grass) in metres, friction as coefficients, stiffness in
// N/m.
constexpr Range kRanges[GROUND_VALUES] = {
    {0, 2, 0.5f},        // bump frequency 1
    {0, 0.05f, 0.001f},  // bump amplitude 1
    {0, 2, 0.5f},        // bump frequency 2
    {0, 0.05f, 0.001f},  // bump amplitude 2
    {0, 1, 0},           // friction addend
    {0, 2, 1},           // friction factor
    {0, 1e7f, 20000},    // stiffness
    {1000, 1e7f, 80000}, // second-stage stiffness: the ground that carries the model in the end
    {0, 0.25f, 0.05f},   // first-stage limit
    {0, 10000, 100},     // damping
    {-10, 10, 0},        // surface height offset (panorama)
    {0, 0.05f, 0.02f},   // bump limit (panorama)
    {0, 2, 1},           // friction of models without wheels (panorama)
};
} // namespace

void BoundGroundValues(float* values, int count) {
    for (int k = 0; k < count && k < GROUND_VALUES; ++k) {
        const Range& r = kRanges[k];
        values[k] = std::isnan(values[k]) ? r.grass : std::clamp(values[k], r.low, r.high);
    }
}
