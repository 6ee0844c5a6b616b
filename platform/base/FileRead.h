#pragma once
// Whole-file reads with a ceiling: a reader names the largest file its format can hold, and a larger
// one is refused from its size before anything is read. And reads of a file's first bytes only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class ReadStatus { Ok, CannotRead, TooLarge };
ReadStatus ReadFileBounded(std::string_view windowsPath, std::string& out, std::uint64_t maxBytes);
// The first `count` bytes (fewer when the file is shorter) and the file's size.
bool ReadFilePrefix(std::string_view windowsPath, std::size_t count, std::string& out, std::uint64_t& fileSize);
// What a refusal's message says of the file, in the language in force: "<size> Bytes, höchstens <maxBytes>".
std::string SizeOverCeiling(std::string_view windowsPath, std::uint64_t maxBytes);
// Where that text's form comes from: a text with two "%s" (size, ceiling), from the program's language.
// Without a source, or for a text of another form, the German one is used.
void SetSizeTextSource(std::function<std::string()> source);

// The ceilings of the formats read through ReadFileBounded.
// TALVER.INI, TOQ.INI, .SIM: some 300 keys (both model types' physics keys), every one at its longest
// (paths of 512 characters) under 40 KB; a few KB as written. The room beyond is for comments and old keys;
// a program's file is read only while that room leaves its own keys theirs (Profile's written keys).
constexpr std::uint64_t kMaxSettingsFileBytes = 1ull << 20;
constexpr std::uint64_t kMaxSmallBinaryFileBytes = 4096;      // .FNC (48 bytes), .kal (a few hundred)
constexpr std::uint64_t kMaxParameterFileBytes = 4ull << 20;  // .PAR and SIMPARA.INI: a few KB of lines
constexpr std::uint64_t kMaxSkyFileBytes = 64ull << 10;       // .sky: seven lines of at most 99 characters
// Language packs: some hundred KB of texts for a full translation.
constexpr std::uint64_t kMaxLanguagePackBytes = 4ull << 20;
// .wlp: its bounded lists come to some 190 KB; the overlay records (8 used) are the only open count.
constexpr std::uint64_t kMaxSceneryFileBytes = 4ull << 20;
// .mop: the model's records (under 1 MB) and its object textures, whose bytes the editor bounds so that
// every model it holds is written within this.
constexpr std::uint64_t kMaxProjectFileBytes = 400ull << 20;

} // namespace platform
