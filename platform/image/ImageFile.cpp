// Loading and saving image files by their Windows paths.
#include <string>

#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"
#include "platform/image/ImageInternal.h"

namespace platform {
namespace {

// Wraps a path in double quotes for error messages; the result is a fresh string, so callers chain
// insert and append on it.
std::string Quoted(std::string_view path) {
    std::string s;
    s.reserve(path.size() + 2);
    s.push_back('"');
    s.append(path);
    s.push_back('"');
    return s;
}

// Picks the encoder by type: bitsPerPixel reaches only BMP and DDS, JPEG is always written at
// quality 90, and Unknown (or any value not listed) falls out of the switch to the failure below.
bool EncodeImageFile(const Image& image, ImageFileType type, int bitsPerPixel,
                     std::vector<std::uint8_t>& bytes, std::string* error) {
    switch (type) {
    case ImageFileType::Bmp:
        return EncodeBmp(image, bitsPerPixel, bytes, error);
    case ImageFileType::Dds:
        return EncodeDds(image, bitsPerPixel, bytes, error);
    case ImageFileType::Png:
        return EncodePng(image, bytes, error);
    case ImageFileType::Jpeg:
        return EncodeJpeg(image, 90, bytes, error);
    case ImageFileType::Unknown:
        break;
    }
    return imagecodec::Fail(error, "no image file type given");
}

} // namespace

bool LoadImageFile(std::string_view windowsPath, Image& out, std::string* error, const ImageLimit& limit) {
    // Cleared first, so every failure path below leaves `out` empty.
    out = Image{};
    std::string bytes;
    // The file is refused from its size before it is read: for kTextureLimit that is 4096 * 4096 *
    // 8 bytes plus 16 MB, 144 MB in all.
    const std::uint64_t ceiling = MaxImageFileBytes(limit);
    switch (ReadFileBounded(windowsPath, bytes, ceiling)) {
    case ReadStatus::Ok:
        break;
    case ReadStatus::CannotRead:
        return imagecodec::Fail(error, Quoted(windowsPath).insert(0, "cannot read "));
    case ReadStatus::TooLarge:
        return imagecodec::Fail(error, Quoted(windowsPath)
                                           .append(": too large for an image file (")
                                           .append(SizeOverCeiling(windowsPath, ceiling))
                                           .append(")"));
    }
    // The decoder's reason goes into a local string so the message can put the quoted path in
    // front of it.
    std::string why;
    if (!DecodeImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, out, &why, limit))
        return imagecodec::Fail(error, Quoted(windowsPath).append(": ").append(why));
    return true;
}

bool SaveImageFile(std::string_view windowsPath, const Image& image, ImageFileType type, int bitsPerPixel,
                   std::string* error) {
    // Encoding into a local buffer first means a failed encode never touches the file on disk.
    std::vector<std::uint8_t> bytes;
    return EncodeImageFile(image, type, bitsPerPixel, bytes, error) &&
           WriteFileAtomic(windowsPath, bytes, error);
}

bool SaveCacheImageFile(std::string_view windowsPath, const Image& image, ImageFileType type,
                        int bitsPerPixel, std::string* error) {
    std::vector<std::uint8_t> bytes;
    // Same encoding; WriteDerivedFile takes the bytes as a string_view of chars.
    return EncodeImageFile(image, type, bitsPerPixel, bytes, error) &&
           WriteDerivedFile(windowsPath,
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            error);
}

} // namespace platform
