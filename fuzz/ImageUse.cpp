// Image decoding for what each image is for, on arbitrary bytes of any format: a texture (with the mip chain
// its texture is made of) and a photo. Whatever size the bytes claim, a decoded image keeps to its use's
// ceiling and holds what its size says; a refused one leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/image/Image.h"

namespace {

void DecodeFor(std::span<const std::uint8_t> bytes, const platform::ImageLimit& limit, bool texture) {
    platform::Image image;
    std::string error;
    if (!platform::DecodeImage(bytes, image, &error, limit)) {
        if (!image.Empty() || error.empty()) __builtin_trap();
        return;
    }
    if (image.width > limit.width || image.height > limit.height ||
        static_cast<long long>(image.width) * image.height > limit.pixels ||
        image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        __builtin_trap();
    if (texture) platform::BuildMipChain(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    DecodeFor(bytes, platform::kTextureLimit, true);
    DecodeFor(bytes, platform::kPhotoLimit, false);
    return 0;
}
