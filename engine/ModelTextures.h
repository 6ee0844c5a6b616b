#pragma once
// The textures of one model read, held as the editor holds the same file: each counted as what the programs
// hold for it, a picture brought down as the editor brings it down to the room the model's textures leave.
// Each keeps to its room, so that the model's textures never pass their bound and no texture is refused for
// it. A picture named again at the same size and key is the same texture.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "engine/SimModel.h"
#include "modeldata/TextureRoom.h"
#include "platform/image/Image.h"

// Keys (with `t`'s key colour), fits to the device and makes a model texture of `image`, which it takes.
GfxTextureRef MakeModelTexture(platform::Image& image, const SimTexture& t);

class ModelTextures {
  public:
    explicit ModelTextures(SimModel& model) : m_(model) {}
    // The TEXTUR texture of slot `slot` from `path` into `t` (its key colour read). False when the file is
    // missing; one that cannot be used leaves `t` without texture and is named.
    bool Named(const std::string& path, SimTexture& t, int slot);
    // The embedded texture of slot `slot` from the `image` of its padded cut (`copyBytes`) of a region of
    // width x height: counted, and brought down as the editor keeps it (then named by the model `file` and
    // its `line`). Its texture coordinates stay as the file gives them.
    void Embedded(platform::Image& image, SimTexture& t, int slot, std::uint64_t copyBytes,
                  const std::string& file, int line);
    std::uint64_t Held() const { return room_.Held(); }

  private:
    // The picture of the file named last, decoded once for all the lines that name it in a row.
    struct Picture {
        std::string path;
        enum class Read { Missing, Refused, Loaded } read = Read::Missing;
        std::string head; // the file's first bytes
        std::uint64_t fileBytes = 0;
        platform::Image image;
    };
    const Picture& PictureOf(const std::string& path);
    GfxTextureRef Made(const Picture& picture, const SimTexture& t, const texroom::PictureFit& fit);

    SimModel& m_;
    texroom::ModelTextureRoom room_;
    Picture picture_;
    using Key = std::tuple<std::string, int, int, int, int, int, int>; // path, key colour, size
    std::map<Key, GfxTextureRef> made_;
};
