#pragma once
// Text code pages. Inside the programs, std::string holds UTF-8 unless a name says otherwise;
// files and binary records hold Windows-1252 ("ANSI") or UTF-16LE, converted at the boundary.
#include <string>
#include <string_view>

namespace platform {

// Windows-1252 bytes to UTF-8. The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control of the same value, as Windows' MultiByteToWideChar does.
std::string Cp1252ToUtf8(std::string_view text);
// UTF-8 to Windows-1252; a character 1252 cannot hold (and a malformed sequence) becomes `replacement`.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

std::u16string Cp1252ToUtf16(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view text, char replacement = '?');

std::u16string Utf8ToUtf16(std::string_view text);
// Fills a fixed UTF-16 field of `chars` units: the text, cut to chars - 1 units but never between
// the halves of a surrogate pair, then zeros.
void Utf8ToFixedUtf16(std::string_view text, char16_t* field, std::size_t chars);
// False for a malformed sequence (truncated, overlong, an encoded surrogate, past U+10FFFF).
bool IsValidUtf8(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Case folding as Windows does for file names and ini keys: ASCII and the Latin-1 letters of 1252.
std::string ToUpper1252(std::string_view text);
std::string ToLower1252(std::string_view text);
// Case-insensitive comparison of UTF-8 texts (folds ASCII and Latin-1 letters); <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
// The code points of a UTF-8 text folded as CompareNoCase folds them (a malformed byte b becomes 0x110000 + b).
std::u32string FoldNoCase(std::string_view text);

} // namespace platform
