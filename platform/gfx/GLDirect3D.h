#pragma once
// The OpenGL 3.3 core implementation of the graphics device. Contexts: EGL surfaceless (no window;
// tests and tools) or a QWindow with its own QOpenGLContext (params.hDeviceWindow = the QWindow*).
#include <string>

#include "platform/gfx/Device.h"

namespace platform {

// The Direct3D object on GL. Null when no GL 3.3 context can be had at all (the error says why).
Direct3D* CreateGLDirect3D(std::string* error = nullptr);
// Direct3DCreate8 stand-in: CreateGLDirect3D without the message.
Direct3D* Direct3DCreate8(UINT sdkVersion);

} // namespace platform

namespace platform {
// Tests: drops the device's GL context and makes a new one of the same kind, as after a lost context.
// Managed resources come back from their system copies; render-target contents are lost.
bool RecreateGLDeviceContext(Device* device);
} // namespace platform
