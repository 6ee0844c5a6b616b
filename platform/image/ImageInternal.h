#pragma once
// Byte helpers and checks shared by the image codecs (not part of the public interface). Little-endian
// fields are read with platform/base's LoadU16/LoadU32.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/BinaryIO.h"
#include "platform/image/Image.h"

namespace platform::imagecodec {

inline void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Sets `error` (when given) and returns false, so failures read `return Fail(error, "...")`.
inline bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// An image handed to an encoder: positive size within the limit and a pixel buffer that matches it.
inline bool CheckImageForWriting(const Image& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0) return Fail(error, "the image is empty");
    if (image.width > kMaxImageDimension || image.height > kMaxImageDimension)
        return Fail(error, "the image is larger than " + std::to_string(kMaxImageDimension) + " pixels");
    if (image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return Fail(error, "the pixel buffer does not match the image size");
    return true;
}

inline std::string SizeText(long long w, long long h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

} // namespace platform::imagecodec
