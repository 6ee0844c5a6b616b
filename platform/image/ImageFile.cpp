// Loading and saving image files by their Windows paths.
#include <string>

#include "platform/base/FileRead.h"
#include "platform/base/Paths.h"
#include "platform/image/Image.h"
#include "platform/image/ImageInternal.h"

namespace platform {
namespace {

std::string Quoted(std::string_view path) {
    std::string s;
    s.reserve(path.size() + 2);
    s.push_back('"');
    s.append(path);
    s.push_back('"');
    return s;
}

} // namespace

bool LoadImageFile(std::string_view windowsPath, Image& out, std::string* error, const ImageLimit& limit) {
    out = Image{};
    std::string bytes;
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
    std::string why;
    if (!DecodeImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, out, &why, limit))
        return imagecodec::Fail(error, Quoted(windowsPath).append(": ").append(why));
    return true;
}

bool SaveImageFile(std::string_view windowsPath, const Image& image, ImageFileType type, int bitsPerPixel,
                   std::string* error) {
    std::vector<std::uint8_t> bytes;
    bool ok = false;
    switch (type) {
    case ImageFileType::Bmp:
        ok = EncodeBmp(image, bitsPerPixel, bytes, error);
        break;
    case ImageFileType::Dds:
        ok = EncodeDds(image, bitsPerPixel, bytes, error);
        break;
    case ImageFileType::Png:
        ok = EncodePng(image, bytes, error);
        break;
    case ImageFileType::Jpeg:
        ok = EncodeJpeg(image, 90, bytes, error);
        break;
    case ImageFileType::Unknown:
        return imagecodec::Fail(error, "no image file type given");
    }
    return ok && WriteFileAtomic(windowsPath, bytes, error);
}

} // namespace platform
