#pragma once
// Random draws shared by the simulation's files (not part of the public interface).
#include "platform/base/Rand.h"

namespace simdetail {

inline float Uniform(float lo, float hi) {
    return lo + platform::Rand() * (hi - lo) / 32767.0f;
}

} // namespace simdetail
