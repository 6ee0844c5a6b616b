#pragma once
// A large 8-bit picture in a file: what a builder's scanned drawings often are.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace testing_support {

// A 4096 x 4096 bitmap of 8 bits a pixel: its left half magenta, its right half yellow; `k` in a palette
// entry no pixel uses makes each file a picture of its own. False when the file could not be written.
inline bool WritePalettePicture(const std::string& path, int k) {
    constexpr int kSide = 4096;
    std::string bytes(54 + 1024, '\0');
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>(v >> (8 * i));
    };
    bytes[0] = 'B', bytes[1] = 'M';
    put(2, 54 + 1024 + kSide * kSide), put(10, 54 + 1024), put(14, 40), put(18, kSide), put(22, kSide);
    bytes[26] = 1, bytes[28] = 8;
    put(46, 256);
    put(54, 0xFF00FF), put(58, 0xFFFF00), put(62, static_cast<std::uint32_t>(k));
    std::string row(kSide, '\1');
    std::fill_n(row.begin(), kSide / 2, '\0');
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    for (int y = 0; y < kSide; ++y)
        out << row;
    return out.good();
}

} // namespace testing_support
