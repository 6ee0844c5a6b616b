#pragma once
// The textures of one model read, held as the editor holds the same file: each counted as the editor's copy,
// a picture the model names brought down as the editor brings it down, one that would pass the model's bound
// refused alone and named. A picture named again at the same size and key is the same texture.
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
    // The TEXTUR texture of slot `slot` from `path` into `t` (its key colour read), with `fileLeft` bytes of
    // the model file after its line. False when the file is missing; one that cannot be used leaves `t`
    // without texture and is named.
    bool Named(const std::string& path, SimTexture& t, int slot, std::uint64_t fileLeft);
    // Counts an embedded texture whose copy is `bytes`; false, and named by the model file and its line,
    // when the model's textures cannot hold it.
    bool TakeEmbedded(std::uint64_t bytes, const std::string& file, int line);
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
