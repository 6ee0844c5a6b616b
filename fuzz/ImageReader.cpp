// One image reader on arbitrary bytes: built once per format (TALVER_FUZZ_FORMAT names the decoder), with
// the largest ceiling a use of the programs gives (a photo's).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/image/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Image image;
    std::string error;
    if (platform::TALVER_FUZZ_FORMAT(std::span<const std::uint8_t>(data, size), image, &error, platform::kPhotoLimit)) {
        // A decoded image holds what its size says.
        if (image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4) __builtin_trap();
    } else if (!image.Empty()) {
        __builtin_trap(); // a refused file leaves nothing behind
    }
    return 0;
}
