#pragma once
// The reference-count contract of the device objects, checked alike on every device.
#include "platform/gfx/Device.h"

namespace gfxtest {

// Runs the checks with gtest expectations; the device must be fresh (nothing bound) and have a depth buffer.
void CheckReferenceCounts(platform::Device* dev);

} // namespace gfxtest
