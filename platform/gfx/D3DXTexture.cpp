/*
 * Creates textures from decoded images or image files, and saves surfaces to image files. A file
 * is read up to a size bound and decoded into an Image. Create then applies the colour key, builds
 * the mip chain, makes the texture on the device and fills each level. It hands pixel buffers to a
 * MemoryTexture where it can and copies them through LockRect otherwise. CreateTextureSharingImage
 * lets the top level share the caller's pixels instead of owning a copy. ReadSurfaceImage copies a
 * surface into an Image, which D3DXSaveSurfaceToFileW may crop before encoding.
 */
#include "platform/gfx/D3DXTexture.h"

#include <algorithm>
#include <cstring>

#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/gfx/Resources.h"

namespace platform {

namespace {

// Types without a case of their own are reported as BMP.
D3DXIMAGE_FILEFORMAT FileFormatOf(ImageFileType t) {
    switch (t) {
    case ImageFileType::Jpeg: return D3DXIFF_JPG;
    case ImageFileType::Png: return D3DXIFF_PNG;
    case ImageFileType::Dds: return D3DXIFF_DDS;
    default: return D3DXIFF_BMP;
    }
}

// The palette of a palettised image, as a texture keeps it.
std::vector<PALETTEENTRY> SourcePalette(const Image& image) {
    // Keeps at most 256 entries. Each value is split by bits: 16–23, 8–15 and 0–7 go to the first
    // three fields, and the fourth is set to 0xFF.
    std::vector<PALETTEENTRY> kept;
    for (std::size_t i = 0; i < image.palette.size() && i < 256; ++i) {
        const std::uint32_t c = image.palette[i];
        kept.push_back(PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0xFF});
    }
    return kept;
}

// Takes the image by value so a moved-in image's pixels can go on into the texture. On any failure
// *out stays null.
HRESULT Create(Device* device, Image image, UINT mipLevels, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey,
               D3DXIMAGE_FILEFORMAT fileFormat, D3DXIMAGE_INFO* info, PALETTEENTRY* palette, Texture** out) {
    if (!device || !out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The pixels must be exactly four bytes each: a 3×2 image needs 24 bytes of bgra.
    if (image.Empty() || image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return D3DERR_INVALIDCALL;
    // info describes the source image, not the texture made: one level, one deep, format chosen
    // only by hasAlpha.
    if (info) {
        info->Width = static_cast<UINT>(image.width);
        info->Height = static_cast<UINT>(image.height);
        info->Depth = 1;
        info->MipLevels = 1;
        info->Format = image.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        info->ResourceType = D3DRTYPE_TEXTURE;
        info->ImageFileFormat = fileFormat;
    }
    // The palette of a palettised source; for any other image its first 256 distinct colours, with the
    // unused entries repeating the first, so that no invented black entry can be the nearest to a key.
    const bool palettised = !image.palette.empty();
    std::vector<PALETTEENTRY> keptPalette;
    if (palettised) {
        keptPalette = SourcePalette(image);
    } else if (palette) {
        // Collection stops at 256 distinct colours. The search is linear over at most 256 entries,
        // and each colour is packed as 0xRRGGBB from the B, G and R bytes.
        std::vector<std::uint32_t> seen;
        for (std::size_t i = 0; i + 3 < image.bgra.size() && seen.size() < 256; i += 4) {
            const std::uint32_t c = (image.bgra[i + 2] << 16) | (image.bgra[i + 1] << 8) | image.bgra[i];
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) {
                seen.push_back(c);
                keptPalette.push_back(PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0xFF});
            }
        }
    }
    // palette must have room for 256 entries. A palettised source leaves its unused entries
    // zeroed; for other images, three colours found means entries 3–255 copy entry 0.
    if (palette) {
        for (int i = 0; i < 256; ++i) palette[i] = PALETTEENTRY{};
        for (std::size_t i = 0; i < keptPalette.size(); ++i) palette[i] = keptPalette[i];
        if (!palettised && !keptPalette.empty())
            for (std::size_t i = keptPalette.size(); i < 256; ++i) palette[i] = keptPalette[0];
    }
    // The key is exact and applied before any filtering or mip building.
    const bool keyed = (colorKey >> 24) != 0;
    // Only the low 24 bits are compared. Example: 0xFF00FF00 keys pure green, while 0x0000FF00 has
    // a zero top byte and keys nothing.
    if (keyed) ApplyColourKey(image, colorKey & 0xFFFFFFu);
    // Storage gets alpha when keyed, when the image has alpha, or when an alpha format is asked
    // for; otherwise it is X8R8G8B8.
    const bool alpha = keyed || image.hasAlpha || format == D3DFMT_A8R8G8B8 || format == D3DFMT_A8P8;
    const D3DFORMAT storeAs = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;

    std::vector<Image> chain;
    // 0 or D3DX_DEFAULT mean the whole chain and 1 skips building it. Any larger n builds the
    // chain, then keeps its first n levels.
    const bool fullChain = mipLevels == 0 || mipLevels == D3DX_DEFAULT;
    if (fullChain || mipLevels > 1)
        chain = BuildMipChain(std::move(image));
    else
        chain.push_back(std::move(image));
    if (!fullChain && chain.size() > mipLevels) chain.resize(mipLevels);

    Texture* tex = nullptr;
    // D3DPOOL_DEFAULT is turned into D3DPOOL_MANAGED here, as in the sharing path.
    HRESULT hr = device->CreateTexture(static_cast<UINT>(chain[0].width), static_cast<UINT>(chain[0].height),
                                       static_cast<UINT>(chain.size()), 0, storeAs,
                                       pool == D3DPOOL_DEFAULT ? D3DPOOL_MANAGED : pool, &tex);
    if (FAILED(hr)) return hr;
    // Null for any texture that is not a MemoryTexture; every level then goes through the
    // lock-and-copy path.
    auto* memory = dynamic_cast<MemoryTexture*>(tex);
    // Bounded by both counts in case the device made fewer levels than were asked for.
    for (UINT level = 0; level < tex->GetLevelCount() && level < chain.size(); ++level) {
        // The decoded pixels become the texture's own; copied only where the texture cannot take them.
        if (memory && memory->AdoptLevel(level, std::move(chain[level].bgra))) continue;
        // The locked pitch may exceed width * 4, so rows are copied one at a time.
        D3DLOCKED_RECT lr;
        if (FAILED(tex->LockRect(level, &lr, nullptr, 0))) {
            tex->Release();
            // The half-made texture is released and *out is still null.
            return E_FAIL;
        }
        const Image& src = chain[level];
        for (int y = 0; y < src.height; ++y)
            std::memcpy(static_cast<BYTE*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch,
                        src.bgra.data() + static_cast<std::size_t>(y) * src.width * 4,
                        static_cast<std::size_t>(src.width) * 4);
        tex->UnlockRect(level);
    }
    // Only a palettised source gives the texture a palette. keptPalette is moved last because the
    // caller's palette was filled from it above.
    if (memory && palettised) memory->palette = std::move(keptPalette);
    *out = tex;
    return D3D_OK;
}

} // namespace
} // namespace platform

