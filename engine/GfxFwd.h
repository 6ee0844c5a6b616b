#pragma once
// Forward declarations of the graphics device objects the engine's records point to.
namespace platform {
class Device;
class Texture;
} // namespace platform
#include "platform/base/RefPtr.h"

using GfxTexture = platform::Texture;
using GfxTextureRef = platform::RefPtr<platform::Texture>;
