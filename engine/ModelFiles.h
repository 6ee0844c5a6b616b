#pragma once
// The flown model's file: path, time, reading when changed, and the texture loaders of the reader.
#include "engine/SimModel.h"
#include "modeldata/ModelLimits.h"
#include "platform/gfx/D3DTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/image/Image.h"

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
// The one rule for the textures of models and of the world. A texture may be an image of any side a photo
// has and up to 8192 x 8192 pixels in all (what models exported from large photos hold); it is scaled to the
// device's texture size (at most 4096 a side) before it is made. A file larger than a texture file may be
// (ModFileLimits::kMaxTextureFileBytes), or one that is no image within these bounds, cannot be used: it is
// refused alone, named, and what uses it is drawn untextured.
inline constexpr platform::ImageLimit kTextureSource = ModFileLimits::kOlderEmbeddedTexture;
bool DecodeTextureImage(std::span<const std::uint8_t> bytes, platform::Image& image);
// Box-filters the image down until each side fits the device's texture size (texture coordinates are
// relative, so they stay right).
void FitTextureToDevice(platform::Image& image);
enum class TextureFile { Loaded, Missing, Refused };
// Reads and decodes a texture file by that rule (not yet fitted: a colour key goes on first). A refused file
// is added to `refused` when given.
TextureFile LoadTextureFile(const std::string& path, platform::Image& image, std::vector<RefusedTexture>* refused);
// A world texture by that rule, keyed, fitted and made; null when it is missing or refused.
GfxTextureRef LoadPlainTexture(const std::string& path, std::vector<RefusedTexture>* refused);
void LoadColourKeyTexture(std::string path, GfxTextureRef* texture, int r, int g, int b, int mipLevels,
                          std::vector<RefusedTexture>* refused = nullptr);
// A managed A8R8G8B8 texture with a box-filtered mip chain (mipLevels 0: the whole chain); null without a device.
GfxTextureRef CreateTextureFromImage(platform::Image image, int mipLevels);

// Program resources of type "DDS_RESSOURCE" (the shell registers the bytes it ships, by name).
void RegisterDdsResource(const std::string& name, std::vector<std::uint8_t> bytes);
// A texture from such a resource: its creation result, else S_OK when *texture is set and E_FAIL when null.
platform::HRESULT LoadDdsResourceTexture(platform::Device* device, const std::string& name, GfxTextureRef* texture);
