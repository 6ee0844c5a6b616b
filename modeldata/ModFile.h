#pragma once
// The model text file (.MOD): the editor's reader and writer.
#include <cstdint>
#include <string>

#include "modeldata/ModelRecord.h"
#include "modeldata/SimMeshCount.h"
#include "platform/image/Image.h"

// The editor's version: the About box and the export's header line show the same.
inline constexpr const char* kToqVersion = "V2.24";

// Adds the model file's contents to the record, every index offset by what the record holds;
// per-object values go to the object record at index objectCount. 0 on success, -1 when the
// file cannot be opened, else the number of the failing line.
int ReadModFile(ModelRecord& record, const std::string& path);

// Loads "TEX\TEX<slot>.BMP" (or another bitmap file) as the slot's texture; message 61408 on failure.
bool LoadObjectTexture(ModelRecord& record, const std::string& path, int slot);

// "TEX\TEX<slot>.BMP"
std::string TexFileName(int slot);
// An object texture file (a model's TEXTUR file, the copies under "TEX\"): larger than any image the
// texture decoder takes, it is refused unread.
inline constexpr std::uint64_t kMaxTextureFileBytes = platform::MaxImageFileBytes(platform::kTextureLimit);

// The model text of the record as the export writes it (after its clean-up). `fileName` is the
// name and extension shown in the header comment. False with `error` set when a texture that
// must be embedded cannot be read.
// `bitmapPath` is the multi-view bitmap file, whose main-texture region is embedded when the
// bitmap name has at least 5 characters and the region is not empty.
bool WriteModText(ModelRecord& record, const std::string& fileName, const std::string& bitmapPath,
                  std::string& out, std::string* error = nullptr);

// What the simulator's mesh build will be given once the export has written the record (after its
// clean-up): the count of CountSimMesh tells whether the simulator can load the file.
SimMeshInput SimMeshInputOfExport(const ModelRecord& record);
