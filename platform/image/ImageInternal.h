#pragma once
// Byte helpers and checks shared by the image codecs (not part of the public interface). Little-endian
// fields are read with platform/base's LoadU16/LoadU32.
#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// The largest image `limit` (and the decoders' own limit) accepts, as the user reads it: "1024x1024", or
// "at most 16384 pixels a side and 201326592 pixels in all" where the pixels are the tighter bound.
inline std::string LimitText(const ImageLimit& limit) {
    const long long maxW = std::min<long long>(limit.width, kMaxImageDimension),
                    maxH = std::min<long long>(limit.height, kMaxImageDimension);
    if (limit.pixels >= maxW * maxH) return SizeText(maxW, maxH);
    return "at most " + (maxW == maxH ? std::to_string(maxW) + " pixels a side" : SizeText(maxW, maxH)) +
           " and " + std::to_string(limit.pixels) + " pixels in all";
}

// Empty when a w x h image fits `limit` (and the decoders' own limit), else why not, e.g.
// "2048x2048 exceeds the largest accepted here (1024x1024)".
inline std::string OverLimit(long long w, long long h, const ImageLimit& limit) {
    const long long maxW = std::min<long long>(limit.width, kMaxImageDimension),
                    maxH = std::min<long long>(limit.height, kMaxImageDimension);
    if (w > maxW || h > maxH || w * h > limit.pixels)
        return SizeText(w, h) + " exceeds the largest accepted here (" + LimitText(limit) + ")";
    return {};
}

// The same into a fixed buffer, for the codecs' C frames, which may be left by a jump: true when over.
inline bool OverLimit(long long w, long long h, const ImageLimit& limit, const char* what, char* message,
                      std::size_t size) {
    const std::string why = OverLimit(w, h, limit);
    if (why.empty()) return false;
    std::snprintf(message, size, "%s%s", what, why.c_str());
    return true;
}

} // namespace platform::imagecodec
