#include "engine/ModelTextures.h"

#include <algorithm>
#include <utility>

#include "engine/ModelFiles.h"
#include "platform/base/FileRead.h"

// Applies the colour key only when the texture is transparent, then fits the image to the device
// and creates the texture. The caller's image is moved from and is not usable afterwards.
GfxTextureRef MakeModelTexture(platform::Image& image, const SimTexture& t) {
    // The key is exact, so it is applied before the filter mixes colours.
    if (t.transparent) ApplyModelColourKey(image, t.keyR, t.keyG, t.keyB);
    FitTextureToDevice(image);
    return CreateTextureFromImage(std::move(image), 0);
}

// Only the most recent picture is cached. A second call with the same path returns it without
// reading again. A call with a new path resets and reloads it, which changes the contents that any
// earlier returned reference sees.
const ModelTextures::Picture& ModelTextures::PictureOf(const std::string& path) {
    if (picture_.path == path) return picture_;
    picture_ = Picture{};
    picture_.path = path;
    switch (LoadTextureFile(path, picture_.image, &m_.texturesRefused)) {
    case TextureFile::Missing:
        picture_.read = Picture::Read::Missing;
        break;
    case TextureFile::Refused:
        picture_.read = Picture::Read::Refused;
        break;
    case TextureFile::Loaded:
        picture_.read = Picture::Read::Loaded;
        // What decides whether the editor keeps the file as it is.
        if (!platform::ReadFilePrefix(path, 54, picture_.head, picture_.fileBytes)) picture_.head.clear();
        break;
    }
    return picture_;
}

// Returns false only for a missing file. A refused file still returns true but leaves t untouched.
// A loaded file either keeps its own byte count at full size or is fitted into the slot's room,
// and then takes those bytes.
bool ModelTextures::Named(const std::string& path, SimTexture& t, int slot) {
    const Picture& picture = PictureOf(path);
    if (picture.read == Picture::Read::Missing) return false;
    if (picture.read != Picture::Read::Loaded) return true;
    const std::uint64_t room = room_.Room(slot);
    texroom::PictureFit fit;
    if (texroom::KeptAsIs(picture.head, picture.fileBytes, room)) {
        fit.width = picture.image.width;
        fit.height = picture.image.height;
        fit.bytes = texroom::CountedCopy(picture.head, picture.fileBytes);
    } else {
        fit = texroom::FitNamedPicture(picture.image, room);
    }
    // Within its room, so within the bound.
    static_cast<void>(room_.Take(fit.bytes));
    // Any fit reason other than None is reported. The final flag marks a reduction made for lack
    // of room.
    if (fit.why != texroom::PictureFit::Why::None)
        m_.texturesReduced.push_back({path, picture.image.width, picture.image.height, fit.width, fit.height,
                                      fit.why == texroom::PictureFit::Why::Room});
    t.byteSize = static_cast<int>(fit.bytes);
    t.texture = Made(picture, t, fit);
    return true;
}

// Textures are shared across calls whose path, key state, key colour and fitted size all match.
GfxTextureRef ModelTextures::Made(const Picture& picture, const SimTexture& t,
                                  const texroom::PictureFit& fit) {
    const Key key{picture.path, t.transparent != 0, t.keyR, t.keyG, t.keyB, fit.width, fit.height};
    if (auto it = made_.find(key); it != made_.end()) return it->second;
    // Scales a copy, so the cached original stays intact for later sizes.
    platform::Image image = platform::ScaledToFit(picture.image, fit.limit);
    GfxTextureRef texture = MakeModelTexture(image, t);
    made_.emplace(key, texture);
    return texture;
}

void ModelTextures::Embedded(platform::Image& image, SimTexture& t, int slot, std::uint64_t copyBytes,
                             const std::string& file, int line) {
    const texroom::PictureFit fit = texroom::FitEmbedded(t.width, t.height, room_.Room(slot));
    std::uint64_t bytes = texroom::Counted(copyBytes, t.paddedWidth, t.paddedHeight);
    // When the region does not fit, the count is redone for the padded, reduced bitmap.
    if (fit.width != t.width || fit.height != t.height) {
        // The editor's copy: the region brought down, then padded.
        const int pw = texroom::PaddedSide(fit.width), ph = texroom::PaddedSide(fit.height);
        bytes = texroom::Counted(
            texroom::BitmapBytes(pw, ph, texroom::CopyBits(image), static_cast<int>(image.palette.size())),
            pw, ph);
        // The whole cut scaled alike, so that the file's coordinates still fall where they did.
        const int sw =
            std::max(1, static_cast<int>(static_cast<long long>(image.width) * fit.width / t.width));
        const int sh =
            std::max(1, static_cast<int>(static_cast<long long>(image.height) * fit.height / t.height));
        // Only a room-driven fit scales the image and is reported. Other reasons change just the
        // byte count.
        if (fit.why == texroom::PictureFit::Why::Room) {
            image = platform::ScaledToFit(image, {sw, sh, static_cast<long long>(sw) * sh});
            m_.texturesReduced.push_back({file, t.width, t.height, fit.width, fit.height, true, line});
        }
    }
    // Within its room, so within the bound.
    static_cast<void>(room_.Take(bytes));
    t.byteSize = static_cast<int>(bytes);
    t.texture = MakeModelTexture(image, t);
}
