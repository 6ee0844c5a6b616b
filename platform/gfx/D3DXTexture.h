#pragma once
// D3DX texture creation from files and memory (BMP, JPEG, PNG, DDS through platform/image),
// colour keys, mip chains, palettes, and saving a surface as a file.
#include <memory>
#include <string_view>

#include "platform/gfx/Device.h"
#include "platform/image/Image.h"

namespace platform {

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_MIRROR_U = 0x10000;
constexpr DWORD D3DX_FILTER_MIRROR_V = 0x20000;
constexpr DWORD D3DX_FILTER_MIRROR_W = 0x40000;
constexpr DWORD D3DX_FILTER_MIRROR = 0x70000;
constexpr DWORD D3DX_FILTER_DITHER = 0x80000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

struct D3DXIMAGE_INFO {
    UINT Width = 0, Height = 0, Depth = 1, MipLevels = 1;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE ResourceType = D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

// width/height D3DX_DEFAULT (or 0): the image's size; mipLevels D3DX_DEFAULT or 0: a full chain.
// colorKey 0: none, else the opaque ARGB whose texels become transparent black (exact, before filtering).
// format D3DFMT_A8P8/P8 keeps the palette for `palette` (256 entries) and GetPalette; the pixels are
// held as A8R8G8B8 whatever the format asked. The file path is a Windows path.
HRESULT D3DXCreateTextureFromFileExW(Device* device, std::string_view path, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     Texture** texture);
HRESULT D3DXCreateTextureFromFileW(Device* device, std::string_view path, Texture** texture);
HRESULT D3DXCreateTextureFromFileInMemoryEx(Device* device, const void* data, UINT size, UINT width, UINT height,
                                            UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette, Texture** texture);
HRESULT D3DXCreateTextureFromFileInMemory(Device* device, const void* data, UINT size, Texture** texture);
// From a decoded image (no file involved).
HRESULT CreateTextureFromImage(Device* device, const Image& image, UINT mipLevels, D3DCOLOR colorKey, D3DPOOL pool,
                               Texture** texture);
// The same, taking the image's pixels for the texture instead of copying them (the image is left empty).
HRESULT CreateTextureFromImage(Device* device, Image&& image, UINT mipLevels, D3DCOLOR colorKey, D3DPOOL pool,
                               Texture** texture);
// As CreateTextureFromImage with a full chain and no colour key, its top level reading the image's pixels
// where they are (the image is kept alive with the texture); the levels below are the texture's own.
HRESULT CreateTextureSharingImage(Device* device, std::shared_ptr<const Image> image, D3DPOOL pool,
                                  Texture** texture);
// Reads a surface back into an image (A8R8G8B8, top row first).
HRESULT ReadSurfaceImage(Surface* surface, Image& out);
// BMP, PNG, JPG and DDS are written (atomically); the palette is ignored.
HRESULT D3DXSaveSurfaceToFileW(std::string_view path, D3DXIMAGE_FILEFORMAT format, Surface* surface,
                               const PALETTEENTRY* palette, const RECT* sourceRect);

} // namespace platform
