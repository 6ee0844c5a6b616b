#pragma once
// Little-endian binary reading and writing, field by field.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Reads fixed-width little-endian fields from a byte span. A read past the end returns zeros,
// sets the failed state and keeps it; callers check Ok() once after a record.
class BinaryReader {
  public:
    BinaryReader() = default;
    explicit BinaryReader(std::span<const std::uint8_t> bytes) : data_(bytes) {}

    std::uint8_t U8();
    std::int8_t I8() { return static_cast<std::int8_t>(U8()); }
    std::uint16_t U16();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::uint64_t U64();
    float F32();
    double F64();
    // Copies n bytes; on a short read copies nothing, zero-fills `out` and fails.
    bool Bytes(void* out, std::size_t n);
    std::span<const std::uint8_t> Span(std::size_t n); // empty and failed when fewer remain
    // An 8-bit text field of n bytes: the text up to the first NUL (bytes as stored).
    std::string FixedString(std::size_t n);
    // A UTF-16LE text field of n characters: the text up to the first NUL.
    std::u16string FixedString16(std::size_t nChars);
    void Skip(std::size_t n);
    bool Seek(std::size_t pos); // fails beyond the end

    std::size_t Pos() const { return pos_; }
    std::size_t Size() const { return data_.size(); }
    std::size_t Remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
    bool Ok() const { return !failed_; }
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

  private:
    bool Take(std::size_t n, const std::uint8_t*& p);
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

class BinaryWriter {
  public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void I8(std::int8_t v) { U8(static_cast<std::uint8_t>(v)); }
    void U16(std::uint16_t v);
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void U32(std::uint32_t v);
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void U64(std::uint64_t v);
    void F32(float v);
    void F64(double v);
    void Bytes(const void* p, std::size_t n);
    void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
    // n bytes: the text cut to n - 1 bytes, then zeros (always NUL-terminated).
    void FixedString(std::string_view text, std::size_t n);
    // nChars UTF-16 units: the text cut to nChars - 1 units (never between the halves of a pair), then zeros.
    void FixedString16(std::u16string_view text, std::size_t nChars);
    void PatchU32(std::size_t pos, std::uint32_t v);

    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& Data() const { return bytes_; }
    std::vector<std::uint8_t>& Data() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Plain helpers on raw memory (for records kept as bytes).
std::uint16_t LoadU16(const std::uint8_t* p);
std::uint32_t LoadU32(const std::uint8_t* p);
float LoadF32(const std::uint8_t* p);
void StoreU16(std::uint8_t* p, std::uint16_t v);
void StoreU32(std::uint8_t* p, std::uint32_t v);
void StoreF32(std::uint8_t* p, float v);

} // namespace platform
