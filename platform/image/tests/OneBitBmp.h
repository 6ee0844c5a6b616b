#pragma once
// A large image in a small file, for the tests of what each use of an image accepts.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// A 1-bit BMP of w x h black pixels: an eighth of a byte a pixel on disk, four bytes decoded. Without
// `pixels` the file ends after its headers: it claims the size but is cut short.
inline void WriteOneBitBmp(const std::string& path, int w, int h, bool pixels = true) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(w) + 31) / 32 * 4, offset = 14 + 40 + 8;
    std::vector<std::uint8_t> b(offset, 0);
    auto put = [&b](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, offset + stride * h, 4), put(10, offset, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4);
    put(26, 1, 2), put(28, 1, 2), put(46, 2, 4), put(58, 0xFFFFFF, 4);
    if (pixels) b.resize(b.size() + static_cast<std::size_t>(stride) * h, 0);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                 static_cast<std::streamsize>(b.size()));
}

} // namespace testing_support
