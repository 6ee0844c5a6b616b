/*
 * Encodes and decodes little-endian fields. BinaryReader walks a span through Take, which alone
 * advances the position and sets the failure flag, so a read past the end yields zeros or an empty
 * result and every later read fails too. BinaryWriter appends fields in the same byte order to its
 * own vector, and PatchU32 later overwrites a placeholder there. The free Load and Store helpers
 * apply that byte order to raw memory, and the reader's 16-, 32- and 64-bit reads are built on
 * them.
 */
#include "platform/base/BinaryIO.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

// Once failed_ is set, every later request fails even if it would fit. A record's reads after the
// first short one then return zero defaults rather than misaligned data. Comparing n with
// Remaining(), not pos_ + n with the size, cannot overflow.
bool BinaryReader::Take(std::size_t n, const std::uint8_t*& p) {
    if (failed_ || n > Remaining()) {
        failed_ = true;
        return false;
    }
    p = data_.data() + pos_;
    pos_ += n;
    return true;
}

std::uint8_t BinaryReader::U8() {
    const std::uint8_t* p = nullptr;
    return Take(1, p) ? p[0] : 0;
}

std::uint16_t BinaryReader::U16() {
    const std::uint8_t* p = nullptr;
    return Take(2, p) ? LoadU16(p) : 0;
}

std::uint32_t BinaryReader::U32() {
    const std::uint8_t* p = nullptr;
    return Take(4, p) ? LoadU32(p) : 0;
}

std::uint64_t BinaryReader::U64() {
    const std::uint8_t* p = nullptr;
    if (!Take(8, p)) return 0;
    // The low word comes first: bytes 01 00 00 00 02 00 00 00 give 1 | (2 << 32) = 0x200000001.
    return static_cast<std::uint64_t>(LoadU32(p)) | (static_cast<std::uint64_t>(LoadU32(p + 4)) << 32);
}

float BinaryReader::F32() {
    return std::bit_cast<float>(U32());
}
double BinaryReader::F64() {
    return std::bit_cast<double>(U64());
}

bool BinaryReader::Bytes(void* out, std::size_t n) {
    const std::uint8_t* p = nullptr;
    if (!Take(n, p)) {
        // Zero-filling leaves no stale bytes in the caller's buffer. The n test keeps memset and
        // memcpy from being called for an empty copy.
        if (n) std::memset(out, 0, n);
        return false;
    }
    if (n) std::memcpy(out, p, n);
    return true;
}

std::span<const std::uint8_t> BinaryReader::Span(std::size_t n) {
    const std::uint8_t* p = nullptr;
    if (!Take(n, p)) return {};
    return {p, n};
}

std::string BinaryReader::FixedString(std::size_t n) {
    const std::uint8_t* p = nullptr;
    if (!Take(n, p)) return {};
    // The text ends at the first NUL, or after all n bytes when there is none; all n bytes are
    // consumed either way.
    const auto* end = std::find(p, p + n, 0);
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

std::u16string BinaryReader::FixedString16(std::size_t nChars) {
    const std::uint8_t* p = nullptr;
    // Testing against half of Remaining() first keeps nChars * 2 from overflowing: with 3 bytes
    // left, nChars 2 exceeds 3 / 2 = 1 and fails.
    if (nChars > Remaining() / 2 || !Take(nChars * 2, p)) {
        failed_ = true;
        return {};
    }
    std::u16string out;
    for (std::size_t i = 0; i < nChars; ++i) {
        const char16_t c = LoadU16(p + 2 * i);
        if (c == 0) break;
        out += c;
    }
    return out;
}

void BinaryReader::Skip(std::size_t n) {
    const std::uint8_t* p = nullptr;
    Take(n, p);
}

bool BinaryReader::Seek(std::size_t pos) {
    if (pos > data_.size()) {
        failed_ = true;
        return false;
    }
    pos_ = pos;
    // A move within range still reports false when the reader had already failed. pos equal to the
    // size is allowed and leaves nothing remaining.
    return !failed_;
}

void BinaryWriter::U16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void BinaryWriter::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BinaryWriter::U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void BinaryWriter::F32(float v) {
    U32(std::bit_cast<std::uint32_t>(v));
}
void BinaryWriter::F64(double v) {
    U64(std::bit_cast<std::uint64_t>(v));
}

void BinaryWriter::Bytes(const void* p, std::size_t n) {
    // Returning early for n of 0 means memcpy is never reached with an empty range.
    if (n == 0) return;
    // A block copy: the sanitizers' memmove, which an insert takes, copies a byte at a time.
    const std::size_t at = bytes_.size();
    bytes_.resize(at + n);
    std::memcpy(bytes_.data() + at, p, n);
}

void BinaryWriter::FixedString(std::string_view text, std::size_t n) {
    if (n == 0) return;
    // One byte is always kept for the NUL: "abc" with n = 3 writes "ab" and then one zero byte.
    const std::size_t len = std::min(text.size(), n - 1);
    Bytes(text.data(), len);
    Zeros(n - len);
}

void BinaryWriter::FixedString16(std::u16string_view text, std::size_t nChars) {
    if (nChars == 0) return;
    std::size_t len = std::min(text.size(), nChars - 1);
    // Never half a character: a cut right after a high surrogate drops it too.
    if (len < text.size() && len > 0 && text[len - 1] >= 0xD800 && text[len - 1] <= 0xDBFF) --len;
    for (std::size_t i = 0; i < len; ++i)
        U16(text[i]);
    // Zeros counts bytes, two per unit: five units into nChars 4 write three units and then 2 zero
    // bytes, 8 bytes in all.
    Zeros(2 * (nChars - len));
}

void BinaryWriter::PatchU32(std::size_t pos, std::uint32_t v) {
    // A pos past the written end grows the buffer with zeros up to pos + 4. The second test
    // subtracts only after the first has ruled out pos > size, so it cannot wrap.
    if (pos > bytes_.size() || bytes_.size() - pos < 4) bytes_.resize(pos + 4, 0);
    StoreU32(bytes_.data() + pos, v);
}

std::uint16_t LoadU16(const std::uint8_t* p) {
    // p[1] is promoted to int before the shift, so the high byte is not lost.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float LoadF32(const std::uint8_t* p) {
    return std::bit_cast<float>(LoadU32(p));
}

void StoreU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void StoreU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void StoreF32(std::uint8_t* p, float v) {
    StoreU32(p, std::bit_cast<std::uint32_t>(v));
}

} // namespace platform
