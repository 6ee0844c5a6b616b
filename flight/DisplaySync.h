#pragma once
// The display's refresh as the frame pacing sees it: the graphics layer's display timing.
// Where the driver cannot tell the scan line, CanReadScanLine() is false and the pacing
// switches V-Sync off.
#include "platform/gfx/Device.h"

using DisplaySync = platform::DisplaySync;
