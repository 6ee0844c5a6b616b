#pragma once
// Forward declarations of the graphics device objects the engine's records point to.
namespace platform {
class Device;
class Texture;
} // namespace platform
using GfxTexture = platform::Texture;
