#pragma once
// The flown model's file: path, time, reading when changed, and the texture loaders of the reader.
#include "engine/SimModel.h"
#include "modeldata/ModelLimits.h"
#include "platform/gfx/D3DTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct Image;
}

constexpr std::size_t kMaxModelPath = ModFileLimits::kMaxPathChars;

// The path that `LoadModelIfChanged` read last ("" after a failure, so the next call reads again).
extern std::string LoadedModelPath;

void ResetModel(SimModel& model);
void ReleaseModelObjects(SimModel& model);
void ReleaseWorldObjects();
// "HELI\" or "FLUGZEUG\" + the model name + ".MOD"; sets CurrentModel's type. False (and empty) when the
// name makes the path longer than the system's paths may be.
bool ModelFilePath(std::string& out);
// Modification time (seconds) of the current model file; 0 when it is missing or empty.
long long ModelFileTime();
// 0 on success or when nothing had to be read, else the reader's result.
int LoadModelIfChanged();

// The simulator build of the model text reader: 0, -1 (file not found), ModFileLimits::kReadTooLarge (a
// file larger than a model file may be, refused unread) or the failing line's number.
int ReadModelText(SimModel& model, const std::string& path);
// Why the reader refuses the model file it finds for `path` unread, in the language in force
// ("<size> Bytes, höchstens <ceiling>"); empty when it does not.
std::string ModelFileRefusal(const std::string& path);

// Palette entry nearest to (r, g, b) closer than 50 (a later entry only when strictly closer); its
// index, or -1 and the exact colour. keyRgb receives 0x00RRGGBB.
int FindColourKey(const std::vector<std::uint32_t>& palette, int r, int g, int b, std::uint32_t* keyRgb);
// Keys (r, g, b) in `image`: the nearest entry of a real palette, else the exact colour.
void ApplyModelColourKey(platform::Image& image, int r, int g, int b);
void LoadColourKeyTexture(std::string path, GfxTextureRef* texture, int r, int g, int b, int mipLevels);
// A managed A8R8G8B8 texture with a box-filtered mip chain (mipLevels 0: the whole chain); null without a device.
GfxTextureRef CreateTextureFromImage(const platform::Image& image, int mipLevels);

// Program resources of type "DDS_RESSOURCE" (the shell registers the bytes it ships, by name).
void RegisterDdsResource(const std::string& name, std::vector<std::uint8_t> bytes);
// A texture from such a resource: its creation result, else S_OK when *texture is set and E_FAIL when null.
platform::HRESULT LoadDdsResourceTexture(platform::Device* device, const std::string& name, GfxTextureRef* texture);