namespace platform {

// The const overload copies the image into Create; the rvalue overload below moves it, so its
// pixels need not be copied.
HRESULT CreateTextureFromImage(Device* device, const Image& image, UINT mipLevels, D3DCOLOR colorKey, D3DPOOL pool,
                               Texture** texture) {
    return Create(device, image, mipLevels, D3DFMT_UNKNOWN, pool, colorKey, D3DXIFF_BMP, nullptr, nullptr, texture);
}

HRESULT CreateTextureFromImage(Device* device, Image&& image, UINT mipLevels, D3DCOLOR colorKey, D3DPOOL pool,
                               Texture** texture) {
    return Create(device, std::move(image), mipLevels, D3DFMT_UNKNOWN, pool, colorKey, D3DXIFF_BMP, nullptr,
                  nullptr, texture);
}

// Level 0 refers to the caller's bgra through an aliasing shared_ptr, which keeps the whole Image
// alive as long as the texture holds that level. Lower levels are built and adopted.
HRESULT CreateTextureSharingImage(Device* device, std::shared_ptr<const Image> image, D3DPOOL pool,
                                  Texture** texture) {
    if (!device || !texture || !image) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::vector<Image> below = BuildMipsBelow(*image);
    // A 1×1 image has no lower levels. Any other image with none goes to the copying path, and its
    // result is returned.
    if (below.empty() && (image->width != 1 || image->height != 1))
        return CreateTextureFromImage(device, *image, 0, 0, pool, texture); // refused there, as it was
    Texture* tex = nullptr;
    HRESULT hr = device->CreateTexture(static_cast<UINT>(image->width), static_cast<UINT>(image->height),
                                       static_cast<UINT>(below.size() + 1), 0,
                                       image->hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
                                       pool == D3DPOOL_DEFAULT ? D3DPOOL_MANAGED : pool, &tex);
    if (FAILED(hr)) return hr;
    auto* memory = dynamic_cast<MemoryTexture*>(tex);
    // Sharing needs a MemoryTexture with exactly the requested level count. If it or any later
    // adoption fails, the texture is released and the full copying path with no key runs instead.
    bool made = memory && memory->GetLevelCount() == below.size() + 1 &&
                memory->ShareLevel(0, std::shared_ptr<const std::vector<std::uint8_t>>(image, &image->bgra));
    for (std::size_t level = 0; made && level < below.size(); ++level)
        made = memory->AdoptLevel(static_cast<UINT>(level + 1), std::move(below[level].bgra));
    if (!made) {
        tex->Release(); // a texture that keeps its pixels elsewhere gets a copy
        return CreateTextureFromImage(device, *image, 0, 0, pool, texture);
    }
    if (!image->palette.empty()) memory->palette = SourcePalette(*image);
    *texture = tex;
    return D3D_OK;
}

// width, height, usage and the filters reach the in-memory call, which ignores them. An unreadable
// or empty file gives D3DERR_NOTFOUND, and one over the limit gives D3DERR_INVALIDCALL.
HRESULT D3DXCreateTextureFromFileExW(Device* device, std::string_view path, UINT width, UINT height, UINT mipLevels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                     Texture** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    std::string bytes;
    // The decoder below takes any image up to its default limit: a larger file is refused unread.
    switch (ReadFileBounded(path, bytes, MaxImageFileBytes(ImageLimit{}))) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::CannotRead:
        return D3DERR_NOTFOUND;
    case ReadStatus::TooLarge:
        return D3DERR_INVALIDCALL;
    }
    if (bytes.empty()) return D3DERR_NOTFOUND;
    // The bound on the read makes the UINT cast below lossless.
    static_assert(MaxImageFileBytes(ImageLimit{}) <= 0xFFFFFFFFu, "the in-memory call takes a 32-bit size");
    return D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), static_cast<UINT>(bytes.size()), width, height,
                                               mipLevels, usage, format, pool, filter, mipFilter, colorKey, srcInfo,
                                               palette, texture);
}

