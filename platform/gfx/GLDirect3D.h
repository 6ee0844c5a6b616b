#pragma once
// The OpenGL 3.3 core implementation of the graphics device. Contexts: EGL surfaceless (no window;
// tests and tools) or a QWindow with its own QOpenGLContext (params.hDeviceWindow = the QWindow*).
#include <string>

#include "platform/gfx/Device.h"

class QWindow;

namespace platform {

// The Direct3D object on GL. Null when no GL 3.3 context can be had at all (the error says why).
Direct3D* CreateGLDirect3D(std::string* error = nullptr);
// Makes a not yet created window ready for the device (OpenGL surface, 3.3 core format, the swap
// interval); the render view calls it before the window is shown. A window created otherwise must at
// least have the OpenGL surface type.
void PrepareGLWindow(QWindow* window, bool vsync);

} // namespace platform

namespace platform {
// Tests: drops the device's GL context and makes a new one of the same kind, as after a lost context.
// Managed resources come back from their system copies; render-target contents are lost.
bool RecreateGLDeviceContext(Device* device);
} // namespace platform
