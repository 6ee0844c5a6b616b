#pragma once
// The construction project file (.mop): the model record with the application's views, window
// placements, display switches and the object texture files.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modeldata/ModelRecord.h"
#include "platform/base/FileRead.h"

inline constexpr int PROJECT_VERSION = 194;
inline constexpr int VIEW_SLOTS = 31;
inline constexpr int VIEW_RECORD_SIZE = 6016;
inline constexpr int VIEW_RECORD_SIZE_OLD = 6000; // below version 194
inline constexpr int VIEWS_HEAD_SIZE = 56;
inline constexpr int BITMAP_NAME_FIELD = 80;
inline constexpr int WINDOW_ENTRIES = 35; // stacking positions 0 to 34
// Item 27: the "address" of the first pool entry; stored pool pointers are relative to it.
inline constexpr std::uint32_t POOL_BASE_ADDRESS = 0x00400000;

// The project file (.mop): what its writer (saves, undo steps, the temporary saves) writes and its reader
// takes, one table for both, and what the model may hold so that everything it holds can be written.
namespace ProjectFileLimits {
// A whole file: the reader refuses a larger one unread, the writer writes none.
inline constexpr std::uint64_t kMaxFileBytes = platform::kMaxProjectFileBytes;
// Everything but the texture files' bytes, every table at its room (the record's layout, item by item).
inline constexpr std::uint64_t kMaxRecordBytes =
    4 + 44 + 44 + BITMAP_NAME_FIELD + 2 * (44 + 4) + 4                     // version, windows, bitmap name
    + static_cast<std::uint64_t>(VIEW_SLOTS) * (VIEW_RECORD_SIZE + 44 + 4) // views and their windows
    + 4 + VIEWS_HEAD_SIZE + 4 * 4                                          // flags, views' head, counts
    + static_cast<std::uint64_t>(MAX_MODEL_G) * 52 + 4 + MODEL_POOL_SIZE * 4ull // groups, pool
    + static_cast<std::uint64_t>(EditorLimits::MAX_MODEL_P) * 72 +
    MODEL_MAX_COLOURS * 20ull                                          // points, colours
    + MODEL_RUDDERS * 52ull + 4 + (MODEL_MAX_EDGES + 1) * 8ull + 4 + 4 // rudders, rounding, smoke, key
    + 4 + MODEL_ROTORS * 102ull + 88 + 4                               // rotors, gear, hand launch
    + 4 + MODEL_MAX_OBJECTS * 372ull + 4 + MODEL_MAX_TEXTURES * 44ull  // objects, texture records
    + 4 + 4 + 4 + 4;                                                   // pool address, switch, order
// What the object textures of one model may come to in all ("TEX\TEX%d.BMP", stored whole in every
// save and undo step): what any one model file brings, its textures padded. An insert beside other textures
// or a texture edit that would pass it is refused where it happens.
inline constexpr std::uint64_t kMaxTextureBytes = ModFileLimits::kMaxTextureCopyBytes;
static_assert(kMaxRecordBytes + kMaxTextureBytes <= kMaxFileBytes);
} // namespace ProjectFileLimits

// The object textures' bytes a model holds (the sizes its texture records keep).
std::uint64_t ModelTextureBytes(const ModelRecord& m);

// WINDOWPLACEMENT: eleven 32-bit ints.
struct WindowPlacement {
    std::int32_t length = 44, flags = 0, showCmd = 1;
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const WindowPlacement&) const = default;
};

struct StoredWindow {
    bool exists = false;
    WindowPlacement placement;
    std::int32_t stacking = -1; // position from the top among the frame's child windows
};

// The windows the project stores; the editor fills it before a write and applies it after a read.
struct ProjectWindows {
    WindowPlacement mainFrame;
    bool hasSheet = false;
    WindowPlacement sheet;
    StoredWindow bitmapWindow;
    StoredWindow view3D;
    StoredWindow views[VIEW_SLOTS];
};

// What the project stores of the application beside the model record.
struct ProjectData {
    std::string bitmapName; // as the application holds it (a name or a path)
    std::int32_t ViewFlags = 287;
    std::uint8_t viewsHead[VIEWS_HEAD_SIZE] = {};
    std::vector<std::uint8_t> views = std::vector<std::uint8_t>(VIEW_SLOTS * VIEW_RECORD_SIZE, 0);
    std::int32_t mirrorMove = 0;
    std::int32_t sortColumn = 0, sortDirection = 1;
    ProjectWindows windows;

    std::uint8_t* View(int slot) { return views.data() + slot * VIEW_RECORD_SIZE; }
    const std::uint8_t* View(int slot) const { return views.data() + slot * VIEW_RECORD_SIZE; }
    std::int32_t ViewCode(int slot) const;
};

// Builds the file image. `texFiles[k]` are the bytes of object texture k (their actual sizes are
// stored). False with `error` when the bitmap name does not fit its field.
bool SerializeProject(const ModelRecord& m, const ProjectData& d, const std::vector<std::string>& texFiles,
                      std::vector<std::uint8_t>& out, std::string* error);
// The same file image without the textures' bytes: the file is `head`, the textures in order, `tail`.
// For a writer that writes the textures from where they are rather than copying them into one image.
// `texSizes[k]` is the byte size of texture k's file.
bool SerializeProjectAround(const ModelRecord& m, const ProjectData& d, const std::vector<std::size_t>& texSizes,
                            std::vector<std::uint8_t>& head, std::vector<std::uint8_t>& tail, std::string* error);

// The parts of a project file after the model's points and colours, in file order. A file that
// ends early within them is read up to the first part that is not whole.
enum class ProjectPart : int {
    Rudders,        // control surfaces
    Rounding,       // edge rounding pairs, smoke point, transparent colour
    RotorsAndGear,  // rotors, landing gear, hand launch
    Objects,        // imported objects
    TextureRecords, // object texture records
    PoolAddress,    // the base of the stored pool pointers
    MirrorMove,     // the mirror-move switch
    TextureFiles,   // the object textures' bytes
    ListOrder,      // the point list's sort column and direction
    Complete,       // nothing is missing
};

// Reads a file image over `m` and `d` (which hold the values the file does not store). Every
// count, pool block, index, stacking position and texture size is checked; false with `error`
// on a damaged file, and then `m` and `d` may be half written (parse into copies).
// With `missingFrom`, a file that ends after the model's colours is read as far as it goes: the
// first part not whole there and every later one take a new model's values (the mirror-move switch
// keeps what `d` held), and `*missingFrom` names that first part (Complete when none is missing).
// Without it a short file is refused.
bool ParseProject(std::span<const std::uint8_t> bytes, ModelRecord& m, ProjectData& d,
                  std::vector<std::string>& texFiles, std::string* error, ProjectPart* missingFrom = nullptr);
// The same with the texture files as views into `bytes`: no copy of what may be hundreds of megabytes.
bool ParseProject(std::span<const std::uint8_t> bytes, ModelRecord& m, ProjectData& d,
                  std::vector<std::string_view>& texFiles, std::string* error,
                  ProjectPart* missingFrom = nullptr);

// FitWindowPlacement: keeps a stored window inside the main frame's client area.
void FitWindowPlacement(WindowPlacement& placement, int clientWidth, int clientHeight);