// Defaults: the full mip chain, the managed pool, no colour key and no info or palette out.
HRESULT D3DXCreateTextureFromFileW(Device* device, std::string_view path, Texture** texture) {
    return D3DXCreateTextureFromFileExW(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                        D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX, 0, nullptr, nullptr,
                                        texture);
}

// The unnamed width, height, usage and filter parameters are ignored. The reported file format
// comes from the bytes, not from any file name.
HRESULT D3DXCreateTextureFromFileInMemoryEx(Device* device, const void* data, UINT size, UINT, UINT, UINT mipLevels,
                                            DWORD, D3DFORMAT format, D3DPOOL pool, DWORD, DWORD, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette, Texture** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!data || size == 0) return D3DERR_INVALIDCALL;
    std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data), size);
    Image image;
    if (!DecodeImage(bytes, image)) return D3DERR_INVALIDCALL;
    return Create(device, std::move(image), mipLevels, format, pool, colorKey, FileFormatOf(DetectImageType(bytes)),
                  srcInfo, palette, texture);
}

HRESULT D3DXCreateTextureFromFileInMemory(Device* device, const void* data, UINT size, Texture** texture) {
    return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_BOX,
                                               0, nullptr, nullptr, texture);
}

// Assumes four bytes per pixel and copies row by row, since the pitch can exceed width * 4. Any
// format other than X8R8G8B8 counts as having alpha.
HRESULT ReadSurfaceImage(Surface* surface, Image& out) {
    if (!surface) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC d;
    if (FAILED(surface->GetDesc(&d)) || d.Width == 0 || d.Height == 0) return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT lr;
    if (FAILED(surface->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    out = Image{};
    out.width = static_cast<int>(d.Width);
    out.height = static_cast<int>(d.Height);
    out.hasAlpha = d.Format != D3DFMT_X8R8G8B8;
    out.sourceBitsPerPixel = 32;
    out.bgra.resize(static_cast<std::size_t>(d.Width) * d.Height * 4);
    for (UINT y = 0; y < d.Height; ++y)
        std::memcpy(out.bgra.data() + static_cast<std::size_t>(y) * d.Width * 4,
                    static_cast<const BYTE*>(lr.pBits) + static_cast<std::size_t>(y) * lr.Pitch,
                    static_cast<std::size_t>(d.Width) * 4);
    surface->UnlockRect();
    // Alpha is set to 0xFF so an X8R8G8B8 surface saves as opaque whatever its X byte held.
    if (!out.hasAlpha)
        for (std::size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 0xFF;
    return D3D_OK;
}

HRESULT D3DXSaveSurfaceToFileW(std::string_view path, D3DXIMAGE_FILEFORMAT format, Surface* surface,
                               const PALETTEENTRY*, const RECT* sourceRect) {
    Image image;
    if (HRESULT hr = ReadSurfaceImage(surface, image); FAILED(hr)) return hr;
    if (sourceRect) {
        const RECT& r = *sourceRect;
        // right and bottom are exclusive and the rectangle must lie inside the image and be
        // non-empty: {10, 20, 30, 25} gives a 20×5 crop.
        if (r.left < 0 || r.top < 0 || r.right > image.width || r.bottom > image.height || r.left >= r.right ||
            r.top >= r.bottom)
            return D3DERR_INVALIDCALL;
        Image crop;
        crop.width = r.right - r.left;
        crop.height = r.bottom - r.top;
        crop.hasAlpha = image.hasAlpha;
        crop.sourceBitsPerPixel = 32;
        crop.bgra.resize(static_cast<std::size_t>(crop.width) * crop.height * 4);
        for (int y = 0; y < crop.height; ++y)
            std::memcpy(crop.Pixel(0, y), image.Pixel(r.left, r.top + y), static_cast<std::size_t>(crop.width) * 4);
        image = std::move(crop);
    }
    ImageFileType type;
    // Only these four formats are written, always at 32 bits per pixel; any other gives
    // D3DERR_INVALIDCALL.
    switch (format) {
    case D3DXIFF_BMP: type = ImageFileType::Bmp; break;
    case D3DXIFF_JPG: type = ImageFileType::Jpeg; break;
    case D3DXIFF_PNG: type = ImageFileType::Png; break;
    case D3DXIFF_DDS: type = ImageFileType::Dds; break;
    default: return D3DERR_INVALIDCALL;
    }
    return SaveImageFile(path, image, type, 32) ? D3D_OK : E_FAIL;
}

} // namespace platform
