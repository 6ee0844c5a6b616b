#pragma once
// The model text file (.MOD): the editor's reader and writer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modeldata/ModelRecord.h"
#include "modeldata/SimMeshCount.h"
#include "platform/image/Image.h"

// The editor's version: the About box and the export's header line show the same.
inline constexpr const char* kToqVersion = "V2.24";

// Adds the model file's contents to the record, every index offset by what the record holds;
// per-object values go to the object record at index objectCount. 0 on success, -1 when the
// file cannot be opened, ModFileLimits::kReadTooLarge when it is larger than a model file may be, else the
// number of the failing line.
int ReadModFile(ModelRecord& record, const std::string& path);
// How a model file is read as a whole model, opened as a new one.
struct ModReadOptions {
    // The record's colours are a new model's defaults that nothing uses: when the file's colours do not fit
    // behind them, the file's take their place.
    bool defaultColoursSpare = false;
    // Out: where the file's colours begin (the record's colour count before the reading, or 0).
    int firstColour = 0;
    // Out: a failing line's own message named the line and why, so nothing is to be added to it.
    bool failureTold = false;
};
int ReadModFile(ModelRecord& record, const std::string& path, ModReadOptions& options);

// Why a texture file could not be loaded.
enum class TextureFault { None, Unreadable, TooLarge, NoPicture };
// Loads "TEX\TEX<slot>.BMP" (or another bitmap file) as the slot's texture; the fault when it cannot (the
// slot then has none). Shows nothing.
TextureFault LoadSlotTexture(ModelRecord& record, const std::string& path, int slot);
// The same from `bytes`, which were just written to `path`: decoded from memory, not read back.
TextureFault LoadWrittenSlotTexture(ModelRecord& record, const std::string& path, int slot, std::string_view bytes);
// The same for an object being imported (from `written` when given, as LoadWrittenSlotTexture): message
// 61408 on failure.
bool LoadObjectTexture(ModelRecord& record, const std::string& path, int slot,
                       const std::string_view* written = nullptr);
// The reason of a fault, as the messages give it.
std::string TextureFaultText(TextureFault fault, const std::string& path);

// "TEX\TEX<slot>.BMP"
std::string TexFileName(int slot);
// A model's TEXTUR file: larger than any image the texture decoder takes, it is refused unread.
inline constexpr std::uint64_t kMaxTextureFileBytes = ModFileLimits::kMaxTextureFileBytes;
// The editor's copies under "TEX\" (TexFileName): larger than any copy the editor writes, refused unread.
inline constexpr std::uint64_t kMaxTextureCopyFileBytes = ModFileLimits::kMaxTextureCopyFileBytes;

// The textures as the export embeds them: file texture 0 is the used region of the multi-view bitmap when it
// is written, then the object textures in slot order. An object texture is the picture the editor draws: the
// region its coordinates span, or its whole picture where the editor stretches that over them (a TEXTUR
// texture, recorded at 256 whatever its size). A texture larger than the model file's embedded texture is
// written shrunk to it, and the pixel coordinates of the faces and wheels on it with it.
struct ExportTextureLayout {
    struct Texture {
        int width = 0, height = 0;             // what the record's coordinates on it span
        int regionWidth = 0, regionHeight = 0; // of the picture, from its top left, that is written
        int fileWidth = 0, fileHeight = 0;     // as written
    };
    bool main = false; // the main texture's region is written
    int minU = 0, minV = 0;
    std::vector<Texture> textures; // by file texture number

    int TextureNumber(int source) const;
    // A texture coordinate of the record (1/50 pixel) as the file's whole pixel.
    int Pixel(int value, int source, bool uAxis) const;
    // A position or length in 1/50 pixel (a wheel's texture centre and radius) as the file's 1/50 pixel.
    int Fiftieth(int value, int source, bool uAxis, bool length) const;
};
ExportTextureLayout ExportTexturesOf(const ModelRecord& record);

// The region (x, y, width, height) of a BMP file image shrunk to outWidth x outHeight as a BMP file image,
// each pixel the region's pixel at its centre (no colours mixed, so a colour key stays exact). False for a
// bitmap that cannot be read so, or a result larger than a model file's embedded texture.
bool ShrinkBitmapRegion(const std::uint8_t* bmp, std::size_t size, int x, int y, int width, int height,
                        int outWidth, int outHeight, std::vector<std::uint8_t>& out);

enum class ModWriteFault { None, TextureUnreadable, FileTooLarge };
// The model text of the record as the export writes it (after its clean-up). `fileName` is the
// name and extension shown in the header comment. False with `error` set to the texture's file when a
// texture that must be embedded cannot be read (fault TextureUnreadable), or with the text's size when the
// file would be larger than a model file may be (fault FileTooLarge).
// `bitmapPath` is the multi-view bitmap file, whose main-texture region is embedded when the
// bitmap name has at least 5 characters and the region is not empty.
// The textures go in at their size when the file holds them and, imported again, the model can hold them
// (texroom::kMaxBytes, counted as the programs hold them); else all are written smaller by one factor,
// `*textureScale` (1 when they are not).
bool WriteModText(ModelRecord& record, const std::string& fileName, const std::string& bitmapPath,
                  std::string& out, std::string* error = nullptr, ModWriteFault* fault = nullptr,
                  double* textureScale = nullptr);

// What the simulator's mesh build will be given once the export has written the record (after its
// clean-up): the count of CountSimMesh tells whether the simulator can load the file.
SimMeshInput SimMeshInputOfExport(const ModelRecord& record);
