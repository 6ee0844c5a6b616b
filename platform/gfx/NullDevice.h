#pragma once
// A device without GL: keeps every state and resource in memory, draws nothing and records every
// call, so engine logic runs in plain unit tests. Locks and read-backs work on the memory copies.
#include "platform/gfx/DeviceBase.h"

namespace platform {

struct NullDeviceConfig {
    UINT width = 640, height = 480;
    UINT refreshRate = 60;
    UINT textureMemory = 256u * 1024u * 1024u;
    bool software = false;
};

// A Direct3D object whose CreateDevice gives NullDevices (call logging on).
Direct3D* CreateNullDirect3D(const NullDeviceConfig& config = {});

// A free-standing null device (call logging on) with a back buffer of the given size.
DeviceBase* CreateNullDevice(UINT width = 640, UINT height = 480, bool autoDepthStencil = true);

// Tests: what the null device's TestCooperativeLevel answers (D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET), as
// a lost device would; a Reset of a device waiting for it answers D3D_OK again afterwards.
void SetNullDeviceCooperativeLevel(Device* device, HRESULT level);

// Tests: the next `count` resets of the null device fail with D3DERR_OUTOFVIDEOMEMORY and leave it as it
// was, as a reset does that cannot make its back buffer.
void FailNullDeviceResets(Device* device, int count);

// The null device's caps: those of a capable hardware device (what the GL device reports on llvmpipe).
void FillNullCaps(D3DCAPS8* caps);

} // namespace platform
