#pragma once
// The fixed-function pipeline as generated GLSL 3.30: a key picks the parts of the state that change
// the code (vertex format, lighting, fog, texture stages, alpha test); uniforms carry the values.
#include <array>
#include <cstdint>
#include <string>

#include "platform/gfx/DeviceBase.h"

namespace platform {

constexpr int kDrawnTextureStages = 6;

struct ShaderKey {
    // fvf: rhw, normal, diffuse, specular, texture count; lighting: on, light 0 on, colour vertex, material
    // sources, local viewer, normalize, specular; fog: mode, table/vertex, range; alpha test function;
    // per stage: colour op and arguments, alpha op and arguments, texcoord index, texture bound.
    std::array<std::uint32_t, 4 + kDrawnTextureStages * 3> words{};
    bool operator==(const ShaderKey& o) const { return words == o.words; }
};

struct ShaderKeyHash {
    std::size_t operator()(const ShaderKey& k) const;
};

// boundTextures: bit s set when stage s has a texture.
ShaderKey MakeShaderKey(const DeviceState& state, unsigned boundTextures);

std::string VertexShaderSource(const ShaderKey& key);
std::string FragmentShaderSource(const ShaderKey& key);

// Fog factor as the pipeline computes it (1 = no fog), for the fog modes of D3DFOGMODE; vertex fog
// (perVertex) and table fog differ only when start equals end.
float FogFactor(DWORD mode, float depth, float start, float end, float density, bool perVertex = false);

} // namespace platform
